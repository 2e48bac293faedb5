#include "PLMPSISessionHelpers.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

HRESULT PLMPSISessionHelpers::GetSessionHelpers(PLMPSISessionHelpers*& helpers) {
  helpers = nullptr;
  HRESULT fault = VelPLMFaults::Check("GetSessionHelpers");
  if (FAILED(fault)) return fault;
  // Never destroyed, like the session it serves.
  static PLMPSISessionHelpers* const instance = new PLMPSISessionHelpers();
  helpers = instance;
  return S_OK;
}

HRESULT PLMPSISessionHelpers::GetCurrentEnvironment(VelBaseUnknown*& environment) {
  environment = nullptr;
  HRESULT fault = VelPLMFaults::Check("GetCurrentEnvironment");
  if (FAILED(fault)) return fault;
  VelPLMSession& session = VelPLMSession::Get();
  VelPLMStore* store = session.Store();
  if (!store) return E_FAIL;
  std::string space;
  if (FAILED(store->GetSetting(VelPLMSettings::kCollaborativeSpace, space))) return E_FAIL;
  environment = new PLMPSIEnvironment(session.CurrentUser(), space);
  return S_OK;
}
