// Selecting the current product and keeping its map in line with the map document.
#include "VelPDMBranchGeneralManager.h"

HRESULT VelPDMBranchGeneralManager::SetCurrentProduct(VelUnicodeString&, VelUnicodeString&, VelUnicodeString&,
                                                      VelUnicodeString&, bool&, bool&, VelUnicodeString&) {
  return E_NOTIMPL;
}

HRESULT VelPDMBranchGeneralManager::UpdateCurrentMap(const VelIPLMComponent_var&, bool&, bool&) { return E_NOTIMPL; }

HRESULT VelPDMBranchGeneralManager::UpdateCurrentMap(bool& changed, bool& second) {
  return UpdateCurrentMap(VelIPLMComponent_var(), changed, second);
}
