// Node data and navigation: what a node of the map stands for, the product
// behind it, the opening of the past state it records, and the refresh of a
// node's texts after the user edited its product.
//
// Texts cross this boundary raw: the map stores what users and the PLM
// database gave in escaped form and takes every text raw, escaping it where
// it stores it. It hands identifiers and representation times out raw; the
// node's display texts it hands out as stored, so they are unescaped here (a
// title with a double quote reads back as the user typed it, and stays so
// when the host writes it back).
#include "VelPDMBranchGeneralManager.h"

#include "VelPDMBranchIterationServices.h"
#include "VelPDMBranchMapTexts.h"
#include "VelPDMBranchMessages.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHString.h"
#include "VelPDMDHUtils.h"

#include <string>

namespace {

using vel_branch::FromMap;
using vel_branch::MapDocumentMoved;
using vel_branch::MapSnapshot;
using vel_branch::ToMap;

// A display text of the map (name, picture address, description) as the user
// or the PLM database gave it: the map's escapes undone.
VelUnicodeString Unescaped(VelPDMDHString text) {
  text.RestoreControlCharacters();
  return FromMap(text);
}

// The node id text of a node number.
VelPDMDHString NodeIdText(int number) {
  VelUnicodeString id;
  id.BuildFromNum(number, "%d");
  return ToMap(id);
}

}  // namespace

HRESULT VelPDMBranchGeneralManager::GetNodeData(int number, VelUnicodeString& name, VelUnicodeString& image,
                                                bool& on, int& menu, VelUnicodeString& description) {
  if (!JsonManager) return E_FAIL;
  VelPDMDHString nodeName, imageUrl, onText, rmbMenu, type, desc;
  const HRESULT hr = JsonManager->GetNodeData(NodeIdText(number), nodeName, imageUrl, onText, rmbMenu, type, desc);
  name = Unescaped(nodeName);
  image = Unescaped(imageUrl);
  on = onText == VelPDMDHString("y");
  // A menu text that is no number leaves the caller's value.
  FromMap(rmbMenu).ConvertToNum(&menu, "%d");
  description = Unescaped(desc);
  return hr;
}

HRESULT VelPDMBranchGeneralManager::GetNodeIdentification(int number, VelUnicodeString& productId,
                                                          VelUnicodeString& repId, bool& isLeaf,
                                                          VelUnicodeString& repTime, VelUnicodeString& imageName,
                                                          VelUnicodeString& vault) {
  isLeaf = false;
  if (!JsonManager) return E_FAIL;
  const VelPDMDHString id = NodeIdText(number);
  VelPDMDHString product, rep, time, state;
  const HRESULT hr = JsonManager->GetNodeProperties(id, product, rep, time, state);
  productId = FromMap(product);
  repId = FromMap(rep);
  repTime = FromMap(time);
  vault = FromMap(state);
  isLeaf = JsonManager->IsLeafNodeID(id);
  imageName = VelPDMDHUtils::GetDesignMapImageFileName(repId, repTime);
  return hr;
}

int VelPDMBranchGeneralManager::GetProductNodeNumber(VelUnicodeString productId, VelUnicodeString repId) {
  if (!JsonManager) return 0;
  return static_cast<int>(JsonManager->GetNodeIDAsInt(ToMap(productId), ToMap(repId)));
}

HRESULT VelPDMBranchGeneralManager::GetRepDateTimeString(VelUnicodeString& id, VelUnicodeString& repTime) {
  if (!JsonManager) return E_FAIL;
  VelPDMDHString product, rep, time, state;
  const HRESULT hr = JsonManager->GetNodeProperties(ToMap(id), product, rep, time, state);
  if (SUCCEEDED(hr) && time.Size()) repTime = FromMap(time);
  return hr;
}

