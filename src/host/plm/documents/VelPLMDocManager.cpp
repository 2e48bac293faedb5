/*
 * Creates documents from local files, changes their attributes and saves them, each inside one
 * Atomically call on the session's store. Arguments are checked before that call, so a refused one
 * costs no transaction. Changing and saving accept only the session's own live document objects,
 * and the store's failures are narrowed to the few codes that callers can tell apart.
 */
#include "VelPLMDocManager.h"

#include "VelCkePLMDefinitions.h"
#include "VelPLMDocument.h"
#include "VelPLMFaults.h"
#include "VelPLMLocalFiles.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <set>
#include <string>

namespace {

// Attributes that a document computes: a stored value of the same name
// would never be read back.
bool IsComputed(const std::string& name) {
  return name == "V_IsCheckedOut" || name == "V_CheckedOutUser" ||
         name == VelCkePLMDefinitions::Attribute_ModificationStamp ||
         name == VelCkePLMDefinitions::Attribute_C_created || name == VelCkePLMDefinitions::Attribute_modified ||
         name == VelCkePLMDefinitions::Attribute_C_modified;
}

// Null for an empty handle and for another implementation of the interface alike, so callers need
// a single test.
VelPLMDocument* LiveDocument(const VelIPLMDmtDocument_var& document) {
  return dynamic_cast<VelPLMDocument*>(document.Get());
}

// Passes on the codes a caller can act on; any other failure becomes E_FAIL.
HRESULT Reported(HRESULT hr) {
  if (SUCCEEDED(hr) || hr == VEL_E_PLM_RESERVED_BY_OTHER || hr == VEL_E_PLM_NOT_HOLDER || hr == E_INVALIDARG) {
    return hr;
  }
  return E_FAIL;
}

}  // namespace

HRESULT VelPLMDocManager::CreatePLMDmtDocumentFromFile(const VelListValVelUnicodeString& names,
                                                       const VelListValVelUnicodeString& values,
                                                       VelIPLMDmtDocument*& document, const VelUnicodeString& type,
                                                       const VelUnicodeString& path, const VelUnicodeString&,
                                                       VelBaseUnknown* environment, int flag,
                                                       VelBaseUnknown* instance) {
  VEL_PLM_FAULT_POINT(CreatePLMDmtDocumentFromFile);
  if (type.ToUTF8() != kVelPLMDocumentType || names.Size() != values.Size() || environment || instance ||
      flag != 0) {
    return E_INVALIDARG;
  }
  VelPLMAttributes attributes;
  std::set<std::string> seen;
  // These lists count from 1. For the names "A", "B", "A" the third insert reports a duplicate,
  // and the call ends before the file is read.
  for (int i = 1; i <= names.Size(); ++i) {
    const std::string name = names[i].ToUTF8();
    if (name.empty() || IsComputed(name) || !seen.insert(name).second) return E_INVALIDARG;
    attributes.emplace_back(name, values[i].ToUTF8());
  }
  const std::string fileName = VelPLMBaseName(path.ToUTF8());
  if (fileName.empty()) return E_INVALIDARG;
  std::string bytes;
  // The whole file is in memory before the transaction starts, so a slow or failing read never
  // holds one open.
  if (FAILED(VelPLMReadLocalFile(path, bytes))) return E_FAIL;

  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  VelIPLMComponent_var component;
  // The new document and its live object come together or not at all.
  const HRESULT hr = store->Atomically([&]() -> HRESULT {
    std::string id;
    HRESULT step = store->CreateDocument(attributes, fileName, bytes, id);
    if (SUCCEEDED(step)) step = VelPLMSession::Get().Bind(id, component);
    return step;
  });
  if (FAILED(hr)) return Reported(hr);
  // Asks the component for its document interface. The output is set only once that worked, and
  // Detach passes the reference of created on to the caller instead of releasing it.
  VelIPLMDmtDocument_var created(component);
  if (!created.Get()) return E_FAIL;
  document = created.Detach();
  return S_OK;
}

HRESULT VelPLMDocManager::ModifyAttributes(const VelIPLMDmtDocument_var& document,
                                           const VelListValVelUnicodeString& names,
                                           const VelListValVelUnicodeString& values) {
  VEL_PLM_FAULT_POINT(ModifyAttributes);
  VelPLMDocument* live = LiveDocument(document);
  if (!live || names.Size() != values.Size()) return E_INVALIDARG;
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  return Reported(store->Atomically([&]() -> HRESULT {
    // Written in list order up to the first failure: if the second of three names is refused, the
    // first is undone and the third never tried. Unlike at creation, a repeated name is not
    // refused but written again.
    for (int i = 1; i <= names.Size(); ++i) {
      const HRESULT step = live->WriteAttribute(names[i].ToUTF8(), values[i].ToUTF8());
      if (FAILED(step)) return step;
    }
    return S_OK;
  }));
}

HRESULT VelPLMDocManager::SaveDocument(const VelIPLMDmtDocument_var& document) {
  VEL_PLM_FAULT_POINT(SaveDocument);
  VelPLMDocument* live = LiveDocument(document);
  if (!live) return E_INVALIDARG;
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  const std::string user = VelPLMSession::Get().CurrentUser();
  const HRESULT hr = store->Atomically([&]() -> HRESULT {
    // The holder is read in the same transaction that releases and stamps, so the decision rests
    // on the state being changed. For the user "ann": an empty holder means only a new stamp,
    // "ann" means release and then stamp, and "bob" ends the call with nothing changed.
    std::string holder;
    HRESULT step = store->GetReservation(live->Id(), holder);
    if (FAILED(step)) return step;
    if (!holder.empty() && holder != user) return VEL_E_PLM_RESERVED_BY_OTHER;
    if (!holder.empty()) step = store->Release(live->Id(), user);
    // Saving with no attribute to change still gives the new stamp that
    // tells every reader the document was saved.
    std::string stamp;
    if (SUCCEEDED(step)) step = store->SetAttributes(live->Id(), {}, stamp);
    return step;
  });
  // Narrower than Reported: a not-holder failure from Release also comes out as E_FAIL here.
  if (FAILED(hr)) return hr == VEL_E_PLM_RESERVED_BY_OTHER ? hr : E_FAIL;
  // Comes only after the transaction succeeded; clearing the mark earlier would lose it for a save
  // that was rolled back.
  VelPLMSession::Get().ClearDirty(live->Id());
  return S_OK;
}
