// VelIPLMNavReference: a product reference in the product structure.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelPLMLists.h"

class DESIGNMAP_HOST_API VelIPLMNavReference : public virtual VelBaseUnknown {
 public:
  // Appends the entities aggregated under the reference (its representation
  // instances, in the order they were added), each with one reference for
  // the caller. The options select what is listed; the library passes 1 and
  // 3 (aggregated representation instances). S_OK; E_FAIL when the product
  // is gone; E_INVALIDARG for other options.
  virtual HRESULT ListAggregatedEntities(VelListPtrVelIPLMNavEntity& entities, int what, int depth) = 0;
};
VEL_DECLARE_VAR(VelIPLMNavReference);
