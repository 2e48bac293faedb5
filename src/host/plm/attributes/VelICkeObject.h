// VelICkeObject: the knowledge view of a PLM object: its attributes as
// texts. Read and written through VelCkeObjectAttrReadServices and
// VelCkeObjectAttrWriteServices.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API VelICkeObject : public virtual VelBaseUnknown {
 public:
  // S_OK with the value (possibly empty); E_FAIL when the object has no
  // attribute of that name or is gone (value untouched).
  virtual HRESULT GetAttributeText(const VelUnicodeString& name, VelUnicodeString& value) = 0;
  // Sets the attribute and saves the object (a new modification stamp), also
  // when the value is unchanged. S_OK; E_FAIL for a read-only attribute or a
  // database failure (nothing changed).
  virtual HRESULT SetAttributeText(const VelUnicodeString& name, const VelUnicodeString& value) = 0;
};
VEL_DECLARE_VAR(VelICkeObject);
