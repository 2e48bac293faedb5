// Design branches: duplicates of the product from its current state or an
// earlier design point.
//
// A branch either starts from the product's current state (a design point is
// made first when the product changed since its previous one, and the branch
// hangs below that design point) or from an earlier design point (the 3D shape
// is restored to that design point's iteration for the duplication and put
// back afterwards). The duplicate becomes a new node of the map, which is then
// stored.
//
// A command that fails leaves the map held as it found it: the design point or
// branch node it added is taken back unless the map was stored, so that no
// later command stores a change the user was told had failed. Nothing is
// recorded for a duplicate whose identity could not be read in full.
#include "VelPDMBranchGeneralManager.h"

#include "VelPDMBranchIterationServices.h"
#include "VelPDMBranchManualIteration.h"
#include "VelPDMBranchMapTexts.h"
#include "VelPDMBranchMessages.h"
#include "VelPDMBranchProductLookup.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHString.h"
#include "VelPDMDHUtils.h"

#include "VelCallbackManager.h"
#include "VelFile.h"
#include "VelFilePath.h"
#include "VelPLMAttrModifNotif.h"
#include "VelPLMGenericServices.h"
#include "VelPLMMngtDuplicateServices.h"

#include <optional>
#include <string>

namespace {

using vel_branch::FromMap;
using vel_branch::ToMap;

// The branch name that the duplication service gets when the caller gives
// none.
const char* const kDefaultBranchName = "ConceptBranch_";


// Copies the picture sourceName of the scratch folder to targetName there.
// The names come from identifiers of the PLM database: a name that is not one
// plain file name of that folder is refused and nothing is copied, so that no
// file outside the scratch folder is ever written. A missing picture is drawn
// again by the next image pass, so the outcome is not reported.
void CopyNodePicture(const VelUnicodeString& sourceName, const VelUnicodeString& targetName) {
  if (!VelPDMDHIsPlainFileName(sourceName) || !VelPDMDHIsPlainFileName(targetName)) return;
  const VelFilePath folder(VelPDMDHUtils::GetDesignMapFilePath());
  const std::wstring source = (folder + sourceName).ToUnicodeString().ConvertToWChar();
  const std::wstring target = (folder + targetName).ToUnicodeString().ConvertToWChar();
  VelFCopy(source.c_str(), target.c_str(), 0);
}

// The component of a design-history identifier in the database. A look-up
// that finds nothing is E_FAIL.
HRESULT FindInDatabase(VelUnicodeString id, VelIPLMComponent_var& component) {
  VelIAdpPLMIdentificator* identificator = nullptr;
  HRESULT hr = VelPDMDHUtils::GetComponentAndAdpID(id, component, identificator);
  VelIAdpPLMIdentificator_var::Adopt(identificator);
  if (SUCCEEDED(hr) && component.Get() == nullptr) hr = E_FAIL;
  return hr;
}

// Tells the session that the representation changed under it: the refresh
// command reloads it, and the listeners of attribute changes hear of it.
void AnnounceRepresentationChange(const VelIPLMComponent_var& representation) {
  VelListValVelBaseUnknown_var toRefresh;
  toRefresh.Append(VelBaseUnknown_var(representation));
  VelPDMDHUtils::RefreshPLMComponent(toRefresh);

  VelListPtrVelIPLMComponent changed;
  changed.Append(representation.Get());
  const VelPLMAttrModifNotif_var notification = VelNewCounted<VelPLMAttrModifNotif>(changed);
  VelPLMAttrModifEventManager* managerPointer = nullptr;
  VelPLMGenericServices::GetAttrModifEventManager(managerPointer);
  const VelPLMAttrModifEventManager_var manager = VelPLMAttrModifEventManager_var::Adopt(managerPointer);
  if (manager.Get() != nullptr) {
    VelCallbackManager::DispatchCallbacks(manager->GetCallbackManager(), notification.Get(), manager.Get());
  }
}

}  // namespace

HRESULT VelPDMBranchGeneralManager::CreateDesignBranch(VelUnicodeString& productId, bool proceed,
                                                       VelUnicodeString& fallbackTitle, VelUnicodeString& repId,
                                                       VelUnicodeString& description, VelUnicodeString branchName,
                                                       bool& branched, bool& mapChanged, bool& second,
                                                       bool& previousPoint, VelUnicodeString& errorText) {
  if (!JsonManager) return E_FAIL;
  const unsigned int live = JsonManager->GetNodeIDAsInt(ToMap(productId), ToMap(repId));
  if (live == 0) return E_FAIL;
  VelUnicodeString nodeId;
  nodeId.BuildFromNum(live, "%u");
  VelPDMDHString storedProduct, storedRep, storedTime, vault;
  const HRESULT hr = JsonManager->GetNodeProperties(ToMap(nodeId), storedProduct, storedRep, storedTime, vault);
  if (FAILED(hr)) return hr;
  VelUnicodeString repTime = FromMap(storedTime);
  return CreateDesignBranch(nodeId, productId, proceed, fallbackTitle, repId, repTime, true, description,
                            branchName, branched, mapChanged, second, previousPoint, errorText);
}

