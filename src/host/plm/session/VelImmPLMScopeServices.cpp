/*
 * Flags the items with unsaved changes by looking up each one's physical id in the session's dirty
 * set.
 */
#include "VelImmPLMScopeServices.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"

HRESULT VelImmPLMScopeServices::DetectDirtyComponents(const VelListPtrVelBaseUnknown& items, VelRawCollint& flags,
                                                      VelListValVelComponentId* ids) {
  VEL_PLM_FAULT_POINT(DetectDirtyComponents);
  if (flags.Size() < items.Size()) return E_INVALIDARG;
  const VelPLMSession& session = VelPLMSession::Get();
  for (int i = 1; i <= items.Size(); ++i) {
    // Null for an item that is not a component; its id is then null and its flag 0.
    const VelIPLMComponent_var component(items[i]);
    const VelComponentId id = VelComponentId::Get(component.Get());
    const bool dirty = !id.IsNull() && session.IsDirty(id.PhysicalId());
    flags[i] = dirty ? 1 : 0;
    if (dirty && ids) ids->Append(id);
  }
  return S_OK;
}
