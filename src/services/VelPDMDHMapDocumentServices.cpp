// The map document of a product in the PLM database: found among the
// product's documents, read, created, reserved, written back, and attached
// to or detached from products.
//
// How the document operations meet the host (the implementer's choice): the
// listing, attach and detach are those of VelIPLMDocumentedReference; the
// attribute read, file name, copy, reserve and put-back are those of
// VelIPLMDmtDocument (GetAttributeValues, GetFileName, CopyFileTo,
// ReserveAndCopyFileTo, PutBackFileFrom). The flags passed are fixed
// (copy true; reserve true, false, false; put back false); what they mean
// beyond that is the host's. The text of the catalog message
// "ConceptMapFileDescription" is the catalog's.
#include "VelPDMDHMapDocumentServices.h"

#include "VelCkeObjectAttrReadServices.h"
#include "VelCkePLMNavPublicServices.h"
#include "VelFile.h"
#include "VelICkeObject.h"
#include "VelIPLMDocumentedReference.h"
#include "VelIType.h"
#include "VelLists.h"
#include "VelMsgCatalog.h"
#include "VelPDMDHUtils.h"
#include "VelPDMFileReadWriteServices.h"
#include "VelPLMDocManager.h"
#include "VelPLMLists.h"
#include "VelString.h"

namespace {

// Constant host strings of the library, made on first use and kept for the
// life of the process.
const VelUnicodeString& MapFilePrefix() {
  static const VelUnicodeString prefix("ConceptMap_");
  return prefix;
}

const VelString& CatalogName() {
  static const VelString name("VelPLMNexavo");
  return name;
}

const VelUnicodeString& IsCheckedOut() {
  static const VelUnicodeString name("V_IsCheckedOut");
  return name;
}

const VelUnicodeString& Reserved() {
  static const VelUnicodeString value("TRUE");
  return value;
}

const VelUnicodeString& Free() {
  static const VelUnicodeString value("FALSE");
  return value;
}

// The local path of a file of the design map folder: folder, a backslash,
// name (the host takes the backslash as a separator).
VelUnicodeString LocalPath(const VelUnicodeString& folder, const VelUnicodeString& name) {
  return folder + VelUnicodeString("\\") + name;
}

// Creates an empty file at path (open for writing, close).
HRESULT CreateEmptyFile(const VelUnicodeString& path) {
  VelFile file = nullptr;
  HRESULT hr = VelFOpen(path, "wb", &file);
  if (FAILED(hr)) return hr;
  return VelFClose(file);
}

}  // namespace

bool VelPDMDHIsPlainFileName(const VelUnicodeString& name) {
  if (name.IsEmpty()) return false;
  if (name == VelUnicodeString(".") || name == VelUnicodeString("..")) return false;
  for (char32_t c : name.Characters()) {
    if (c == U'/' || c == U'\\' || c == U':') return false;
  }
  return true;
}

VelPDMDHMapDocumentServices::VelPDMDHMapDocumentServices() {
  MapFolderPath = VelPDMDHUtils::GetDesignMapFilePath();
}

VelPDMDHMapDocumentServices::~VelPDMDHMapDocumentServices() {}

VelPDMDHMapDocumentServices* VelPDMDHMapDocumentServices::GetMapDocumentServices() {
  // Made once and never deleted: callers may hold the pointer for the life
  // of the process.
  static VelPDMDHMapDocumentServices* const instance = new VelPDMDHMapDocumentServices();
  return instance;
}

HRESULT VelPDMDHMapDocumentServices::FindMapDocument(const VelIPLMComponent_var& product,
                                                     VelIPLMDmtDocument_var& document) {
  if (product.Get() == nullptr) return E_FAIL;
  const VelIPLMDocumentedReference_var reference(product->GetUnderlyingObject(0));
  if (reference.Get() == nullptr) return E_FAIL;

  VelListPtrVelIPLMComponent listed;
  HRESULT hr = reference->ListDocuments(listed);
  // Each entry carries one reference for this call: held from here on.
  VelListValVelIPLMComponent_var documents;
  for (VelIPLMComponent* entry : listed) documents.Append(VelIPLMComponent_var::Adopt(entry));
  // A failed listing hands nothing out.
  if (FAILED(hr)) return E_FAIL;
  // A product without any document has no map document, the same answer as
  // a product whose documents all have other names: the contract that
  // CheckOutMapDocument, IsMapDocumentLockedByOther, AttachMapDocument
  // and DetachMapDocument succeed without doing anything for a product
  // without a map document (so that the first save of a new product's map
  // can go through a check-out). The listing's own failure stays a failure.
  for (int i = 1; i <= documents.Size(); ++i) {
    const VelIPLMDmtDocument_var candidate(documents[i]);
    if (candidate.Get() == nullptr) continue;
    VelUnicodeString fileName;
    hr = candidate->GetFileName(fileName);
    if (SUCCEEDED(hr) && fileName.SearchSubString(MapFilePrefix(), 0, 1) >= 0) {
      document = candidate;
      if (document.Get() == nullptr) hr = E_FAIL;
      break;
    }
  }
  return hr;
}

