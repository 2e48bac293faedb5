// The product structure: the representation instances a product aggregates.
#include "VelPLMProduct.h"

#include "VelPLMAggregatedRepInstance.h"
#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <vector>

// Accepts one combination only, what 1 with depth 3. The instances are read in full before the
// first Append, so a failed call leaves entities untouched, while a successful one adds after
// whatever the list already held.
HRESULT VelPLMProduct::ListAggregatedEntities(VelListPtrVelIPLMNavEntity& entities, int what, int depth) {
  VEL_PLM_FAULT_POINT(ListAggregatedEntities);
  if (what != 1 || depth != 3) return E_INVALIDARG;
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  std::vector<VelPLMRepInstance> instances;
  if (FAILED(VelPLMSession::Get().ListRepresentationInstances(Id(), instances))) return E_FAIL;
  for (const VelPLMRepInstance& instance : instances) {
    entities.Append(new VelPLMAggregatedRepInstance(instance.representationId));
  }
  return S_OK;
}