HRESULT VelPDMBranchGeneralManager::CreateDesignBranch(VelUnicodeString& nodeId, bool proceed, bool currentState,
                                                       VelUnicodeString& fallbackTitle,
                                                       VelUnicodeString& description, VelUnicodeString branchName,
                                                       bool& branched, bool& mapChanged, bool& second,
                                                       bool& previousPoint, VelUnicodeString& errorText) {
  if (!JsonManager) return E_FAIL;
  VelPDMDHString storedProduct, storedRep, storedTime, vault;
  const HRESULT hr = JsonManager->GetNodeProperties(ToMap(nodeId), storedProduct, storedRep, storedTime, vault);
  if (FAILED(hr)) return hr;
  VelUnicodeString productId = FromMap(storedProduct);
  VelUnicodeString repId = FromMap(storedRep);
  VelUnicodeString repTime = FromMap(storedTime);
  return CreateDesignBranch(nodeId, productId, proceed, fallbackTitle, repId, repTime, currentState, description,
                            branchName, branched, mapChanged, second, previousPoint, errorText);
}

HRESULT VelPDMBranchGeneralManager::CreateDesignBranch(VelUnicodeString& nodeId, VelUnicodeString& productId,
                                                       bool proceed, VelUnicodeString& fallbackTitle,
                                                       VelUnicodeString& repId, VelUnicodeString& repTime,
                                                       bool currentState, VelUnicodeString& description,
                                                       VelUnicodeString branchName, bool& branched,
                                                       bool& mapChanged, bool& second, bool& previousPoint,
                                                       VelUnicodeString& errorText) {
  branched = false;
  previousPoint = false;
  if (!JsonManager) return E_FAIL;
  mapChanged = false;
  second = false;
  if (branchName.IsEmpty()) branchName = VelUnicodeString(kDefaultBranchName);
  // The duplicate is named after the branch, and its picture after the
  // duplicate: a name with a folder part or a drive would put that picture
  // outside the scratch folder, and leave the map with a node whose picture
  // can never be drawn. Refused before anything is made.
  if (!VelPDMDHIsPlainFileName(branchName)) {
    errorText = VelPDMBranchMessage("CannotSaveProductMap");
    return E_INVALIDARG;
  }

  // Keeps what the command opens loaded until it ends.
  VelOmbLifeCycleRootsBag bag;
  const VelIPLMComponent_var product = VelPDMBranchLookUpProduct(productId, repId, bag);
  if (product.Get() == nullptr) return E_FAIL;
  // Found in the PLM session, not opened for the command.
  const bool inSession = !bag.Holds(product.Get());

  HRESULT hr = UpdateCurrentMap(product, mapChanged, second);
  if (FAILED(hr)) return hr;
  if (mapChanged && !proceed) return hr;

  const VelPDMDHString sourceNode = ToMap(nodeId);
  const VelPDMDHString product8 = ToMap(productId);
  const VelPDMDHString rep8 = ToMap(repId);
  // The representation time of the source node, read again from a map that
  // was just reloaded.
  VelPDMDHString sourceTime = ToMap(repTime);
  HRESULT notFound = S_OK;
  // The map as the command found it, put back when the command fails after
  // changing it.
  std::optional<vel_branch::MapSnapshot> before;
  bool touched = false;
  bool nodeAdded = false;
  // The shape as a design point made by the command found it, put back when
  // the command fails after that.
  VelPDMBranchShapeState shapeBefore;

  // Each step below ends at the single exit after the loop.
  do {
    if (mapChanged) {
      VelPDMDHString p, r, v;
      hr = JsonManager->GetNodeProperties(sourceNode, p, r, sourceTime, v);
      if (FAILED(hr)) break;
    }

    // The live node, and the source's place in its history.
    const unsigned int live = JsonManager->GetNodeIDAsInt(product8, rep8);
    const VelPDMDHString liveId(live);
    // The state the live node shows: the current one, which a branch from
    // the current state duplicates and a design point made for it freezes.
    VelPDMDHString liveTime;
    {
      VelPDMDHString p, r, v;
      hr = JsonManager->GetNodeProperties(liveId, p, r, liveTime, v);
    }
    bool fromCurrent = currentState;
    bool found = false;
    if (live != 0 && !currentState) {
      VelPDMDHString at = liveId;
      // A map whose connections run in a circle must not hold the command
      // forever: no history is longer than the map has nodes.
      const unsigned int longest = JsonManager->GetNumNodes();
      for (unsigned int step = 1; step <= longest; ++step) {
        at = JsonManager->GetNodeParentID(at);
        VelPDMDHString p, r, t, v;
        if (FAILED(JsonManager->GetNodeProperties(at, p, r, t, v))) break;
        if (t == sourceTime) {
          found = true;
          if (step == 1) {
            // The live node's direct parent, when the representation has not
            // moved since, is the current state.
            VelUnicodeString currentRepId, currentStamp, currentTitle;
            hr = VelPDMDHUtils::GetDesignMapProductRepRefIDParams(product, currentRepId, currentStamp,
                                                                 currentTitle);
            if (SUCCEEDED(hr) && ToMap(currentStamp) == sourceTime) fromCurrent = true;
          }
          break;
        }
        if (at.ConvertToUnsignedInt() == 0) break;
      }
    }
    if (live == 0 || (!currentState && !found)) {
      notFound = E_FAIL;
      break;
    }
    if (FAILED(hr)) break;

    before.emplace(*JsonManager);
    VelUnicodeString duplicateTitle, duplicateId, duplicateRepId, duplicateRepTime;

    if (fromCurrent) {
      // From the current state: below a new design point of the live node,
      // or below the previous one when nothing changed since.
      VelPDMDHString parent = JsonManager->GetNodeID(product8, rep8);
      if (JsonManager->GetNodeIDAsInt(product8, rep8) > 1 &&
          !JsonManager->HasProductChangedAfterPreviousConceptPoint(parent)) {
        previousPoint = true;
        parent = JsonManager->GetNodeParentID(parent);
      }
      if (!previousPoint) {
        // A design point records an iteration that exists: without one, or
        // without the stamp that tells later changes apart, nothing is
        // recorded.
        hr = VelPDMBranchMakeManualIteration(product, FromMap(liveTime), shapeBefore);
        if (FAILED(hr)) break;
        VelUnicodeString savedRepId, savedStamp, savedTitle;
        hr = VelPDMDHUtils::GetDesignMapProductRepRefIDParams(product, savedRepId, savedStamp, savedTitle);
        if (FAILED(hr)) break;
        if (savedStamp.IsEmpty()) {
          hr = E_FAIL;
          break;
        }
        VelUnicodeString title = fallbackTitle;
        const unsigned int nodes = JsonManager->GetNumNodes();
        const unsigned int products = JsonManager->GetNumProducts();
        if (products > 0 && nodes > 0) {
          VelUnicodeString number;
          number.BuildFromNum(nodes - products + 1, "%u");
          title = VelPDMBranchMessage("ConceptPoint.TitleTextPrefix") + VelUnicodeString(" ") + number;
        }
        touched = true;
        hr = JsonManager->AddDesignPoint(parent, ToMap(title), ToMap(description), ToMap(UserName),
                                         ToMap(GetCurrentTimeString()), liveTime, ToMap(savedStamp));
        if (FAILED(hr)) break;
        // The live node counted as changed a moment ago; a design point that
        // the map declines would leave the branch hanging below the live
        // node itself.
        if (hr != S_OK) {
          hr = E_FAIL;
          break;
        }
      }
      // The duplicate is of the product itself, as its live node shows it:
      // the node the branch hangs below may be of the product it was
      // branched from.
      hr = DuplicateForDesignBranch(FromMap(JsonManager->GetNodeID(product8, rep8)), branchName, duplicateTitle,
                                    duplicateId, duplicateRepId, duplicateRepTime);
      if (FAILED(hr)) break;
      const VelUnicodeString picture = VelPDMDHUtils::GetDesignMapImageFileName(duplicateRepId, duplicateRepTime);
      CopyNodePicture(VelPDMDHUtils::GetDesignMapImageFileName(repId, FromMap(liveTime)), picture);
      touched = true;
      hr = JsonManager->AddBranch(parent, ToMap(duplicateTitle), ToMap(picture), ToMap(description),
                                  ToMap(duplicateRepTime), ToMap(duplicateId), ToMap(duplicateRepId),
                                  ToMap(UserName), ToMap(GetCurrentTimeString()));
      nodeAdded = SUCCEEDED(hr);
      break;
    }

    // From an earlier design point: the 3D shape goes back to that design
    // point's iteration for the duplication, and to the state it has now
    // on every way out after that.
    if (!IterationServices) {
      hr = E_FAIL;
      break;
    }
    VelIPLMComponent_var representation;
    hr = VelPDMDHUtils::GetProduct3DShapeRepReference(product, representation);
    if (FAILED(hr)) break;
    if (representation.Get() == nullptr) {
      hr = E_FAIL;
      break;
    }
    VelIAdpPLMIdentificator* identificatorPointer = nullptr;
    hr = representation->GetAdpIdentificator(identificatorPointer);
    const VelIAdpPLMIdentificator_var identificator = VelIAdpPLMIdentificator_var::Adopt(identificatorPointer);
    if (FAILED(hr)) break;
    // Without an identificator the shape cannot be restored, and the
    // duplicate would be of the current state instead.
    if (identificator.Get() == nullptr) {
      hr = E_FAIL;
      break;
    }
    VelUnicodeString shapeId, currentStamp, shapeTitle;
    hr = VelPDMDHUtils::GetDesignMapIDParams(representation, shapeId, currentStamp, shapeTitle);
    if (FAILED(hr)) break;
    if (currentStamp.IsEmpty()) {
      hr = E_FAIL;
      break;
    }

    bool restored = false;
    hr = IterationServices->SetRepresentation(identificator.Get());
    if (SUCCEEDED(hr)) hr = IterationServices->RestoreIteration(FromMap(sourceTime));
    restored = SUCCEEDED(hr);
    if (SUCCEEDED(hr)) hr = IterationServices->SetRepresentation(nullptr);
    if (SUCCEEDED(hr)) hr = IterationServices->SetRepresentation(identificator.Get());
    if (SUCCEEDED(hr)) {
      hr = DuplicateForDesignBranch(nodeId, branchName, duplicateTitle, duplicateId, duplicateRepId,
                                    duplicateRepTime);
    }
    if (restored) {
      // The user's product must not stay on the earlier state: the restore
      // back selects the representation afresh (a failed step before may
      // have left none selected) and is tried a second time before the
      // command gives up.
      HRESULT back = E_FAIL;
      for (int attempt = 0; attempt < 2 && FAILED(back); ++attempt) {
        back = IterationServices->SetRepresentation(identificator.Get());
        if (SUCCEEDED(back)) back = IterationServices->RestoreIteration(currentStamp);
      }
      if (SUCCEEDED(hr)) hr = back;
    }
    if (FAILED(hr)) break;

    const VelUnicodeString picture = VelPDMDHUtils::GetDesignMapImageFileName(duplicateRepId, duplicateRepTime);
    CopyNodePicture(VelPDMDHUtils::GetDesignMapImageFileName(repId, FromMap(sourceTime)), picture);
    touched = true;
    hr = JsonManager->AddBranch(sourceNode, ToMap(duplicateTitle), ToMap(picture), ToMap(description),
                                ToMap(duplicateRepTime), ToMap(duplicateId), ToMap(duplicateRepId),
                                ToMap(UserName), ToMap(GetCurrentTimeString()));
    if (FAILED(hr)) break;
    nodeAdded = true;

    // The live node keeps telling whether it changed since its previous
    // design point. The restore back gives the shape its former stamp; were
    // it given a new one, an unchanged live node follows it.
    VelUnicodeString backRepId, backStamp, backTitle;
    hr = VelPDMDHUtils::GetDesignMapProductRepRefIDParams(product, backRepId, backStamp, backTitle);
    if (FAILED(hr)) break;
    if (backStamp != currentStamp) {
      const VelPDMDHString liveNode = JsonManager->GetNodeID(product8, rep8);
      VelPDMDHString saved;
      if (SUCCEEDED(JsonManager->GetSaveTimeStampAfterPreviousConceptPoint(liveNode, saved)) &&
          saved == ToMap(currentStamp)) {
        JsonManager->SetSaveTimeStampAfterPreviousConceptPoint(liveNode, ToMap(backStamp));
      }
    }

    if (inSession) AnnounceRepresentationChange(representation);
  } while (false);

  bool stored = false;
  if (SUCCEEDED(hr) && notFound == S_OK) {
    VelUnicodeString saved;
    hr = VelPDMDHMapDocumentServices::GetMapDocumentServices()->SaveMapDocument(
        product, vel_branch::HostMapText(*JsonManager), saved);
    stored = hr == S_OK;
    if (stored) {
      MapStamp = saved;
      // The save gave the stamp of what it stored; a second reading only
      // confirms it, and its failure does not undo a stored map.
      VelUnicodeString confirmed;
      if (SUCCEEDED(VelPDMDHMapDocumentServices::GetMapDocumentServices()->GetMapDocumentModificationStamp(
              product, confirmed)) &&
          !confirmed.IsEmpty()) {
        MapStamp = confirmed;
      }
    } else if (SUCCEEDED(hr)) {
      hr = E_FAIL;
    }
  }
  if (FAILED(hr)) errorText = VelPDMBranchMessage("CannotSaveProductMap");
  // Nothing recorded: a design point's save of the shape is undone too.
  if (!stored) VelPDMBranchRestoreShape(shapeBefore);
  if (!stored && touched) {
    // Not stored: the map held goes back to what it was, so that the next
    // command neither shows nor stores a change that did not happen.
    if (before) before->Restore();
    nodeAdded = false;
  }
  branched = stored && nodeAdded;
  return FAILED(notFound) ? notFound : hr;
}

