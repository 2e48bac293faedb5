// The live document: attribute reads, its file, and its reservation. The
// reservation and the file live in the database, so every process sees the
// same holder; the bytes go to and from local paths through the host's file
// calls (VelPLMLocalFiles).
//
// Service names for fault injection (VelPLMFaults): "GetAttributeValues",
// "GetFileName", "CopyFileTo", "ReserveAndCopyFileTo", "Reserve",
// "PutBackFileFrom", "PutBackFileBytes".
#include "VelPLMDocument.h"

#include "VelPLMFaults.h"
#include "VelPLMLocalFiles.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

namespace {

constexpr const char* kIsCheckedOut = "V_IsCheckedOut";
constexpr const char* kCheckedOutUser = "V_CheckedOutUser";

VelUnicodeString FromUTF8(const std::string& bytes) {
  VelUnicodeString text;
  text.BuildFromUTF8(bytes.data(), bytes.size());
  return text;
}

// The reservation failures tell the caller who holds the document; every
// other failure of the database means the document cannot be used now.
HRESULT Reported(HRESULT hr) {
  if (SUCCEEDED(hr) || hr == VEL_E_PLM_RESERVED_BY_OTHER || hr == VEL_E_PLM_NOT_HOLDER) return hr;
  return E_FAIL;
}

}  // namespace

HRESULT VelPLMDocument::GetAttributeValues(const VelListValVelString& names, VelListValVelUnicodeString& values) {
  VEL_PLM_FAULT_POINT(GetAttributeValues);
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  std::string holder;
  if (FAILED(store->GetReservation(Id(), holder))) return E_FAIL;
  VelListValVelUnicodeString read;
  for (const VelString& name : names) {
    std::string value;
    if (FAILED(ReadAttribute(name.Bytes(), value))) {
      // ReadAttribute does not tell a missing attribute (the empty text here)
      // from a database that cannot be read (a failure): ask the store.
      value.clear();
      if (FAILED(store->GetAttribute(Id(), name.Bytes(), value))) return E_FAIL;
    }
    read.Append(FromUTF8(value));
  }
  values = read;
  return S_OK;
}

HRESULT VelPLMDocument::GetFileName(VelUnicodeString& name) {
  VEL_PLM_FAULT_POINT(GetFileName);
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  std::string fileName;
  if (FAILED(store->GetDocumentFileName(Id(), fileName))) return E_FAIL;
  name = FromUTF8(fileName);
  return S_OK;
}

HRESULT VelPLMDocument::CopyFileTo(const VelUnicodeString& localPath, bool replace) {
  VelUnicodeString stamp;
  return CopyFileTo(localPath, replace, stamp);
}

HRESULT VelPLMDocument::CopyFileTo(const VelUnicodeString& localPath, bool replace, VelUnicodeString& stamp) {
  VEL_PLM_FAULT_POINT(CopyFileTo);
  return Copy(localPath, replace, stamp, nullptr);
}

HRESULT VelPLMDocument::CopyFileTo(const VelUnicodeString& localPath, bool replace, VelUnicodeString& stamp,
                                   std::string& bytes) {
  VEL_PLM_FAULT_POINT(CopyFileTo);
  return Copy(localPath, replace, stamp, &bytes);
}

HRESULT VelPLMDocument::Copy(const VelUnicodeString& localPath, bool replace, VelUnicodeString& stamp,
                             std::string* bytes) {
  if (!replace || localPath.IsEmpty()) return E_INVALIDARG;
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  // The caller's full path is the target: the stored file name never takes
  // part in it, so no name from the database can lead outside its folder.
  VelPLMScratchFile copy;
  if (FAILED(copy.Open(localPath))) return E_FAIL;
  // The bytes and the stamp are read together, so they are of one state,
  // and without the write lock, so readers never queue behind the users who
  // save. They go to the copy piece by piece, never whole in memory, unless
  // the caller takes them whole: then the copy is written from them, and
  // they are its content without reading it back.
  std::string fileName, stored, whole;
  HRESULT read;
  if (bytes == nullptr) {
    read = store->StreamDocumentState(
        Id(), [&copy](const char* piece, std::size_t size) { return copy.Append(piece, size); }, fileName, stored);
  } else {
    read = store->GetDocumentState(Id(), fileName, whole, stored);
    if (SUCCEEDED(read)) read = copy.Append(whole.data(), whole.size());
  }
  if (FAILED(read) || FAILED(copy.Commit())) return E_FAIL;
  stamp = FromUTF8(stored);
  if (bytes != nullptr) bytes->swap(whole);
  return S_OK;
}

HRESULT VelPLMDocument::ReserveAndCopyFileTo(const VelUnicodeString& localPath, bool replace, bool keepLocal,
                                             bool silent) {
  VelUnicodeString stamp;
  return ReserveAndCopyFileTo(localPath, replace, keepLocal, silent, stamp);
}

