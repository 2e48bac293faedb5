// The map document of a product in the PLM database: found among the
// product's documents, read, created, reserved, written back, and attached
// to or detached from products.
//
// How the document operations meet the host (the implementer's choice): the
// listing, attach and detach are those of VelIPLMDocumentedReference; the
// attribute read, file name, copy, reserve and put-back are those of
// VelIPLMDmtDocument (GetAttributeValues, GetFileName, CopyFileTo,
// ReserveAndCopyFileTo, Reserve, PutBackFileFrom, PutBackFileBytes), in the
// forms that hand back the stamp of the state they moved. The read's copy
// also hands back the bytes it wrote; the save reserves without a copy
// (Reserve), as it writes the whole file itself, and puts back the bytes it
// wrote there (PutBackFileBytes) instead of reading them again. The flags
// passed are fixed (copy true; reserve true, false, false; put back true:
// the reservation goes in the same step); what they mean beyond that is the
// host's. The text of the catalog message "ConceptMapFileDescription" is
// the catalog's.
#include "VelPDMDHMapDocumentServices.h"

#include "VelCkeObjectAttrReadServices.h"
#include "VelCkePLMNavPublicServices.h"
#include "VelFile.h"
#include "VelFilePath.h"
#include "VelICkeObject.h"
#include "VelIPLMDocumentedReference.h"
#include "VelIType.h"
#include "VelLists.h"
#include "VelMsgCatalog.h"
#include "VelPDMDHUtils.h"
#include "VelPLMDocManager.h"
#include "VelPLMLists.h"
#include "VelProcess.h"
#include "VelString.h"
#include "VelZebNavConnectionServices.h"

#include <utility>
#include <vector>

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

const VelUnicodeString& CheckedOutUser() {
  static const VelUnicodeString name("V_CheckedOutUser");
  return name;
}

const std::string kLocalSuffix = ".local";
const std::string kTemporarySuffix = ".tmp";
const std::string kTemporaryMark = ".~";

VelUnicodeString FromUTF8(const std::string& bytes) {
  VelUnicodeString text;
  text.BuildFromUTF8(bytes.data(), bytes.size());
  return text;
}

// The local path of a file of the design map folder: folder, a backslash,
// name (the host takes the backslash as a separator).
VelUnicodeString LocalPath(const VelUnicodeString& folder, const VelUnicodeString& name) {
  return folder + VelUnicodeString("\\") + name;
}

// The machine as it appears in local file names: a host name has only
// letters, digits, dots and dashes, but the name is part of a path, so
// anything else is made harmless.
std::string MachineInNames() {
  std::string machine = VelGetMachineName();
  for (char& c : machine) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == '-';
    if (!kept) c = '_';
  }
  return machine;
}

std::string ProcessTag(const std::string& machine, int pid) { return machine + "-" + std::to_string(pid); }

// The name of the local map file of a document file name, for the process
// tagged tag.
VelUnicodeString LocalMapName(const VelUnicodeString& fileName, const std::string& tag) {
  return fileName + FromUTF8("." + tag + kLocalSuffix);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A process id written in a file name: 1 to 9 digits.
bool ParsePid(const std::string& digits, int& pid) {
  if (digits.empty() || digits.size() > 9) return false;
  pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    pid = pid * 10 + (c - '0');
  }
  return true;
}

// name is "<name>.<machine>-<pid>.local": a local map file of a process of
// machine; pid = that process.
bool IsLocalMapName(const std::string& name, const std::string& machine, int& pid) {
  if (!EndsWith(name, kLocalSuffix)) return false;
  const std::string rest = name.substr(0, name.size() - kLocalSuffix.size());
  const std::string mark = "." + machine + "-";
  const std::size_t at = rest.rfind(mark);
  if (at == std::string::npos || at == 0) return false;
  return ParsePid(rest.substr(at + mark.size()), pid);
}

// name is "<machine>-<pid>", the own folder of a process of machine; pid =
// that process.
bool IsProcessTag(const std::string& name, const std::string& machine, int& pid) {
  const std::string mark = machine + "-";
  return name.compare(0, mark.size(), mark) == 0 && ParsePid(name.substr(mark.size()), pid);
}