HRESULT VelPDMBranchGeneralManager::GetOpenedProductFromNodeID(int number, VelOmbLifeCycleRootsBag& bag,
                                                               VelIPLMComponent_var& product) {
  if (number < 1 || !JsonManager) return E_FAIL;
  VelPDMDHString storedProduct, storedRep, time, state;
  HRESULT hr = JsonManager->GetNodeProperties(NodeIdText(number), storedProduct, storedRep, time, state);
  // No node, or a node that names no product: nothing to find or open.
  if (FAILED(hr) || storedProduct.Size() == 0) return E_FAIL;
  VelUnicodeString productId = FromMap(storedProduct);
  const VelUnicodeString repId = FromMap(storedRep);

  VelIPLMComponent_var found;
  hr = VelPDMDHUtils::GetInSessionProduct(productId, repId, found);
  if (SUCCEEDED(hr) && found) {
    product = found;
    return hr;
  }

  // Not in an editor window: found in the database and opened into bag.
  VelIPLMComponent_var component;
  VelIAdpPLMIdentificator* identificator = nullptr;
  hr = VelPDMDHUtils::GetComponentAndAdpID(productId, component, identificator);
  if (identificator) identificator->Release();
  if (FAILED(hr)) return hr;
  // A search that found nothing is no product.
  if (!component) return E_FAIL;
  return GetOpenedLeafComponentFromUnopened(bag, component, product);
}

HRESULT VelPDMBranchGeneralManager::OpenNonLeafNode(VelUnicodeString& id) {
  if (!JsonManager) return E_FAIL;
  VelPDMDHString product, rep, time, state;
  if (FAILED(JsonManager->GetNodeProperties(ToMap(id), product, rep, time, state)) || time.Size() == 0) {
    return E_FAIL;
  }
  // A live node is the current state: there is no past state to open.
  if (state == VelPDMDHString("normal")) return S_FALSE;
  if (!IterationServices) return E_FAIL;
  return IterationServices->OpenIteration(FromMap(time));
}

HRESULT VelPDMBranchGeneralManager::OpenNonLeafNodeByDateTime(VelUnicodeString& dateTime) {
  if (!IterationServices) return E_FAIL;
  return IterationServices->OpenIteration(dateTime);
}

HRESULT VelPDMBranchGeneralManager::UpdateNodeData(VelUnicodeString productId, VelUnicodeString repId,
                                                   VelUnicodeString repTime, VelUnicodeString name,
                                                   VelUnicodeString& message, VelUnicodeString description,
                                                   bool markModified) {
  VelOmbLifeCycleRootsBag bag;
  VelIPLMComponent_var product;
  HRESULT hr = VelPDMDHUtils::GetInSessionProduct(productId, repId, product);
  if (FAILED(hr) || !product) {
    product = nullptr;
    VelIPLMComponent_var component;
    VelIAdpPLMIdentificator* identificator = nullptr;
    hr = VelPDMDHUtils::GetComponentAndAdpID(productId, component, identificator);
    if (identificator) identificator->Release();
    if (SUCCEEDED(hr)) hr = component ? GetOpenedLeafComponentFromUnopened(bag, component, product) : E_FAIL;
    if (FAILED(hr)) product = nullptr;
  }
  // Nothing to write into: no message, since nothing was tried.
  if (!JsonManager) return E_FAIL;
  if (!product) return FAILED(hr) ? hr : E_FAIL;

  VelPDMDHMapDocumentServices* services = VelPDMDHMapDocumentServices::GetMapDocumentServices();
  bool changed = false, second = false;
  hr = UpdateCurrentMap(product, changed, second);
  if (SUCCEEDED(hr)) hr = services->CheckOutMapDocument(product);
  // Under the reservation nobody else stores: a map stored between the
  // refresh and the reservation is read now, so the change goes onto it.
  if (SUCCEEDED(hr) && MapDocumentMoved(product, MapStamp)) hr = UpdateCurrentMap(product, changed, second);
  if (SUCCEEDED(hr)) {
    VelUnicodeString modifiedBy, modifiedDate;
    if (markModified) {
      modifiedBy = UserName;
      modifiedDate = GetCurrentTimeString();
    }
    MapSnapshot before(*JsonManager);
    // A product without a node leaves the map as it is; the map is stored
    // all the same.
    JsonManager->RefreshNodeData(ToMap(productId), ToMap(repId), ToMap(repTime), ToMap(name), ToMap(description),
                                 ToMap(modifiedBy), ToMap(modifiedDate));
    hr = services->SaveMapDocument(product, vel_branch::HostMapText(*JsonManager), MapStamp);
    if (hr != S_OK) before.Restore();
  }
  if (hr != S_OK) message = VelPDMBranchMessage("CannotSaveProductMap");
  return hr;
}
