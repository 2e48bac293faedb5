// The kind of a representation, as the PLM database records it.
#include "VelPLMRepresentation.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

namespace {

HRESULT ReadKind(VelPLMStore* store, const std::string& id, std::string& type, bool& physical) {
  if (!store) return E_FAIL;
  return SUCCEEDED(store->GetRepresentationKind(id, type, physical)) ? S_OK : E_FAIL;
}

}  // namespace

HRESULT VelPLMRepresentation::IsAccompanying(bool& yes) {
  const HRESULT fault = VelPLMFaults::Check("IsAccompanying");
  if (FAILED(fault)) return fault;
  std::string type;
  bool physical = false;
  const HRESULT hr = ReadKind(Store(), Id(), type, physical);
  if (SUCCEEDED(hr)) yes = !physical;
  return hr;
}

HRESULT VelPLMRepresentation::IsPhysical(bool& yes) {
  const HRESULT fault = VelPLMFaults::Check("IsPhysical");
  if (FAILED(fault)) return fault;
  std::string type;
  bool physical = false;
  const HRESULT hr = ReadKind(Store(), Id(), type, physical);
  if (SUCCEEDED(hr)) yes = physical;
  return hr;
}

HRESULT VelPLMRepresentation::GetRepresentationType(VelUnicodeString& type) {
  const HRESULT fault = VelPLMFaults::Check("GetRepresentationType");
  if (FAILED(fault)) return fault;
  std::string text;
  bool physical = false;
  const HRESULT hr = ReadKind(Store(), Id(), text, physical);
  if (SUCCEEDED(hr)) type = VelUnicodeString(text.c_str());
  return hr;
}

HRESULT VelPLMRepresentation::ReadKindAttribute(const std::string& name, std::string& value) {
  return VelPLMSession::Get().PendingAttribute(Id(), name, value) ? S_OK : S_FALSE;
}

HRESULT VelPLMRepresentation::WriteKindAttribute(const std::string& name, const std::string& value) {
  if (!Store()) return E_FAIL;
  VelPLMSession::Get().SetPendingAttribute(Id(), name, value);
  return S_OK;
}