// name is "<target>.~<pid>-<n>.tmp", a temporary file of the foundation's
// one-step replace of target; pid = the writing process.
bool IsTemporaryName(const std::string& name, std::string& target, int& pid) {
  if (!EndsWith(name, kTemporarySuffix)) return false;
  const std::string rest = name.substr(0, name.size() - kTemporarySuffix.size());
  const std::size_t at = rest.rfind(kTemporaryMark);
  if (at == std::string::npos || at == 0) return false;
  const std::string numbers = rest.substr(at + kTemporaryMark.size());
  const std::size_t dash = numbers.find('-');
  int counter = 0;
  if (dash == std::string::npos || !ParsePid(numbers.substr(dash + 1), counter)) return false;
  if (!ParsePid(numbers.substr(0, dash), pid)) return false;
  target = rest.substr(0, at);
  return true;
}

// Creates an empty file at path (open for writing, close).
// Writes text as the whole file at path; an empty map is an empty file. The
// local map files are scratch copies whose durable copy is the document in
// the PLM database, so the file is replaced in one step without being
// flushed to the disk ("wbn").
HRESULT WriteMapFile(const VelUnicodeString& text, const VelUnicodeString& path) {
  VelFile file = nullptr;
  const HRESULT opened = VelFOpen(path, "wbn", &file);
  if (FAILED(opened)) return opened;
  const std::string& bytes = text.Bytes();
  std::size_t written = 0;
  const bool wrote =
      bytes.empty() || (SUCCEEDED(VelFWrite(file, bytes.data(), bytes.size(), &written)) && written == bytes.size());
  // The new file takes the old one's place only when it is closed after
  // good writes.
  const bool stored = SUCCEEDED(VelFClose(file));
  return (wrote && stored) ? S_OK : E_FAIL;
}

// id = the physical id of the PLM object behind component.
HRESULT PhysicalIdOf(const VelIPLMComponent_var& component, std::string& id) {
  if (component.Get() == nullptr) return E_FAIL;
  VelIAdpPLMIdentificator* identificatorPointer = nullptr;
  const HRESULT got = component->GetAdpIdentificator(identificatorPointer);
  const VelIAdpPLMIdentificator_var identificator = VelIAdpPLMIdentificator_var::Adopt(identificatorPointer);
  if (FAILED(got) || identificator.Get() == nullptr) return E_FAIL;
  VelUnicodeString text;
  if (FAILED(VelPDMDHUtils::GetPhysicalId(identificator, text)) || text.IsEmpty()) return E_FAIL;
  id = text.ToUTF8();
  return S_OK;
}

// Gives the current user's reservation of document up. What a failure
// leaves is the host's to report to the next reserver; the caller's result
// is the reason it gives the reservation back.
void GiveBack(const VelIPLMDmtDocument_var& document) {
  VelListValVelUnicodeString names, values;
  names.Append(CheckedOutUser());
  values.Append(VelUnicodeString());
  VelPLMDocManager::ModifyAttributes(document, names, values);
}

}  // namespace

bool VelPDMDHIsPlainFileName(const VelUnicodeString& name) {
  if (name.IsEmpty()) return false;
  if (name == VelUnicodeString(".") || name == VelUnicodeString("..")) return false;
  // The refused characters are ASCII, never part of another UTF-8 character.
  return name.Bytes().find_first_of("/\\:") == std::string::npos;
}

