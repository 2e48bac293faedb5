// VelIType: a PLM type as the type dictionary knows it.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelString.h"

class DESIGNMAP_HOST_API VelIType : public virtual VelBaseUnknown {
 public:
  // The type's name (for example "DmProduct", "VelPart", "PLMDmtDocument").
  // S_OK, or E_FAIL when the type is unknown.
  virtual HRESULT GetName(VelString& name) = 0;
};
VEL_DECLARE_VAR(VelIType);
