// VelIZebNavObjAttrRead: the navigation reader of a PLM object's attributes,
// the second way to read them (search results are handed out as readers).
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIType.h"
#include "VelString.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API VelIZebNavObjAttrRead : public virtual VelBaseUnknown {
 public:
  // As VelICkeObject::GetAttributeText.
  virtual HRESULT GetAttributeValue(const VelString& name, VelUnicodeString& value) = 0;
  // The object's type, with one reference for the caller. S_OK or E_FAIL.
  virtual HRESULT GetReaderType(VelIType*& type) = 0;
};
VEL_DECLARE_VAR(VelIZebNavObjAttrRead);