bool VelPDMDHMapDocumentServices::HasMapDocument(const VelIPLMComponent_var& product) {
  VelIPLMDmtDocument_var document;
  const HRESULT hr = FindMapDocument(product, document);
  return SUCCEEDED(hr) && document.Get() != nullptr;
}

HRESULT VelPDMDHMapDocumentServices::ReadMapDocument(const VelIPLMComponent_var& product, VelUnicodeString& text,
                                                     VelUnicodeString& stamp) {
  if (product.Get() == nullptr) return S_OK;
  VelIPLMDmtDocument_var document;
  FindMapDocument(product, document);
  if (document.Get() == nullptr) {
    text = VelUnicodeString();
    stamp = VelUnicodeString();
    return S_FALSE;
  }
  GetModificationStamp(document, stamp);

  LocalMapFilePath = VelUnicodeString();
  VelUnicodeString fileName;
  if (FAILED(document->GetFileName(fileName))) return E_FAIL;
  // A stored name with a folder part, a drive or ".." would lead the copy
  // out of the design map folder: refused before any file is touched.
  if (!VelPDMDHIsPlainFileName(fileName)) return E_FAIL;
  const VelUnicodeString path = LocalPath(MapFolderPath, fileName);
  if (FAILED(document->CopyFileTo(path, true))) return E_FAIL;
  LocalMapFilePath = path;
  return VelPDMFileReadWriteServices::ReadFile(LocalMapFilePath, text);
}

HRESULT VelPDMDHMapDocumentServices::CreateMapDocument(const VelIPLMComponent_var& product, VelUnicodeString text,
                                                       VelIPLMDmtDocument_var& document, VelUnicodeString& stamp) {
  const VelUnicodeString base = MapFilePrefix() + VelPDMDHUtils::GetUniqueName(VelUnicodeString());
  const VelUnicodeString path = LocalPath(MapFolderPath, base + VelUnicodeString(".txt"));

  HRESULT hr = S_OK;
  if (text.IsEmpty()) {
    // An empty map still makes its document, from an empty file. A file that
    // cannot be made stops here, before any PLM call, as a failed write does
    // (the creation would fail on the missing file anyway).
    hr = CreateEmptyFile(path);
  } else {
    hr = VelPDMFileReadWriteServices::WriteToFile(text, path);
  }
  if (FAILED(hr)) return hr;

  const VelUnicodeString description =
      VelMsgCatalog::BuildMessage(CatalogName(), VelString("ConceptMapFileDescription"), nullptr, 0,
                                  VelUnicodeString());
  VelIPLMDmtDocument* created = nullptr;
  hr = VelPDMDHUtils::CreateAndSaveDocumentFromFiles(path, base, base, VelUnicodeString("txt"), description, &created);
  const VelIPLMDmtDocument_var made = VelIPLMDmtDocument_var::Adopt(created);
  if (FAILED(hr) || made.Get() == nullptr) return hr;

  const VelIPLMComponent_var component(made);
  if (component.Get() != nullptr) {
    hr = VelPDMDHUtils::AttachDocumentToProduct(product, component.Get(), true);
  } else {
    hr = E_FAIL;
  }
  if (SUCCEEDED(hr)) hr = GetModificationStamp(made, stamp);
  document = made;

  _VelDeleteFile(path);
  LocalMapFilePath = path;
  return hr;
}

HRESULT VelPDMDHMapDocumentServices::ReserveAndFetch(const VelIPLMDmtDocument_var& document) {
  LocalMapFilePath = VelUnicodeString();
  VelUnicodeString fileName;
  if (FAILED(document->GetFileName(fileName))) return E_FAIL;
  // Checked before the reservation: a refused name leaves the document
  // free and no file written.
  if (!VelPDMDHIsPlainFileName(fileName)) return E_FAIL;
  const VelUnicodeString path = LocalPath(MapFolderPath, fileName);
  if (FAILED(document->ReserveAndCopyFileTo(path, true, false, false))) return E_FAIL;
  LocalMapFilePath = path;
  return S_OK;
}

HRESULT VelPDMDHMapDocumentServices::CheckOutMapDocument(const VelIPLMComponent_var& product) {
  if (product.Get() == nullptr) return S_OK;
  VelIPLMDmtDocument_var document;
  const HRESULT found = FindMapDocument(product, document);
  if (FAILED(found) || document.Get() == nullptr) return found;

  VelUnicodeString state;
  if (FAILED(GetDocumentAttribute(document, IsCheckedOut(), state))) return E_FAIL;
  if (state == Free()) {
    if (FAILED(ReserveAndFetch(document))) return E_FAIL;
  }
  if (FAILED(GetDocumentAttribute(document, IsCheckedOut(), state))) return E_FAIL;
  return state == Reserved() ? S_OK : E_FAIL;
}

