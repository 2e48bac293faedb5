// VelCkeObjectAttrReadServices: reading attributes of PLM objects as text.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelICkeObject.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API VelCkeObjectAttrReadServices {
 public:
  // The attribute's value as text. S_OK (the value may be empty); E_FAIL for
  // an empty handle, an attribute the object lacks, or a database failure
  // (value untouched). Fault injection name: "GetValueAsString".
  static HRESULT GetValueAsString(const VelICkeObject_var& object, const VelUnicodeString& name,
                                  VelUnicodeString& value);
};
