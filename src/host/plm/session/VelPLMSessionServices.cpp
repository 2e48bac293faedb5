// The session's component list and the window status of a component.
#include "VelPLMComponentInterfacesServices.h"
#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMUIManagementServices.h"

// The list is emptied only once the fault check has passed, so an injected failure leaves the
// caller's list as it was. An empty session gives S_FALSE, which SUCCEEDED also accepts, so
// callers must compare the code or the size.
HRESULT VelPLMComponentInterfacesServices::GetPLMComponentsInSession(VelListValVelBaseUnknown_var& components) {
  HRESULT fault = VelPLMFaults::Check("GetPLMComponentsInSession");
  if (FAILED(fault)) return fault;
  components.RemoveAll();
  for (const VelIPLMComponent_var& component : VelPLMSession::Get().LoadedComponents()) {
    components.Append(VelBaseUnknown_var(component.Get()));
  }
  return components.Size() > 0 ? S_OK : S_FALSE;
}

HRESULT VelPLMUIManagementServices::CheckObjectWindow(const VelIPLMComponent_var& component, int& status) {
  HRESULT fault = VelPLMFaults::Check("CheckObjectWindow");
  if (FAILED(fault)) return fault;
  if (!component.Get()) return E_FAIL;
  VelIAdpPLMIdentificator* identificator = nullptr;
  const HRESULT hr = component->GetAdpIdentificator(identificator);
  if (FAILED(hr) || !identificator) return FAILED(hr) ? hr : E_FAIL;
  const std::string id = identificator->PhysicalId();
  // The id is already a copy of its own, so the reference can be given back before the session is
  // asked.
  identificator->Release();
  const VelPLMSession& session = VelPLMSession::Get();
  // Shown is tested first because a shown component is loaded too.
  if (session.IsShown(id)) {
    status = kShown;
  } else if (session.IsLoaded(id)) {
    status = kLoaded;
  } else {
    status = kNotInSession;
  }
  return S_OK;
}
