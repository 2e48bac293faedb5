// VelIPLMNavRepInstance: an instance of a representation aggregated under a
// product reference.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIPLMNavEntity.h"

class DESIGNMAP_HOST_API VelIPLMNavRepInstance : public VelIPLMNavEntity {
 public:
  // The representation reference that the instance names, with one reference
  // for the caller. S_OK; E_FAIL (reference null) when it is gone.
  virtual HRESULT GetRepReference(VelBaseUnknown*& reference) = 0;
};
VEL_DECLARE_VAR(VelIPLMNavRepInstance);
