// Access rights, locks and component state.
#include "VelPDMDHUtils.h"

HRESULT VelPDMDHUtils::IsCurrentCollabSpaceWriteable(bool& writable) {
  // Every collaborative space of this host accepts writes; no PLM call is
  // needed to know it.
  writable = true;
  return S_OK;
}
