/*
 * Reads a component's physical id and answers its saved state: the store tells whether the object
 * exists, the session whether it has changes.
 */
#include "VelComponentId.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

VelComponentId VelComponentId::Get(VelIPLMComponent* component) {
  VelIAdpPLMIdentificator* id = nullptr;
  if (!component || FAILED(component->GetAdpIdentificator(id)) || !id) return VelComponentId();
  VelComponentId result(id->PhysicalId());
  id->Release();
  return result;
}

HRESULT VelComponentId::GetTodoStatus(int level, int& status) const {
  VEL_PLM_FAULT_POINT(GetTodoStatus);
  if (level < 0) return E_INVALIDARG;
  VelPLMSession& session = VelPLMSession::Get();
  VelPLMStore* store = session.Store();
  if (!store) return E_FAIL;
  // Asked after the store check, so without a database even the null id gives E_FAIL.
  if (IsNull()) {
    status = kStatusUnknown;
    return S_OK;
  }
  VelPLMObjectInfo info;
  const HRESULT hr = store->GetObjectInfo(physicalId_, info);
  // The store's answer for an id it does not have: a state, not a failure.
  if (hr == E_INVALIDARG) {
    status = kStatusUnknown;
    return S_OK;
  }
  if (FAILED(hr)) return E_FAIL;
  status = session.IsDirty(physicalId_) ? kStatusDirty : kStatusSaved;
  return S_OK;
}
