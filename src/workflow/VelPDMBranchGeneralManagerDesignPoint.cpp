// Design points: the manual iteration of the 3D shape and the frozen node.
#include "VelPDMBranchGeneralManager.h"

HRESULT VelPDMBranchGeneralManager::CreateDesignPoint(VelUnicodeString&, VelUnicodeString&, bool, VelUnicodeString&,
                                                      VelUnicodeString&, VelUnicodeString&, bool&, bool&, bool&,
                                                      bool&, bool&, VelUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT VelPDMBranchGeneralManager::HasProductChangedAfterPreviousConceptPoint(VelUnicodeString, VelUnicodeString,
                                                                               VelUnicodeString, bool&) {
  return E_NOTIMPL;
}
HRESULT VelPDMBranchGeneralManager::CreateManualIteration(VelIPLMComponent_var, VelUnicodeString) { return E_NOTIMPL; }
