/*
 * Marks a saved state as manual and answers access questions for objects named by id text. Both
 * calls are static and keep nothing between them: each takes the store from the session and fails
 * with E_FAIL when there is none. Marking runs its checks and its write inside one Atomically
 * call, whereas the access question only reads.
 */
#include "VelPLMIterationWebServices.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <string>

HRESULT VelPLMIterationWebServices::MakeManual(const VelUnicodeString& physicalIdHex, const VelUnicodeString& stamp) {
  VEL_PLM_FAULT_POINT(MakeManual);
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  const std::string id = physicalIdHex.ToUTF8();
  const std::string text = stamp.ToUTF8();
  if (text.empty()) return E_INVALIDARG;
  return store->Atomically([&]() -> HRESULT {
    std::string type;
    bool physical = false;
    // Serves as the test that id is a representation; the type and flag it fills are not used
    // afterwards.
    HRESULT hr = store->GetRepresentationKind(id, type, physical);
    if (FAILED(hr)) return hr;
    VelPLMObjectInfo info;
    hr = store->GetObjectInfo(id, info);
    if (FAILED(hr)) return hr;
    if (info.stamp != text) {
      // Stamps are unique in the database, so the iteration found is the
      // one that stamp names; it must be of this representation. Its
      // metadata says so: the content is never read.
      VelPLMIteration iteration;
      hr = store->GetIterationInfo(text, iteration);
      if (FAILED(hr)) return hr;
      if (iteration.representationId != id) return E_INVALIDARG;
    }
    return store->MakeIterationManual(text);
  });
}

HRESULT VelPLMIterationWebServices::DoesUserHaveAccess(const VelUnicodeString& physicalIdHex,
                                                      const VelUnicodeString& accessText, bool& granted) {
  granted = false;
  VEL_PLM_FAULT_POINT(DoesUserHaveAccess);
  VelPLMSession& session = VelPLMSession::Get();
  VelPLMStore* store = session.Store();
  if (!store) return E_FAIL;
  const std::string id = physicalIdHex.ToUTF8();
  VelPLMObjectInfo info;
  HRESULT hr = store->GetObjectInfo(id, info);
  if (FAILED(hr)) return hr;

  // Lowered in a copy because the parameter is const, so "Read" and "READ" both match.
  VelUnicodeString access(accessText);
  access.ToLower();
  if (access == VelUnicodeString("read")) {
    granted = true;
    return S_OK;
  }
  if (access != VelUnicodeString("write")) return S_OK;

  std::string holder;
  if (info.type == kVelPLMDocumentType) {
    hr = store->GetReservation(id, holder);
  } else {
    hr = store->GetAttribute(id, "V_CheckedOutUser", holder);
  }
  if (FAILED(hr)) return hr;
  // An empty holder means nobody has reserved the object; a reservation held by the current user
  // does not block that user either.
  granted = holder.empty() || holder == session.CurrentUser();
  return S_OK;
}
