#include "VelAdpProtectedOpener.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <string>
#include <vector>

VelAdpProtectedOpener::VelAdpProtectedOpener(const VelAdpProtectedCompletionParameters&, VelAdpErrorMonitor* monitor)
    : monitor_(monitor) {}

HRESULT VelAdpProtectedOpener::AddElements(const VelPLMIDSet& ids) {
  VEL_PLM_FAULT_POINT(AddElements);
  for (const VelPLMID& id : ids) {
    if (id.IsEmpty()) return E_INVALIDARG;
  }
  for (const VelPLMID& id : ids) ids_.Add(id);
  return S_OK;
}

HRESULT VelAdpProtectedOpener::CompleteAndOpen(VelPLMComponentData& data, VelOmbLifeCycleRootsBag& bag,
                                               const VelOmbLoadingModeRuleSet& rules) {
  VEL_PLM_FAULT_POINT(CompleteAndOpen);
  auto fail = [&](HRESULT hr, const std::string& text) {
    if (monitor_.Get()) monitor_->Report(hr, VelUnicodeString(text.c_str()));
    return hr;
  };
  if (!rules.IsSupported()) {
    return fail(E_INVALIDARG, "the session does not open in the loading mode \"" +
                                  rules.DefaultRule().Mode().ToUTF8() + "\"");
  }
  if (ids_.Size() == 0) return S_FALSE;

  // Everything is bound and checked before anything is loaded or kept, so
  // that a failure leaves the session, the bag and data as they were.
  VelPLMSession& session = VelPLMSession::Get();
  VelPLMStore* store = session.Store();
  if (!store) return fail(E_FAIL, "there is no PLM database");
  std::vector<VelIPLMComponent_var> components;
  for (const VelPLMID& id : ids_) {
    // Asked of the database even when the object lives in the session: a
    // live object outlives the database object it stood for.
    VelPLMObjectInfo info;
    HRESULT hr = store->GetObjectInfo(id.PhysicalId(), info);
    VelIPLMComponent_var component;
    if (SUCCEEDED(hr)) hr = session.Bind(id.PhysicalId(), component);
    if (FAILED(hr)) {
      return fail(hr, hr == E_INVALIDARG ? "no PLM object has the id \"" + id.PhysicalId() + "\""
                                         : "the PLM object \"" + id.PhysicalId() + "\" cannot be read: " +
                                               store->LastError());
    }
    components.push_back(component);
  }
  std::size_t next = 0;
  for (const VelPLMID& id : ids_) {
    VelIPLMComponent* component = components[next++].Get();
    bag.Keep(component);
    data.Add(id, component);
  }
  return S_OK;
}
