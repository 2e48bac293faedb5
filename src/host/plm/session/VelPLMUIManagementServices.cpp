/*
 * Reduces the component to its physical id and looks that id up in the process's session, so the
 * status depends on the id and not on which handle was passed.
 */
#include "VelPLMUIManagementServices.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"

#include <string>

HRESULT VelPLMUIManagementServices::CheckObjectWindow(const VelIPLMComponent_var& component, int& status) {
  VEL_PLM_FAULT_POINT(CheckObjectWindow);
  if (!component.Get()) return E_FAIL;
  VelIAdpPLMIdentificator* identificator = nullptr;
  const HRESULT hr = component->GetAdpIdentificator(identificator);
  if (FAILED(hr) || !identificator) return FAILED(hr) ? hr : E_FAIL;
  const std::string id = identificator->PhysicalId();
  identificator->Release();
  const VelPLMSession& session = VelPLMSession::Get();
  // Testing loaded first would report kLoaded for shown components.
  if (session.IsShown(id)) {
    status = kShown;
  } else if (session.IsLoaded(id)) {
    status = kLoaded;
  } else {
    status = kNotInSession;
  }
  return S_OK;
}