HRESULT VelPLMDocument::ReserveAndCopyFileTo(const VelUnicodeString& localPath, bool replace, bool, bool,
                                             VelUnicodeString& stamp) {
  VEL_PLM_FAULT_POINT(ReserveAndCopyFileTo);
  if (!replace || localPath.IsEmpty()) return E_INVALIDARG;
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  const std::string user = VelPLMSession::Get().CurrentUser();
  bool heldBefore = false;
  bool copied = false;
  std::string stored;
  VelPLMScratchFile copy;
  // Taking the reservation (or taking over one whose holder is gone or timed
  // out) and reading the bytes and the stamp is one transaction: they are
  // those of the state that the reservation covers, as its former holder
  // last put it back. The copy is written on the way; one that cannot be
  // written leaves the reservation taken, and it is given back below, as
  // for a copy that cannot be put in place.
  HRESULT hr = store->Atomically([&]() -> HRESULT {
    std::string holder, fileName;
    HRESULT step = store->GetReservation(Id(), holder);
    if (SUCCEEDED(step)) step = store->Reserve(Id(), user);
    heldBefore = holder == user;
    if (FAILED(step)) return step;
    if (FAILED(copy.Open(localPath))) return S_OK;
    step = store->StreamDocumentState(
        Id(), [&copy](const char* bytes, std::size_t size) { return copy.Append(bytes, size); }, fileName, stored);
    copied = SUCCEEDED(step);
    return copied || copy.Failed() ? S_OK : step;
  });
  if (FAILED(hr)) return Reported(hr);
  if (!copied || FAILED(copy.Commit())) {
    // Nobody can work on a copy that was never written: give back the
    // reservation this call took (one held before stays).
    if (!heldBefore) store->Release(Id(), user);
    return E_FAIL;
  }
  stamp = FromUTF8(stored);
  return S_OK;
}

HRESULT VelPLMDocument::Reserve(VelUnicodeString& stamp) {
  VEL_PLM_FAULT_POINT(Reserve);
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  const std::string user = VelPLMSession::Get().CurrentUser();
  VelPLMObjectInfo info;
  // Taking the reservation (or taking over one whose holder is gone or timed
  // out) and reading the stamp is one transaction: it is the stamp of the
  // state that the reservation covers, as its former holder last put it
  // back. With nothing to write, nothing can fail after the reservation.
  const HRESULT hr = store->Atomically([&]() -> HRESULT {
    const HRESULT step = store->Reserve(Id(), user);
    return FAILED(step) ? step : store->GetObjectInfo(Id(), info);
  });
  if (FAILED(hr)) return Reported(hr);
  stamp = FromUTF8(info.stamp);
  return S_OK;
}

HRESULT VelPLMDocument::PutBackFileFrom(const VelUnicodeString& localPath, bool release) {
  VelUnicodeString stamp;
  return PutBackFileFrom(localPath, release, stamp);
}

HRESULT VelPLMDocument::PutBackFileFrom(const VelUnicodeString& localPath, bool release, VelUnicodeString& stamp) {
  VEL_PLM_FAULT_POINT(PutBackFileFrom);
  if (!Store()) return E_FAIL;
  std::string bytes;
  if (FAILED(VelPLMReadLocalFile(localPath, bytes))) return E_FAIL;
  return PutBack(bytes, release, stamp);
}

HRESULT VelPLMDocument::PutBackFileBytes(const std::string& bytes, bool release, VelUnicodeString& stamp) {
  VEL_PLM_FAULT_POINT(PutBackFileBytes);
  return PutBack(bytes, release, stamp);
}

HRESULT VelPLMDocument::PutBack(const std::string& bytes, bool release, VelUnicodeString& stamp) {
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  std::string stored;
  const HRESULT hr = store->PutBack(Id(), VelPLMSession::Get().CurrentUser(), bytes, release, stored);
  if (SUCCEEDED(hr)) {
    VelPLMSession::Get().ClearDirty(Id());
    stamp = FromUTF8(stored);
  }
  return Reported(hr);
}

VelBaseUnknown* VelPLMDocument::GetLinkableObject(int) { return static_cast<VelIPLMComponent*>(this); }

HRESULT VelPLMDocument::ReadKindAttribute(const std::string& name, std::string& value) {
  if (name != kIsCheckedOut && name != kCheckedOutUser) return S_FALSE;
  VelPLMStore* store = Store();
  std::string holder;
  if (!store || FAILED(store->GetReservation(Id(), holder))) return E_FAIL;
  value = name == kCheckedOutUser ? holder : holder.empty() ? "FALSE" : "TRUE";
  return S_OK;
}

HRESULT VelPLMDocument::WriteKindAttribute(const std::string& name, const std::string& value) {
  if (name == kIsCheckedOut) return E_FAIL;  // follows the reservation; never written
  if (name != kCheckedOutUser) return S_FALSE;
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  const std::string user = VelPLMSession::Get().CurrentUser();
  // The empty text gives the current user's reservation up; the current
  // user's login takes it. A session cannot reserve for somebody else.
  if (value.empty()) return Reported(store->Release(Id(), user));
  if (value == user) return Reported(store->Reserve(Id(), user));
  return E_INVALIDARG;
}
