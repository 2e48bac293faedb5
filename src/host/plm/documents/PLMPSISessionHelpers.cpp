/*
 * Hands out one process-wide helper object, whose environments are snapshots: user and space are
 * copied at the call, so a later change shows only in a newly requested environment.
 */
#include "PLMPSISessionHelpers.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

HRESULT PLMPSISessionHelpers::GetSessionHelpers(PLMPSISessionHelpers*& helpers) {
  helpers = nullptr;
  VEL_PLM_FAULT_POINT(GetSessionHelpers);
  // Never destroyed, like the session it serves.
  static PLMPSISessionHelpers* const instance = new PLMPSISessionHelpers();
  helpers = instance;
  return S_OK;
}

HRESULT PLMPSISessionHelpers::GetCurrentEnvironment(VelBaseUnknown*& environment) {
  environment = nullptr;
  VEL_PLM_FAULT_POINT(GetCurrentEnvironment);
  VelPLMSession& session = VelPLMSession::Get();
  VelPLMStore* store = session.Store();
  if (!store) return E_FAIL;
  std::string space;
  // Reads the bare setting, without the project or "Default" that ReadSecurityTexts would put in
  // place of an empty space.
  if (FAILED(store->GetSetting(VelPLMSettings::kCollaborativeSpace, space))) return E_FAIL;
  environment = new PLMPSIEnvironment(session.CurrentUser(), space);
  return S_OK;
}
