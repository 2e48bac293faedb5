// VelCkeObjectAttrWriteServices: writing attributes of PLM objects as text.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelICkeObject.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API VelCkeObjectAttrWriteServices {
 public:
  // Sets the attribute and saves the object, also when the value does not
  // change (the object gets a new modification stamp). S_OK; E_FAIL for an
  // empty handle, a read-only attribute or a database failure (nothing
  // changed). Fault injection name: "SetValueWithString".
  static HRESULT SetValueWithString(const VelICkeObject_var& object, const VelUnicodeString& name,
                                    const VelUnicodeString& value);
};
