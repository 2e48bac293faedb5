#include "VelAdpOpenSaveServices.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMShapeSupport.h"
#include "VelPLMStore.h"

#include <string>
#include <vector>

HRESULT VelAdpOpenSaveServices::Save(const VelListPtrVelBaseUnknown& objects, VelBaseUnknown*) {
  VEL_PLM_FAULT_POINT(Save);
  std::vector<std::string> ids;
  for (VelBaseUnknown* object : objects) {
    const std::string id = VelPLMSession::PhysicalIdOf(object);
    if (id.empty()) return E_INVALIDARG;
    ids.push_back(id);
  }
  VelPLMSession& session = VelPLMSession::Get();
  VelPLMStore* store = session.Store();
  if (!store) return E_FAIL;

  const HRESULT hr = store->Atomically([&]() -> HRESULT {
    for (const std::string& id : ids) {
      std::string representationType;
      bool physical = false;
      const HRESULT kind = store->GetRepresentationKind(id, representationType, physical);
      if (kind == E_INVALIDARG) {
        // Not a representation: nothing pending, but it must still exist.
        VelPLMObjectInfo info;
        const HRESULT exists = store->GetObjectInfo(id, info);
        if (FAILED(exists)) return exists;
        continue;
      }
      if (FAILED(kind)) return kind;
      // The content is saved again as it is, without passing through here:
      // the new state and the one it replaces share it.
      std::string stamp;
      const HRESULT saved = store->SaveRepresentationAgain(id, stamp);
      if (FAILED(saved)) return saved;
      // The attribute changes made in the session go in with the same save;
      // the state they replace is already kept under its stamp.
      const auto pending = session.PendingAttributes(id);
      if (!pending.empty()) {
        const HRESULT written = store->SetAttributes(id, pending, stamp);
        if (FAILED(written)) return written;
      }
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  for (const std::string& id : ids) {
    session.ClearDirty(id);
    session.ClearPendingAttributes(id);
  }
  return S_OK;
}
