// Opening PLM objects into the session: identifier sets, loading rules,
// completion parameters, error monitors and the opener.
#include "VelAdpErrorMonitorFactory.h"
#include "VelAdpProtectedCompletionParametersFactory.h"
#include "VelAdpProtectedOpener.h"
#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <algorithm>
#include <string>

VelPLMIDSet::VelPLMIDSet(const VelListValVelPLMID& ids) {
  for (const VelPLMID& id : ids) Add(id);
}

bool VelPLMIDSet::Add(const VelPLMID& id) {
  // The linear search comes before the append: adding A, B, A leaves A, B, and the third call
  // returns false.
  if (Contains(id)) return false;
  ids_.push_back(id);
  return true;
}

bool VelPLMIDSet::Contains(const VelPLMID& id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }

bool VelOmbLoadingModeRuleSet::IsSupported() const {
  return default_.Mode() == VelUnicodeString(VelOmbDefaultLoadingModeRule::kAuthoringVisuMode);
}

VelAdpProtectedCompletionParameters VelAdpProtectedCompletionParametersFactory::Authoring() {
  return VelAdpProtectedCompletionParameters(VelAdpProtectedCompletionParameters::kAuthoring);
}

void VelAdpErrorMonitor::Report(HRESULT result, const VelUnicodeString& message) {
  errors_.emplace_back(result, message);
}

HRESULT VelAdpErrorMonitor::GetError(int position, HRESULT& result, VelUnicodeString& message) const {
  // Tested before either output is written. With two failures recorded, positions 1 and 2 pass,
  // while 0 and 3 are refused.
  if (position < 1 || position > ErrorCount()) return E_INVALIDARG;
  result = errors_[static_cast<std::size_t>(position - 1)].first;
  message = errors_[static_cast<std::size_t>(position - 1)].second;
  return S_OK;
}

HRESULT VelAdpErrorMonitorFactory::CreateErrorMonitor(const VelUuid& id, VelAdpErrorMonitor*& monitor) {
  HRESULT fault = VelPLMFaults::Check("CreateErrorMonitor");
  // Returning before the allocation leaves monitor as it was, with no object to release.
  if (FAILED(fault)) return fault;
  monitor = new VelAdpErrorMonitor(id);
  return S_OK;
}

VelAdpProtectedOpener::VelAdpProtectedOpener(const VelAdpProtectedCompletionParameters& parameters,
                                             VelAdpErrorMonitor* monitor)
    : parameters_(parameters), monitor_(monitor) {}

HRESULT VelAdpProtectedOpener::AddElements(const VelPLMIDSet& ids) {
  HRESULT fault = VelPLMFaults::Check("AddElements");
  if (FAILED(fault)) return fault;
  // The whole set is checked before the first Add, so an empty identifier at its end does not
  // leave the earlier ones added.
  for (const VelPLMID& id : ids) {
    if (id.IsEmpty()) return E_INVALIDARG;
  }
  for (const VelPLMID& id : ids) ids_.Add(id);
  return S_OK;
}

HRESULT VelAdpProtectedOpener::CompleteAndOpen(VelPLMComponentData& data, VelOmbLifeCycleRootsBag& bag,
                                               const VelOmbLoadingModeRuleSet& rules) {
  HRESULT fault = VelPLMFaults::Check("CompleteAndOpen");
  if (FAILED(fault)) return fault;
  // Records the failure when there is a monitor and hands hr back, so a failing path reports and
  // returns in one statement. The armed failure above returns without it.
  auto fail = [&](HRESULT hr, const std::string& text) {
    if (monitor_.Get()) monitor_->Report(hr, VelUnicodeString(text.c_str()));
    return hr;
  };
  // Comes before the test for an empty set, so an unsupported mode is an error even when no
  // identifier was added.
  if (!rules.IsSupported()) {
    return fail(E_INVALIDARG, "the session does not open in the loading mode \"" +
                                  rules.DefaultRule().Mode().ToUTF8() + "\"");
  }
  // S_FALSE passes SUCCEEDED, so a caller who needs to know whether something was opened must
  // compare the result with it.
  if (ids_.Size() == 0) return S_FALSE;

  // Everything is bound and checked before anything is loaded or kept, so
  // that a failure leaves the session, the bag and data as they were.
  VelPLMSession& session = VelPLMSession::Get();
  VelPLMStore* store = session.Store();
  if (!store) return fail(E_FAIL, "there is no PLM database");
  // Holds the components bound so far. When a later identifier fails, the early return drops these
  // references and neither bag nor data has seen them.
  std::vector<VelIPLMComponent_var> components;
  for (const VelPLMID& id : ids_) {
    // Asked of the database even when the object lives in the session: a
    // live object outlives the database object it stood for.
    VelPLMObjectInfo info;
    HRESULT hr = store->GetObjectInfo(id.PhysicalId(), info);
    VelIPLMComponent_var component;
    // Bind runs only once the database has confirmed the object, and hr then carries the failure
    // of whichever call failed to the one test below.
    if (SUCCEEDED(hr)) hr = session.Bind(id.PhysicalId(), component);
    if (FAILED(hr)) {
      return fail(hr, hr == E_INVALIDARG ? "no PLM object has the id \"" + id.PhysicalId() + "\""
                                         : "the PLM object \"" + id.PhysicalId() + "\" cannot be read: " +
                                               store->LastError());
    }
    components.push_back(component);
  }
  // The second loop pairs by position: components[0] belongs to the first identifier of ids_, and
  // so on, so both loops must walk the same unchanged set.
  std::size_t next = 0;
  for (const VelPLMID& id : ids_) {
    VelIPLMComponent* component = components[next++].Get();
    bag.Keep(component);
    // Add skips an identifier that data already holds, while Keep above is called for every
    // component on each opening.
    data.Add(id, component);
  }
  return S_OK;
}
