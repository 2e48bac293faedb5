// Design points: the manual iteration of the 3D shape and the frozen node.
#include "VelPDMBranchGeneralManager.h"

#include "VelPDMBranchManualIteration.h"
#include "VelPDMBranchMapTexts.h"
#include "VelPDMBranchMessages.h"
#include "VelPDMBranchPictureDrawer.h"
#include "VelPDMBranchProductLookup.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHUtils.h"

#include <cstdlib>
#include <string>

namespace {

using vel_branch::FromMap;
using vel_branch::ToMap;

// The node's number: its id read as an unsigned decimal number.
unsigned long NodeNumber(const VelPDMDHString& id) { return std::strtoul(id.ToCharString(), nullptr, 10); }

}  // namespace

HRESULT VelPDMBranchGeneralManager::CreateDesignPoint(VelUnicodeString& productId, VelUnicodeString& title,
                                                      bool proceed, VelUnicodeString& repId,
                                                      VelUnicodeString& repTime, VelUnicodeString& description,
                                                      bool& created, bool& mapChanged, bool& second,
                                                      bool& unchanged, bool& isLeaf, VelUnicodeString& errorText) {
  created = false;
  unchanged = false;
  // The pictures of the image pass below are drawn while the design point
  // is made (it reads none of them), and are in the folder when it returns.
  const VelPDMBranchPictureDrawer::Deferral pictures;
  // A manager that holds no map yet (no product selected) has no node to
  // freeze.
  if (JsonManager == nullptr || JsonManager->GetNumNodes() == 0) return E_FAIL;
  mapChanged = false;
  second = true;

  VelOmbLifeCycleRootsBag bag;
  const VelIPLMComponent_var product = VelPDMBranchLookUpProduct(productId, repId, bag);

  HRESULT hr = UpdateCurrentMap(product, mapChanged, second);
  if (FAILED(hr)) return hr;
  if (mapChanged && !proceed) return hr;

  VelUnicodeString stamp(repTime);
  if (product.Get() != nullptr && mapChanged) {
    VelUnicodeString shapeId, shapeTitle;
    hr = VelPDMDHUtils::GetDesignMapProductRepRefIDParams(product, shapeId, stamp, shapeTitle);
  }

  const VelPDMDHString mapProductId = ToMap(productId);
  const VelPDMDHString mapRepId = ToMap(repId);
  const VelPDMDHString nodeId = JsonManager->GetNodeID(mapProductId, mapRepId);
  // "0" names no node: a product that the map does not show has no live
  // state to freeze, and must not reach the PLM steps under that id.
  if (NodeNumber(nodeId) == 0) {
    isLeaf = false;
    return E_FAIL;
  }
  isLeaf = JsonManager->IsLeafNodeID(nodeId);
  if (!isLeaf || FAILED(hr)) return hr;

  const VelPDMDHString parentId = JsonManager->GetNodeParentID(nodeId);
  if (NodeNumber(parentId) != 0) {
    VelPDMDHString parentProduct, parentRep, parentRepTime, parentVault;
    const HRESULT read = JsonManager->GetNodeProperties(parentId, parentProduct, parentRep, parentRepTime, parentVault);
    if (FAILED(read)) return read;
    if (parentRepTime == ToMap(stamp)) {
      unchanged = true;
      return hr;
    }
  }
  // The map's own test of the live node: a node that did not change since
  // its previous design point would receive none, so no iteration is made
  // for it and nothing is stored.
  if (!JsonManager->HasProductChangedAfterPreviousConceptPoint(nodeId)) {
    unchanged = true;
    return hr;
  }

  VelPDMBranchShapeState shape;
  hr = VelPDMBranchMakeManualIteration(product, stamp, shape);
  if (FAILED(hr)) return hr;

  VelUnicodeString newStamp, shapeId, shapeTitle;
  hr = VelPDMDHUtils::GetDesignMapProductRepRefIDParams(product, shapeId, newStamp, shapeTitle);
  if (FAILED(hr)) {
    VelPDMBranchRestoreShape(shape);
    return hr;
  }

  // The map as it was, to go back to when the design point cannot be
  // stored: a loaded map that shows an unstored design point would name a
  // state that the shape no longer keeps, and a later save would store it.
  vel_branch::MapSnapshot mapBefore(*JsonManager);
  hr = JsonManager->AddDesignPoint(nodeId, ToMap(title), ToMap(description), ToMap(UserName),
                                   ToMap(GetCurrentTimeString()), ToMap(stamp), ToMap(newStamp));
  if (FAILED(hr)) {
    VelPDMBranchRestoreShape(shape);
    return hr;
  }

  VelPDMDHMapDocumentServices* documents = VelPDMDHMapDocumentServices::GetMapDocumentServices();
  const VelUnicodeString& mapText = vel_branch::HostMapText(*JsonManager);
  // The save hands back the stamp of the state it stored: reading the
  // document's stamp again afterwards could give a later user's state, and
  // the map held would then pass for that one.
  hr = documents->SaveMapDocument(product, mapText, MapStamp);
  if (hr != S_OK) errorText = VelPDMBranchMessage("CannotSaveProductMap");
  if (FAILED(hr)) {
    mapBefore.Restore();
    if (hr == VEL_E_PDMDH_MAP_CHANGED || hr == VEL_E_PLM_RESERVED_BY_OTHER) {
      // Another user changed or holds the map: the state this command saved
      // may already be the one their design point froze, so it stays. A map
      // stored since this one was read is read again by the next command,
      // whatever stamp the map held was named by.
      if (hr == VEL_E_PDMDH_MAP_CHANGED) MapStamp = VelUnicodeString();
    } else {
      VelPDMBranchRestoreShape(shape);
    }
    return hr;
  }
  created = true;
  mapChanged = true;
  if (hr != S_OK) hr = documents->GetMapDocumentModificationStamp(product, MapStamp);
  return hr;
}

HRESULT VelPDMBranchGeneralManager::HasProductChangedAfterPreviousConceptPoint(VelUnicodeString productId,
                                                                               VelUnicodeString repId,
                                                                               VelUnicodeString, bool& changed) {
  changed = true;
  HRESULT hr = E_FAIL;
  if (JsonManager != nullptr) {
    const VelPDMDHString nodeId = JsonManager->GetNodeID(ToMap(productId), ToMap(repId));
    // "0" names no node, though it counts as a leaf of a map with
    // connections: a product without a node has no live node to ask about.
    if (NodeNumber(nodeId) != 0 && JsonManager->IsLeafNodeID(nodeId)) {
      changed = JsonManager->HasProductChangedAfterPreviousConceptPoint(nodeId);
      hr = S_OK;
    }
  }
  return hr;
}

HRESULT VelPDMBranchGeneralManager::CreateManualIteration(VelIPLMComponent_var product, VelUnicodeString repTime) {
  VelPDMBranchShapeState shape;
  return VelPDMBranchMakeManualIteration(product, repTime, shape);
}
