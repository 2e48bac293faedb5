#include "VelPDMBranchMapTexts.h"

#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"

namespace vel_branch {

VelPDMDHString ToMap(const VelUnicodeString& text) {
  const std::string& bytes = text.Bytes();
  return VelPDMDHString(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

VelUnicodeString FromMap(const VelPDMDHString& text) {
  VelUnicodeString raw;
  if (raw.BuildFromUTF8(text.ToCharString(), text.Size()) < 0) raw = VelUnicodeString(text.ToCharString());
  return raw;
}

MapSnapshot::MapSnapshot(VelPDMDHJsonManager& map) : map_(map) {
  const char* text = map.ToCharacterString();
  held_ = text != nullptr;
  if (held_) text_ = text;
}

void MapSnapshot::Restore() {
  if (held_) map_.SetToString(VelPDMDHString(text_.data(), static_cast<unsigned int>(text_.size())), "", "");
}

bool MapDocumentMoved(const VelIPLMComponent_var& product, const VelUnicodeString& stamp) {
  VelUnicodeString now;
  VelPDMDHMapDocumentServices* services = VelPDMDHMapDocumentServices::GetMapDocumentServices();
  return SUCCEEDED(services->GetMapDocumentModificationStamp(product, now)) && now != stamp;
}

bool RefusedForAnotherUser(HRESULT hr) { return hr == VEL_E_PLM_RESERVED_BY_OTHER || hr == VEL_E_PDMDH_MAP_CHANGED; }

}  // namespace vel_branch
