// The kind of a representation, as the PLM database records it.
#include "VelPLMRepresentation.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

namespace {

// Folds the session's result into two codes: any success becomes S_OK and any failure E_FAIL, so
// the three callers never pass on a finer reason. A null store is refused before the session is
// asked.
HRESULT ReadKind(VelPLMStore* store, const std::string& id, std::string& type, bool& physical) {
  if (!store) return E_FAIL;
  return SUCCEEDED(VelPLMSession::Get().GetRepresentationKind(id, type, physical)) ? S_OK : E_FAIL;
}

}  // namespace

HRESULT VelPLMRepresentation::IsAccompanying(bool& yes) {
  VEL_PLM_FAULT_POINT(IsAccompanying);
  std::string type;
  bool physical = false;
  const HRESULT hr = ReadKind(Store(), Id(), type, physical);
  // The answer is the inverse of the physical flag, and yes is written on success only; after a
  // failure the caller's variable keeps its old value.
  if (SUCCEEDED(hr)) yes = !physical;
  return hr;
}

HRESULT VelPLMRepresentation::IsPhysical(bool& yes) {
  VEL_PLM_FAULT_POINT(IsPhysical);
  std::string type;
  bool physical = false;
  const HRESULT hr = ReadKind(Store(), Id(), type, physical);
  if (SUCCEEDED(hr)) yes = physical;
  return hr;
}

HRESULT VelPLMRepresentation::GetRepresentationType(VelUnicodeString& type) {
  VEL_PLM_FAULT_POINT(GetRepresentationType);
  std::string text;
  bool physical = false;
  const HRESULT hr = ReadKind(Store(), Id(), text, physical);
  if (SUCCEEDED(hr)) type = VelUnicodeString(text.c_str());
  return hr;
}

// S_FALSE means that no change to name is waiting, not that the attribute is missing.
HRESULT VelPLMRepresentation::ReadKindAttribute(const std::string& name, std::string& value) {
  return VelPLMSession::Get().PendingAttribute(Id(), name, value) ? S_OK : S_FALSE;
}

// S_OK means the value is waiting in the session; the store is tested for presence only and
// nothing is written to it here.
HRESULT VelPLMRepresentation::WriteKindAttribute(const std::string& name, const std::string& value) {
  if (!Store()) return E_FAIL;
  VelPLMSession::Get().SetPendingAttribute(Id(), name, value);
  return S_OK;
}
