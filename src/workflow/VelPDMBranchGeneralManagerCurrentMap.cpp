// Selecting the current product and keeping its map in line with the map document.
#include "VelPDMBranchGeneralManager.h"

#include "VelPDMBranchMapTexts.h"
#include "VelPDMBranchMessages.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHString.h"
#include "VelPDMDHUtils.h"

#include "VelError.h"
#include "VelIAdpPLMIdentificator.h"

#include <string>
#include <utility>

namespace {

using vel_branch::ToMap;

VelPDMDHMapDocumentServices& MapDocuments() { return *VelPDMDHMapDocumentServices::GetMapDocumentServices(); }

// The map's "readonly" setting: a map that another user holds, or that the
// collaborative space does not let this user write, is shown read-only.
VelPDMDHString ReadOnlySetting(bool lockedByOther, bool writeable) {
  return VelPDMDHString(lockedByOther || !writeable ? "true" : "false");
}

}  // namespace

HRESULT VelPDMBranchGeneralManager::SetCurrentProduct(VelUnicodeString& id, VelUnicodeString& title,
                                                      VelUnicodeString& repId, VelUnicodeString& repTime,
                                                      bool& known, bool& changed, VelUnicodeString& message) {
  known = false;
  changed = false;
  if (!JsonManager) return E_FAIL;

  // Keeps every component opened during the call loaded until the call ends;
  // declared before the session product so that it goes after it.
  VelOmbLifeCycleRootsBag bag;
  VelIPLMComponent_var sessionProduct;
  // The current product as the PLM session holds it: found among the loaded
  // components, else opened into the bag.
  auto findOrOpen = [&]() -> HRESULT {
    HRESULT found = VelPDMDHUtils::GetInSessionProduct(CurrentProduct, sessionProduct);
    if (FAILED(found) || !sessionProduct) {
      sessionProduct = nullptr;
      found = GetOpenedLeafComponentFromUnopened(bag, CurrentProduct, sessionProduct);
    }
    return found;
  };

  const bool same = id == ProductId && title == ProductTitle && repId == RepId && repTime == RepTime;
  const bool inMap = JsonManager->GetNodeIDAsInt(ToMap(id), ToMap(repId)) != 0;

  HRESULT hr = S_OK;
  if (!same) {
    ProductId = id;
    ProductTitle = title;
    RepId = repId;
    RepTime = repTime;
    CurrentProduct = nullptr;
    VelIAdpPLMIdentificator* identificator = nullptr;
    hr = VelPDMDHUtils::GetComponentAndAdpID(id, CurrentProduct, identificator);
    // Only the component is kept.
    const VelIAdpPLMIdentificator_var released = VelIAdpPLMIdentificator_var::Adopt(identificator);
  }

  // Keeps the map held, or loads the document's map; says whether the
  // initial map replaces what is held.
  enum class Next { End, InitialMap };
  const auto keepOrLoad = [&]() -> Next {
    // The map held stays when the document it came from is unchanged.
    if (inMap || same) {
      known = true;
      if (CurrentProduct) {
        hr = findOrOpen();
        if (FAILED(hr)) return Next::End;
        VelUnicodeString stamp;
        if (sessionProduct && VelPDMDHUtils::DoesDesignMapExist(sessionProduct)) {
          hr = MapDocuments().GetMapDocumentModificationStamp(sessionProduct, stamp);
          if (FAILED(hr)) return Next::End;
        }
        if (!stamp.IsEmpty() && stamp == MapStamp) return Next::End;
      }
    }

    changed = true;
    VelPDMDHUtils::GetDesignMapFilePath();  // makes the scratch folder when it is missing
    if (!sessionProduct) hr = findOrOpen();

    VelUnicodeString text, newStamp;
    if (FAILED(hr)) return Next::InitialMap;
    if (sessionProduct) {
      hr = MapDocuments().ReadMapDocument(sessionProduct, text, newStamp);
      if (FAILED(hr)) return Next::InitialMap;
    }
    // No map document (or an empty one): a map that already shows the
    // product stays.
    if (text.IsEmpty()) return inMap ? Next::End : Next::InitialMap;

    bool writeable = false;
    bool lockedByOther = false;
    hr = VelPDMDHUtils::IsCurrentCollabSpaceWriteable(writeable);
    if (SUCCEEDED(hr)) hr = MapDocuments().IsMapDocumentLockedByOther(sessionProduct, lockedByOther);
    MapStamp = newStamp;
    if (FAILED(hr)) return Next::InitialMap;

    // A text that is not a whole design map is never loaded: a map parsed
    // from part of it would be stored back over the document by the next
    // save. It counts as a load that failed.
    bool loaded = false;
    try {
      VelPDMDHString mapText = ToMap(text);
      if (VelPDMDHJsonManager::IsDesignMapText(mapText)) {
        JsonManager->SetToString(std::move(mapText), ToMap(VelPDMDHUtils::GetDesignMapFilePath_WebFormat()),
                                 ReadOnlySetting(lockedByOther, writeable));
        loaded = true;
      }
    } catch (const VelError&) {
      loaded = false;
    }
    if (!loaded) {
      hr = E_FAIL;
      message = VelPDMBranchMessage("CorruptMap");
      return Next::InitialMap;
    }

    if (hr == S_OK) {
      if (JsonManager->GetNodeIDAsInt(ToMap(id), ToMap(repId)) != 0) return Next::End;
      // The document holds another product's map: it no longer belongs to
      // this product, whatever the detach answers.
      MapDocuments().DetachMapDocument(sessionProduct);
      return Next::InitialMap;
    }
    return inMap ? Next::End : Next::InitialMap;
  };

  Next next = Next::End;
  if (SUCCEEDED(hr)) next = keepOrLoad();

  if (next == Next::InitialMap) {
    const VelUnicodeString imageName = VelPDMDHUtils::GetDesignMapImageFileName(repId, repTime);
    // The image pass needs the product in the session; finding it there makes
    // a failed load a success.
    if (!sessionProduct) VelPDMDHUtils::GetInSessionProduct(CurrentProduct, sessionProduct);
    if (FAILED(hr) || !sessionProduct) hr = findOrOpen();
    JsonManager->SetToInitialString(ToMap(title), ToMap(imageName), ToMap(title), ToMap(id),
                                    ToMap(repId), ToMap(repTime),
                                    ToMap(VelPDMDHUtils::GetDesignMapFilePath_WebFormat()));
  }

  if (SUCCEEDED(hr)) {
    bool renewed = false;
    hr = UpdateAllImages(renewed);
    if (renewed) changed = true;
  }
  if (hr == E_FAIL && message.IsEmpty()) message = VelPDMBranchMessage("CannotRetrieveMap");
  return hr;
}

