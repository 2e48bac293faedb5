// The product structure: the representation instances a product aggregates.
#include "VelPLMAggregatedRepInstance.h"
#include "VelPLMFaults.h"
#include "VelPLMProduct.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <vector>

HRESULT VelPLMProduct::ListAggregatedEntities(VelListPtrVelIPLMNavEntity& entities, int what, int depth) {
  const HRESULT fault = VelPLMFaults::Check("ListAggregatedEntities");
  if (FAILED(fault)) return fault;
  if (what != 1 || depth != 3) return E_INVALIDARG;
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  std::vector<VelPLMRepInstance> instances;
  if (FAILED(store->ListRepresentationInstances(Id(), instances))) return E_FAIL;
  for (const VelPLMRepInstance& instance : instances) {
    entities.Append(new VelPLMAggregatedRepInstance(instance.id, instance.representationId));
  }
  return S_OK;
}

HRESULT VelPLMAggregatedRepInstance::GetRepReference(VelBaseUnknown*& reference) {
  reference = nullptr;
  const HRESULT fault = VelPLMFaults::Check("GetRepReference");
  if (FAILED(fault)) return fault;
  VelIPLMComponent_var representation;
  if (FAILED(VelPLMSession::Get().Bind(representationId_, representation)) || !representation.Get()) return E_FAIL;
  reference = representation.Detach();
  return S_OK;
}