VelPDMDHMapDocumentServices::VelPDMDHMapDocumentServices()
    : processTag_(ProcessTag(MachineInNames(), VelGetProcessId())) {
  MapFolderPath = VelPDMDHUtils::GetDesignMapFilePath();
  // Saves killed on the way leave their files; the first use of the folder
  // in a process is the moment nobody of this process can own one yet.
  RemoveLeftoverFiles();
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
    // A document whose name cannot be read may be the map: answering "no
    // map" then would make a save create a second one.
    if (FAILED(hr)) return E_FAIL;
    if (fileName.SearchSubString(MapFilePrefix(), 0, 1) >= 0) {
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

HRESULT VelPDMDHMapDocumentServices::LocalMapFileOf(const VelIPLMDmtDocument_var& document,
                                                    std::string& documentId, VelUnicodeString& path) {
  VelUnicodeString fileName;
  HRESULT hr = PhysicalIdOf(VelIPLMComponent_var(document), documentId);
  if (SUCCEEDED(hr)) hr = document->GetFileName(fileName);
  // A stored name with a folder part, a drive or ".." would lead the copy
  // out of the design map folder: refused before any file is touched.
  if (SUCCEEDED(hr) && VelPDMDHIsPlainFileName(fileName)) {
    path = LocalPath(MapFolderPath, LocalMapName(fileName, processTag_));
    return S_OK;
  }
  SetLocalMapFile(VelUnicodeString(), std::string());
  return E_FAIL;
}

void VelPDMDHMapDocumentServices::SetLocalMapFile(const VelUnicodeString& path, const std::string& documentId) {
  LocalMapFilePath = path;
  localMapFile_ = path;
  localMapDocument_ = documentId;
}

HRESULT VelPDMDHMapDocumentServices::IsHeldByCurrentUser(const VelIPLMDmtDocument_var& document, bool& held) {
  held = false;
  VelUnicodeString holder;
  HRESULT hr = GetDocumentAttribute(document, CheckedOutUser(), holder);
  if (FAILED(hr) || holder.IsEmpty()) return hr;
  VelUnicodeString login;
  hr = VelZebNavConnectionServices::GetCurrentUserId(login);
  held = SUCCEEDED(hr) && login == holder;
  return hr;
}

HRESULT VelPDMDHMapDocumentServices::ReadMapDocument(const VelIPLMComponent_var& product, VelUnicodeString& text,
                                                     VelUnicodeString& stamp) {
  if (product.Get() == nullptr) return S_OK;
  VelIPLMDmtDocument_var document;
  HRESULT hr = FindMapDocument(product, document);
  // A look-up that failed says nothing about the map: not "no map".
  if (FAILED(hr)) return hr;
  std::string productId;
  const bool productKnown = SUCCEEDED(PhysicalIdOf(product, productId));
  if (document.Get() == nullptr) {
    text = VelUnicodeString();
    stamp = VelUnicodeString();
    if (productKnown) readProducts_[productId] = std::string();
    return S_FALSE;
  }

  SetLocalMapFile(VelUnicodeString(), std::string());
  std::string documentId;
  VelUnicodeString path;
  if (FAILED(LocalMapFileOf(document, documentId, path))) return E_FAIL;
  // Bytes and stamp of one state, into a file no other process writes: the
  // text handed out is the text of the stamp remembered. The copy hands
  // back the bytes it wrote, which are what reading it would give.
  VelUnicodeString copied;
  std::string bytes;
  if (FAILED(document->CopyFileTo(path, true, copied, bytes))) return E_FAIL;
  SetLocalMapFile(path, documentId);
  VelUnicodeString read;
  if (read.BuildFromUTF8(std::move(bytes)) < 0) return E_FAIL;
  text = std::move(read);
  stamp = copied;
  readStates_[documentId] = copied.ToUTF8();
  if (productKnown) readProducts_[productId] = documentId;
  return S_OK;
}

HRESULT VelPDMDHMapDocumentServices::CreateMapDocument(const VelIPLMComponent_var& product, VelUnicodeString text,
                                                       VelIPLMDmtDocument_var& document, VelUnicodeString& stamp) {
  const VelUnicodeString base = MapFilePrefix() + VelPDMDHUtils::GetUniqueName(VelUnicodeString());
  const VelUnicodeString fileName = base + VelUnicodeString(".txt");
  const VelUnicodeString local = LocalPath(MapFolderPath, LocalMapName(fileName, processTag_));
  const VelUnicodeString ownFolder = LocalPath(MapFolderPath, FromUTF8(processTag_));
  const VelUnicodeString copy = LocalPath(ownFolder, fileName);

  // The local map file comes first and goes last: while the copy in the
  // process's own folder exists, it tells RemoveLeftoverFiles of a killed
  // process where to look. A file that cannot be made stops here, before
  // any PLM call, as a failed write does.
  HRESULT hr = WriteMapFile(text, local);
  if (FAILED(hr)) return hr;
  if (FAILED(VelFilePath(ownFolder).CreateRecursiveDirectory())) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = WriteMapFile(text, copy);

  VelIPLMDmtDocument_var made;
  if (SUCCEEDED(hr)) {
    const VelUnicodeString description =
        VelMsgCatalog::BuildMessage(CatalogName(), VelString("ConceptMapFileDescription"), nullptr, 0,
                                    VelUnicodeString());
    VelIPLMDmtDocument* created = nullptr;
    hr = VelPDMDHUtils::CreateAndSaveDocumentFromFiles(copy, base, base, VelUnicodeString("txt"), description,
                                                       &created);
    made = VelIPLMDmtDocument_var::Adopt(created);
    if (SUCCEEDED(hr) && made.Get() == nullptr) hr = E_FAIL;
  }
  // The database holds the bytes now (or never will).
  _VelDeleteFile(copy);
  VelRemoveEmptyFolder(ownFolder);

  // The stamp is read before the attach: until then no other process can
  // reach the document as a map, so it is the stamp of the text written.
  VelUnicodeString madeStamp;
  std::string madeId;
  if (SUCCEEDED(hr)) hr = GetModificationStamp(made, madeStamp);
  if (SUCCEEDED(hr)) hr = PhysicalIdOf(VelIPLMComponent_var(made), madeId);
  bool attached = false;
  if (SUCCEEDED(hr)) {
    const VelIPLMComponent_var component(made);
    attached = component.Get() != nullptr;
    hr = attached ? VelPDMDHUtils::AttachDocumentToProduct(product, component.Get(), true) : E_FAIL;
  }
  // Another process may have made the product's map between the caller's
  // look-up and this attach: the first map document is the product's map,
  // and a second one would never be read.
  if (SUCCEEDED(hr)) {
    VelIPLMDmtDocument_var first;
    hr = FindMapDocument(product, first);
    std::string firstId;
    if (SUCCEEDED(hr) && (FAILED(PhysicalIdOf(VelIPLMComponent_var(first), firstId)) || firstId != madeId)) {
      hr = VEL_E_PDMDH_MAP_CHANGED;
    }
  }

  if (SUCCEEDED(hr)) {
    readStates_[madeId] = madeStamp.ToUTF8();
    std::string productId;
    if (SUCCEEDED(PhysicalIdOf(product, productId))) readProducts_[productId] = madeId;
    stamp = madeStamp;
    hr = S_OK;
  } else if (attached) {
    // Not known to be the product's only map: taken off again, so the
    // product is left as it was.
    VelPDMDHUtils::DetachDocumentFromProduct(product, made);
  }
  if (made.Get() != nullptr) {
    document = made;
    SetLocalMapFile(local, std::string());
  }
  _VelDeleteFile(local);
  return hr;
}

HRESULT VelPDMDHMapDocumentServices::CheckOutMapDocument(const VelIPLMComponent_var& product) {
  if (product.Get() == nullptr) return S_OK;
  VelIPLMDmtDocument_var document;
  const HRESULT found = FindMapDocument(product, document);
  if (FAILED(found) || document.Get() == nullptr) return found;

  // The name is checked before the reservation: a refused name leaves the
  // document free and no file written.
  std::string documentId;
  VelUnicodeString path;
  if (FAILED(LocalMapFileOf(document, documentId, path))) return E_FAIL;
  bool held = false;
  if (FAILED(IsHeldByCurrentUser(document, held))) return E_FAIL;
  // Fetching again would throw away what the caller wrote into the local
  // map file since the first check-out.
  if (held && localMapDocument_ == documentId && localMapFile_ == path && LocalMapFilePath == path) return S_OK;

  SetLocalMapFile(VelUnicodeString(), std::string());
  const HRESULT hr = document->ReserveAndCopyFileTo(path, true, false, false);
  if (FAILED(hr)) return hr == VEL_E_PLM_RESERVED_BY_OTHER ? hr : E_FAIL;
  SetLocalMapFile(path, documentId);
  return S_OK;
}

HRESULT VelPDMDHMapDocumentServices::PutBackAndRelease(const VelIPLMDmtDocument_var& document,
                                                       const std::string* written, VelUnicodeString& stored) {
  if (document.Get() == nullptr) return E_FAIL;
  std::string documentId;
  if (FAILED(PhysicalIdOf(VelIPLMComponent_var(document), documentId))) return E_FAIL;
  // Only the file this object wrote for this document goes back: another
  // document's copy, or a path set from outside, would store bytes nobody
  // meant for it.
  if (LocalMapFilePath.IsEmpty() || LocalMapFilePath != localMapFile_ || documentId != localMapDocument_) {
    return E_FAIL;
  }
  // One step: a put-back that stored the map is the success, with no later
  // step that could fail after it, and its stamp is the stored state's.
  if (written != nullptr) return document->PutBackFileBytes(*written, true, stored);
  return document->PutBackFileFrom(LocalMapFilePath, true, stored);
}

HRESULT VelPDMDHMapDocumentServices::CheckInMapDocument(const VelIPLMDmtDocument_var& document) {
  VelUnicodeString stored;
  return PutBackAndRelease(document, nullptr, stored);
}

HRESULT VelPDMDHMapDocumentServices::StoreOverReadState(const VelIPLMDmtDocument_var& document,
                                                        const VelUnicodeString& text, VelUnicodeString& stamp) {
  std::string documentId;
  VelUnicodeString path;
  if (FAILED(LocalMapFileOf(document, documentId, path))) return E_FAIL;
  bool heldBefore = false;
  HRESULT hr = IsHeldByCurrentUser(document, heldBefore);
  if (FAILED(hr)) return hr;

  // Under the reservation nobody else can store: the stamp it hands back is
  // the state this save would replace. Its file is not fetched, since text
  // replaces all of it.
  VelUnicodeString reserved;
  SetLocalMapFile(VelUnicodeString(), std::string());
  hr = document->Reserve(reserved);
  if (FAILED(hr)) return hr == VEL_E_PLM_RESERVED_BY_OTHER ? hr : E_FAIL;

  const auto known = readStates_.find(documentId);
  if (known == readStates_.end() || known->second != reserved.ToUTF8()) hr = VEL_E_PDMDH_MAP_CHANGED;
  // The text goes back only once the local map file holds it: a save that
  // cannot write it stores nothing, so that the file that LocalMapFilePath
  // names and a later check-in puts back is always the state stored. Only a
  // file that holds text is this document's local map file.
  if (SUCCEEDED(hr)) hr = WriteMapFile(text, path);
  if (SUCCEEDED(hr)) SetLocalMapFile(path, documentId);
  VelUnicodeString stored;
  if (SUCCEEDED(hr)) hr = PutBackAndRelease(document, &text.Bytes(), stored);

  if (SUCCEEDED(hr)) {
    readStates_[documentId] = stored.ToUTF8();
    stamp = stored;
    hr = S_OK;
  } else if (!heldBefore) {
    GiveBack(document);
  }
  return hr;
}

HRESULT VelPDMDHMapDocumentServices::SaveMapDocument(const VelIPLMComponent_var& product,
                                                     const VelUnicodeString& text, VelUnicodeString& stamp) {
  if (product.Get() == nullptr) return S_OK;
  VelIPLMDmtDocument_var document;
  const HRESULT found = FindMapDocument(product, document);
  // A look-up that failed says nothing about the map: creating one then
  // could give the product a second map document.
  if (FAILED(found)) return found;
  if (document.Get() != nullptr) return StoreOverReadState(document, text, stamp);

  // The map this process read was taken off the product since: a new one
  // made from that text would bring back what another user removed.
  std::string productId;
  if (SUCCEEDED(PhysicalIdOf(product, productId))) {
    const auto known = readProducts_.find(productId);
    if (known != readProducts_.end() && !known->second.empty()) return VEL_E_PDMDH_MAP_CHANGED;
  }
  VelIPLMDmtDocument_var created;
  return CreateMapDocument(product, text, created, stamp);
}

HRESULT VelPDMDHMapDocumentServices::RemoveLeftoverFiles() {
  std::vector<VelUnicodeString> names;
  if (FAILED(VelListFiles(MapFolderPath, names))) return E_FAIL;
  const std::string machine = MachineInNames();
  for (const VelUnicodeString& name : names) {
    const std::string text = name.ToUTF8();
    std::string target;
    int pid = 0;
    int owner = 0;
    // A temporary file carries no machine; one of a local map file of this
    // machine is known to be of a process here.
    const bool ours = IsLocalMapName(text, machine, pid) ||
                      (IsTemporaryName(text, target, pid) && IsLocalMapName(target, machine, owner));
    if (!ours || VelIsProcessRunning(pid)) continue;
    _VelDeleteFile(LocalPath(MapFolderPath, name));
  }
  // Whatever is in the own folder of a process that no longer runs is what
  // its creations left; the folder goes with it.
  std::vector<VelUnicodeString> folders;
  VelListFolders(MapFolderPath, folders);
  for (const VelUnicodeString& folderName : folders) {
    int pid = 0;
    if (!IsProcessTag(folderName.ToUTF8(), machine, pid) || VelIsProcessRunning(pid)) continue;
    const VelUnicodeString folder = LocalPath(MapFolderPath, folderName);
    std::vector<VelUnicodeString> left;
    if (FAILED(VelListFiles(folder, left))) continue;
    for (const VelUnicodeString& name : left) _VelDeleteFile(LocalPath(folder, name));
    VelRemoveEmptyFolder(folder);
  }
  return S_OK;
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
  const HRESULT hr = VelPDMDHUtils::DetachDocumentFromProduct(product, document);
  // This process made the product map-less itself: a new map from it starts
  // from that state.
  std::string productId;
  if (SUCCEEDED(hr) && SUCCEEDED(PhysicalIdOf(product, productId))) readProducts_[productId] = std::string();
  return hr;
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
