// VelIPLMNavRepReference: a representation reference in the product
// structure.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"

class DESIGNMAP_HOST_API VelIPLMNavRepReference : public virtual VelBaseUnknown {
 public:
  // Yes for a representation that only accompanies the product (one that is
  // not a physical representation: a drawing, a requirements sheet), no for a
  // physical one. S_OK, or E_FAIL when it is gone.
  virtual HRESULT IsAccompanying(bool& yes) = 0;
};
VEL_DECLARE_VAR(VelIPLMNavRepReference);
