#include "VelZebNavConnectionServices.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"

HRESULT VelZebNavConnectionServices::GetCurrentUserId(VelUnicodeString& login) {
  VEL_PLM_FAULT_POINT(GetCurrentUserId);
  VelPLMSession& session = VelPLMSession::Get();
  // Without a database there is no connection, hence no connected user,
  // even though the session could still name the system user.
  if (!session.Store()) return E_FAIL;
  login = VelUnicodeString(session.CurrentUser().c_str());
  return S_OK;
}
