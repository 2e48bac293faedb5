// VelIPsiRepresentationReference: the physical view of a representation
// reference.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API VelIPsiRepresentationReference : public virtual VelBaseUnknown {
 public:
  // Yes when the representation has physical content (a shape). S_OK, or
  // E_FAIL when it is gone.
  virtual HRESULT IsPhysical(bool& yes) = 0;
  // The representation's type text ("VelPart" for the 3D shape). S_OK, or
  // E_FAIL when it is gone.
  virtual HRESULT GetRepresentationType(VelUnicodeString& type) = 0;
};
VEL_DECLARE_VAR(VelIPsiRepresentationReference);
