// Design branches: duplicates of the product from its current state or an earlier design point.
#include "VelPDMBranchGeneralManager.h"

HRESULT VelPDMBranchGeneralManager::CreateDesignBranch(VelUnicodeString&, bool, VelUnicodeString&, VelUnicodeString&,
                                                       VelUnicodeString&, VelUnicodeString, bool&, bool&, bool&,
                                                       bool&, VelUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT VelPDMBranchGeneralManager::CreateDesignBranch(VelUnicodeString&, bool, bool, VelUnicodeString&,
                                                       VelUnicodeString&, VelUnicodeString, bool&, bool&, bool&,
                                                       bool&, VelUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT VelPDMBranchGeneralManager::CreateDesignBranch(VelUnicodeString&, VelUnicodeString&, bool, VelUnicodeString&,
                                                       VelUnicodeString&, VelUnicodeString&, bool, VelUnicodeString&,
                                                       VelUnicodeString, bool&, bool&, bool&, bool&,
                                                       VelUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT VelPDMBranchGeneralManager::DuplicateForDesignBranch(VelUnicodeString, VelUnicodeString, VelUnicodeString&,
                                                             VelUnicodeString&, VelUnicodeString&, VelUnicodeString&) {
  return E_NOTIMPL;
}
