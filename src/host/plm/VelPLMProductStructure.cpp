/*
 * Both structure queries answer E_NOTIMPL; GetRepReference also nulls its output pointer first.
 */
#include "VelPLMProduct.h"
#include "VelPLMRepInstance.h"

HRESULT VelPLMProduct::ListAggregatedEntities(VelListPtrVelIPLMNavEntity&, int, int) { return E_NOTIMPL; }
HRESULT VelPLMRepInstance::GetRepReference(VelBaseUnknown*& reference) {
  reference = nullptr;
  return E_NOTIMPL;
}