HRESULT VelPDMDHMapDocumentServices::CheckInMapDocument(const VelIPLMDmtDocument_var& document) {
  if (document.Get() == nullptr) return E_FAIL;
  VelUnicodeString state;
  HRESULT hr = GetDocumentAttribute(document, IsCheckedOut(), state);
  if (state == Reserved()) hr = document->PutBackFileFrom(LocalMapFilePath, false);
  if (SUCCEEDED(hr)) {
    VelListValVelUnicodeString names, values;
    names.Append(VelUnicodeString("V_CheckedOutUser"));
    values.Append(VelUnicodeString());
    VelPLMDocManager::ModifyAttributes(document, names, values);
    hr = VelPLMDocManager::SaveDocument(document);
  }
  return hr;
}

HRESULT VelPDMDHMapDocumentServices::SaveMapDocument(const VelIPLMComponent_var& product,
                                                     const VelUnicodeString& text, VelUnicodeString& stamp) {
  if (product.Get() == nullptr) return S_OK;
  VelIPLMDmtDocument_var document;
  HRESULT hr = FindMapDocument(product, document);
  if (FAILED(hr) || document.Get() == nullptr) {
    VelIPLMDmtDocument_var created;
    return CreateMapDocument(product, text, created, stamp);
  }

  VelUnicodeString state;
  hr = GetDocumentAttribute(document, IsCheckedOut(), state);
  if (FAILED(hr)) return hr;
  if (state == Free()) {
    hr = ReserveAndFetch(document);
    if (FAILED(hr)) return hr;
  }
  if (FAILED(GetDocumentAttribute(document, IsCheckedOut(), state)) || state != Reserved()) return E_FAIL;

  // A map text that did not reach the local file must not be reported as
  // saved: the check-in would put back the file as it was fetched, and the
  // change would be lost while the caller is told it is stored. The document
  // stays reserved, so the caller can try again.
  hr = VelPDMFileReadWriteServices::WriteToFile(text, LocalMapFilePath);
  if (FAILED(hr)) return hr;
  hr = CheckInMapDocument(document);
  if (SUCCEEDED(hr)) hr = GetModificationStamp(document, stamp);
  return hr;
}

HRESULT VelPDMDHMapDocumentServices::GetMapDocumentModificationStamp(const VelIPLMComponent_var& product,
                                                                     VelUnicodeString& stamp) {
  if (product.Get() == nullptr) return E_FAIL;
  VelIPLMDmtDocument_var document;
  if (FAILED(FindMapDocument(product, document)) || document.Get() == nullptr) return E_FAIL;
  return GetModificationStamp(document, stamp);
}

HRESULT VelPDMDHMapDocumentServices::IsMapDocumentLockedByOther(const VelIPLMComponent_var& product, bool& locked) {
  locked = false;
  VelIPLMDmtDocument_var document;
  const HRESULT found = FindMapDocument(product, document);
  if (FAILED(found) || document.Get() == nullptr) return found;
  bool byMe = false;
  bool byOther = false;
  VelUnicodeString reservedBy;
  const HRESULT hr = VelPDMDHUtils::IsItemLocked(VelBaseUnknown_var(document), byMe, byOther, reservedBy);
  locked = byOther;
  return hr;
}

HRESULT VelPDMDHMapDocumentServices::AttachMapDocument(const VelIPLMComponent_var& source,
                                                       const VelIPLMComponent_var& target, bool save) {
  VelIPLMDmtDocument_var document;
  const HRESULT found = FindMapDocument(source, document);
  if (FAILED(found) || document.Get() == nullptr) return found;
  const VelIPLMComponent_var component(document);
  if (component.Get() == nullptr) return E_FAIL;
  return VelPDMDHUtils::AttachDocumentToProduct(target, component.Get(), save);
}

HRESULT VelPDMDHMapDocumentServices::DetachMapDocument(const VelIPLMComponent_var& product) {
  VelIPLMDmtDocument_var document;
  const HRESULT found = FindMapDocument(product, document);
  if (FAILED(found) || document.Get() == nullptr) return found;
  return VelPDMDHUtils::DetachDocumentFromProduct(product, document);
}

HRESULT VelPDMDHMapDocumentServices::GetDocumentAttribute(const VelIPLMDmtDocument_var& document,
                                                          const VelUnicodeString& name, VelUnicodeString& value) {
  VelListValVelString names;
  names.Append(VelString(name));
  VelListValVelUnicodeString values;
  const HRESULT hr = document->GetAttributeValues(names, values);
  value = VelUnicodeString();
  if (SUCCEEDED(hr) && values.Size() > 0) value = values[1];
  return hr;
}

HRESULT VelPDMDHMapDocumentServices::GetModificationStamp(const VelIPLMDmtDocument_var& document,
                                                          VelUnicodeString& stamp) {
  stamp = VelUnicodeString();
  const VelICkeObject_var object(document);
  if (object.Get() == nullptr) return E_FAIL;
  const VelIType_var type(object);
  const VelUnicodeString name = VelCkePLMNavPublicServices::GetModificationAttributeName(type);
  return VelCkeObjectAttrReadServices::GetValueAsString(object, name, stamp);
}
