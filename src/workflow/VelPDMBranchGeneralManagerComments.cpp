// Comments and the current user's identity.
#include "VelPDMBranchGeneralManager.h"

HRESULT VelPDMBranchGeneralManager::AddComment(int, const VelUnicodeString&, VelUnicodeString&) { return E_NOTIMPL; }
HRESULT VelPDMBranchGeneralManager::EditComment(VelUnicodeString, VelUnicodeString, bool&, bool&, VelUnicodeString&) {
  return E_NOTIMPL;
}
VelUnicodeString VelPDMBranchGeneralManager::LoginDataOfCurrentUser() { return VelUnicodeString(); }
HRESULT VelPDMBranchGeneralManager::GetCurrentUserInfo(VelUnicodeString&, VelUnicodeString&, VelUnicodeString&) {
  return E_NOTIMPL;
}
VelUnicodeString VelPDMBranchGeneralManager::GetKIVAURL() { return VelUnicodeString(); }
VelUnicodeString VelPDMBranchGeneralManager::FixURL(const VelUnicodeString& address) { return address; }
