// Lifetime of the manager, map access, the message mailbox and the time text.
#include "VelPDMBranchGeneralManager.h"

#include "VelPDMBranchIterationServices.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHUtils.h"

#include "VelClock.h"

namespace {
// Creates and destroys the process-wide manager along with the map and iteration objects it owns.
// The map queries answer from the map held in memory and never read the stored document, while
// attaching a map goes straight to the document services. Two private helpers serve the commands:
// one turns an unopened product into an opened one, the other supplies the time text written with
// a comment.
VelPDMBranchGeneralManager* theManager = nullptr;
}

VelPDMBranchGeneralManager* VelPDMBranchGeneralManager::GetBranchGeneralManager() {
  if (!theManager) theManager = new VelPDMBranchGeneralManager();
  return theManager;
}

void VelPDMBranchGeneralManager::ReleaseBranchGeneralManager() {
  // Deleting null does nothing, so a repeated release is harmless. Pointers obtained from
  // GetBranchGeneralManager earlier dangle from here on.
  delete theManager;
  theManager = nullptr;
}

VelPDMBranchGeneralManager::VelPDMBranchGeneralManager()
    : UserInfoCached(false),
      JsonManager(nullptr),
      IterationServices(nullptr) {
  IterationServices = new VelPDMBranchIterationServices();
  JsonManager = new VelPDMDHJsonManager();
}

VelPDMBranchGeneralManager::~VelPDMBranchGeneralManager() {
  delete JsonManager;
  JsonManager = nullptr;
  delete IterationServices;
  IterationServices = nullptr;
  CurrentProduct = nullptr;
}

HRESULT VelPDMBranchGeneralManager::GetCurrentMap(VelUnicodeString& text, VelUnicodeString& stamp) {
  if (!JsonManager) {
    text = VelUnicodeString();
    stamp = VelUnicodeString();
    return E_FAIL;
  }
  // A null map text is not a failure: the caller gets an empty text and S_OK.
  const char* map = JsonManager->ToCharacterString();
  text = VelUnicodeString(map ? map : "");
  // After AddComment the text can be newer than this stamp, because that method leaves MapStamp
  // alone to make the next refresh reload the map.
  stamp = MapStamp;
  return S_OK;
}

HRESULT VelPDMBranchGeneralManager::AttachExistingDesignMap(const VelIPLMComponent_var& source,
                                                            const VelIPLMComponent_var& target, bool save) {
  // Neither JsonManager nor MapStamp takes part, so the map held stays as it is.
  return VelPDMDHMapDocumentServices::GetMapDocumentServices()->AttachMapDocument(source, target, save);
}

HRESULT VelPDMBranchGeneralManager::GetTotalNumNodes(int& count) {
  if (!JsonManager) return E_FAIL;
  count = static_cast<int>(JsonManager->GetNumNodes());
  return S_OK;
}

HRESULT VelPDMBranchGeneralManager::GetNumProducts(int& count) {
  if (!JsonManager) return E_FAIL;
  count = static_cast<int>(JsonManager->GetNumProducts());
  return S_OK;
}

void VelPDMBranchGeneralManager::SetError(const VelUnicodeString& text) { ErrorText = text; }

VelUnicodeString VelPDMBranchGeneralManager::GetError() { return ErrorText; }

void VelPDMBranchGeneralManager::ResetError() { ErrorText = VelUnicodeString(); }

HRESULT VelPDMBranchGeneralManager::GetOpenedLeafComponentFromUnopened(VelOmbLifeCycleRootsBag& bag,
                                                                       const VelIPLMComponent_var& product,
                                                                       VelIPLMComponent_var& opened) {
  if (!product) return E_FAIL;
  VelIAdpPLMIdentificator* identificator = nullptr;
  HRESULT hr = product->GetAdpIdentificator(identificator);
  if (FAILED(hr)) return hr;
  if (!identificator) return E_FAIL;
  VelIPLMComponent* component = nullptr;
  hr = VelPDMDHUtils::GetOpenComponent(bag, identificator, &component);
  // A success without a component leaves opened untouched, so callers must test the handle as well
  // as the result.
  if (SUCCEEDED(hr) && component) opened = component;
  // The handle keeps its own reference; this gives back the one received from GetOpenComponent,
  // also when that call failed.
  if (component) component->Release();
  identificator->Release();
  return hr;
}

VelUnicodeString VelPDMBranchGeneralManager::GetCurrentTimeString() {
  int seconds = 0;
  int hours = 0;
  // The text is seconds less 3600 for each hour: 10000 seconds and 2 hours give "2800".
  VelGetCurrentTime(seconds, hours);
  // 32-bit signed arithmetic, wrapping as the host's does rather than
  // overflowing.
  const int value = static_cast<int>(static_cast<unsigned int>(seconds) - 3600u * static_cast<unsigned int>(hours));
  VelUnicodeString text;
  text.BuildFromNum(value, "%d");
  return text;
}
