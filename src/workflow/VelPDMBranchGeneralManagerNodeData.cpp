// Node data and navigation.
#include "VelPDMBranchGeneralManager.h"

HRESULT VelPDMBranchGeneralManager::GetNodeData(int, VelUnicodeString&, VelUnicodeString&, bool&, int&,
                                                VelUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT VelPDMBranchGeneralManager::GetNodeIdentification(int, VelUnicodeString&, VelUnicodeString&, bool&,
                                                          VelUnicodeString&, VelUnicodeString&, VelUnicodeString&) {
  return E_NOTIMPL;
}
int VelPDMBranchGeneralManager::GetProductNodeNumber(VelUnicodeString, VelUnicodeString) { return 0; }
HRESULT VelPDMBranchGeneralManager::GetRepDateTimeString(VelUnicodeString&, VelUnicodeString&) { return E_NOTIMPL; }
HRESULT VelPDMBranchGeneralManager::GetOpenedProductFromNodeID(int, VelOmbLifeCycleRootsBag&, VelIPLMComponent_var&) {
  return E_NOTIMPL;
}
HRESULT VelPDMBranchGeneralManager::OpenNonLeafNode(VelUnicodeString&) { return E_NOTIMPL; }
HRESULT VelPDMBranchGeneralManager::OpenNonLeafNodeByDateTime(VelUnicodeString&) { return E_NOTIMPL; }
HRESULT VelPDMBranchGeneralManager::UpdateNodeData(VelUnicodeString, VelUnicodeString, VelUnicodeString,
                                                   VelUnicodeString, VelUnicodeString&, VelUnicodeString, bool) {
  return E_NOTIMPL;
}
