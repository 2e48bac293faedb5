// The image pass: node statuses, titles, representation stamps and pictures.
#include "VelPDMBranchGeneralManager.h"

HRESULT VelPDMBranchGeneralManager::UpdateAllImages(bool&) { return E_NOTIMPL; }
HRESULT VelPDMBranchGeneralManager::UpdateLeafAndIterationImages(const VelListValVelIPLMComponent_var&,
                                                                 const VelListValVelIPLMComponent_var&, bool&, bool) {
  return E_NOTIMPL;
}
HRESULT VelPDMBranchGeneralManager::UpdateOpenedLeafNodeDateAndImage(const VelIPLMComponent_var&, VelUnicodeString&,
                                                                     VelUnicodeString&, VelUnicodeString&, bool&,
                                                                     bool&) {
  return E_NOTIMPL;
}
HRESULT VelPDMBranchGeneralManager::UpdateIterationImages(VelIPLMComponent_var&, VelUnicodeString, bool&) {
  return E_NOTIMPL;
}
HRESULT VelPDMBranchGeneralManager::UpdateProductNodeTitle(const VelIPLMComponent_var&, VelUnicodeString,
                                                           VelUnicodeString, VelUnicodeString, bool&) {
  return E_NOTIMPL;
}