HRESULT VelPDMBranchGeneralManager::UpdateCurrentMap(const VelIPLMComponent_var& product, bool& changed,
                                                     bool& second) {
  changed = false;
  second = true;

  // Keeps a product opened here loaded until the call ends; declared before
  // the session product so that it goes after it.
  VelOmbLifeCycleRootsBag bag;
  VelIPLMComponent_var sessionProduct = product;
  HRESULT hr = S_OK;
  if (!product) {
    if (!CurrentProduct) {
      hr = E_FAIL;
    } else {
      hr = VelPDMDHUtils::GetInSessionProduct(CurrentProduct, sessionProduct);
      if (FAILED(hr) || !sessionProduct) {
        sessionProduct = nullptr;
        hr = GetOpenedLeafComponentFromUnopened(bag, CurrentProduct, sessionProduct);
      }
    }
  }

  // Reloads the map when the document's stamp is not the one the map held
  // came from. A failure ends the call before the image pass.
  const auto reload = [&]() -> HRESULT {
    if (!sessionProduct || !VelPDMDHUtils::DoesDesignMapExist(sessionProduct)) return S_OK;

    VelUnicodeString stamp;
    HRESULT step = MapDocuments().GetMapDocumentModificationStamp(sessionProduct, stamp);
    if (FAILED(step)) return step;
    if (stamp == MapStamp) return S_OK;

    VelUnicodeString text, newStamp;
    step = MapDocuments().ReadMapDocument(sessionProduct, text, newStamp);
    if (FAILED(step)) return step;
    // A text that is not a whole design map (damaged, another program's, or
    // gone since the look-up) never replaces the map held: the command that
    // asked stops instead of storing a map made from part of it, and MapStamp
    // keeps naming the state the map held came from, so the next call reads
    // the document again.
    VelPDMDHString mapText = ToMap(text);
    // The text's block is kept until the next reload, and the one kept
    // before goes instead: freed at once, this block (the newest, at the top
    // of the heap) would go back to the system, and the next blocks of its
    // size would be taken from it again page by page.
    static VelUnicodeString* const kept = new VelUnicodeString();
    std::swap(*kept, text);
    if (!VelPDMDHJsonManager::IsDesignMapText(mapText)) return E_FAIL;

    bool writeable = false;
    bool lockedByOther = false;
    step = VelPDMDHUtils::IsCurrentCollabSpaceWriteable(writeable);
    if (SUCCEEDED(step)) step = MapDocuments().IsMapDocumentLockedByOther(sessionProduct, lockedByOther);
    MapStamp = newStamp;
    if (FAILED(step)) return step;
    if (JsonManager) {
      JsonManager->SetToString(std::move(mapText), ToMap(VelPDMDHUtils::GetDesignMapFilePath_WebFormat()),
                               ReadOnlySetting(lockedByOther, writeable));
      changed = true;
    }
    return S_OK;
  };

  if (SUCCEEDED(hr)) hr = reload();
  if (SUCCEEDED(hr)) {
    bool renewed = false;
    hr = UpdateAllImages(renewed);
    if (renewed) changed = true;
  }
  return hr;
}

HRESULT VelPDMBranchGeneralManager::UpdateCurrentMap(bool& changed, bool& second) {
  return UpdateCurrentMap(VelIPLMComponent_var(), changed, second);
}