HRESULT VelPDMBranchGeneralManager::DuplicateForDesignBranch(VelUnicodeString nodeId, VelUnicodeString branchName,
                                                             VelUnicodeString& title, VelUnicodeString& productId,
                                                             VelUnicodeString& repId, VelUnicodeString& repTime) {
  if (!JsonManager) return E_FAIL;
  VelPDMDHString storedProduct, storedRep, storedTime, vault;
  HRESULT hr = JsonManager->GetNodeProperties(ToMap(nodeId), storedProduct, storedRep, storedTime, vault);
  if (FAILED(hr)) return hr;

  VelIPLMComponent_var product, representation;
  hr = FindInDatabase(FromMap(storedProduct), product);
  if (FAILED(hr)) return hr;
  hr = FindInDatabase(FromMap(storedRep), representation);
  if (FAILED(hr)) return hr;

  VelListPtrVelIPLMComponent objects;
  objects.Append(product.Get());
  objects.Append(representation.Get());
  // The product's other representations go along when the session holds
  // it; without them the duplicate still has its 3D shape.
  VelListValVelIPLMComponent_var others;
  VelIPLMComponent_var shown;
  if (SUCCEEDED(VelPDMDHUtils::GetInSessionProduct(product, shown)) && shown.Get() != nullptr) {
    VelListValVelIPLMComponent_var listed;
    if (SUCCEEDED(VelPDMDHUtils::GetProductNon3DShapeAggregatedRepReferences(shown, listed))) others = listed;
  }
  for (const VelIPLMComponent_var& other : others) objects.Append(other.Get());

  if (branchName.IsEmpty()) branchName = VelUnicodeString(kDefaultBranchName);
  VelListPtrVelIPLMComponent made;
  hr = VelPLMMngtDuplicateServices::RunDuplicateOperation(objects, branchName, made, 0);
  VelListValVelIPLMComponent_var duplicates;
  for (VelIPLMComponent* duplicate : made) duplicates.Append(VelIPLMComponent_var::Adopt(duplicate));
  made.RemoveAll();
  if (FAILED(hr)) return hr;
  // One copy of each object listed, the product first.
  if (duplicates.Size() != objects.Size() || duplicates[1].Get() == nullptr) return E_FAIL;

  VelIAdpPLMIdentificator* identificatorPointer = nullptr;
  hr = duplicates[1]->GetAdpIdentificator(identificatorPointer);
  const VelIAdpPLMIdentificator_var identificator = VelIAdpPLMIdentificator_var::Adopt(identificatorPointer);
  if (FAILED(hr)) return hr;
  if (identificator.Get() == nullptr) return E_FAIL;
  VelOmbLifeCycleRootsBag duplicateBag;
  VelIPLMComponent* openedPointer = nullptr;
  hr = VelPDMDHUtils::GetOpenComponent(duplicateBag, identificator.Get(), &openedPointer);
  const VelIPLMComponent_var opened = VelIPLMComponent_var::Adopt(openedPointer);
  if (FAILED(hr) || opened.Get() == nullptr) return E_FAIL;

  VelUnicodeString newProductId, productStamp, newTitle, newRepId, newRepTime, repTitle;
  hr = VelPDMDHUtils::GetDesignMapIDParams(opened, newProductId, productStamp, newTitle);
  if (FAILED(hr)) return hr;
  hr = VelPDMDHUtils::GetDesignMapProductRepRefIDParams(opened, newRepId, newRepTime, repTitle);
  if (FAILED(hr)) return hr;
  // A node is found again by these identifiers and its picture by the
  // representation's: a duplicate without them is not recorded.
  if (newProductId.IsEmpty() || newRepId.IsEmpty() || newRepTime.IsEmpty()) return E_FAIL;

  title = newTitle;
  productId = newProductId;
  repId = newRepId;
  repTime = newRepTime;
  return hr;
}
