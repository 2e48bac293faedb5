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

namespace {

// The blocks kept for the map texts of saves and snapshots. The manager's
// commands run on one thread, one at a time.
VelPDMDHString& SpareBlock(int which) {
  static VelPDMDHString* const blocks = new VelPDMDHString[2];
  return blocks[which];
}
constexpr int kSaveBlock = 0;
constexpr int kSnapshotBlock = 1;

}  // namespace

const VelUnicodeString& HostMapText(VelPDMDHJsonManager& map) {
  static VelUnicodeString* const host = new VelUnicodeString();
  VelPDMDHString& text = SpareBlock(kSaveBlock);
  map.WriteCharacterString(text);
  // As FromMap makes it, in the kept host text's own block.
  if (host->BuildFromUTF8(text.ToCharString(), text.Size()) < 0) *host = VelUnicodeString(text.ToCharString());
  return *host;
}

MapSnapshot::MapSnapshot(VelPDMDHJsonManager& map) : map_(map) {
  text_.Swap(SpareBlock(kSnapshotBlock));
  held_ = map.WriteCharacterString(text_);
}

MapSnapshot::~MapSnapshot() { text_.Swap(SpareBlock(kSnapshotBlock)); }

void MapSnapshot::Restore() {
  if (held_) map_.SetToString(text_, "", "");
}

bool MapDocumentMoved(const VelIPLMComponent_var& product, const VelUnicodeString& stamp) {
  VelUnicodeString now;
  VelPDMDHMapDocumentServices* services = VelPDMDHMapDocumentServices::GetMapDocumentServices();
  return SUCCEEDED(services->GetMapDocumentModificationStamp(product, now)) && now != stamp;
}

bool RefusedForAnotherUser(HRESULT hr) { return hr == VEL_E_PLM_RESERVED_BY_OTHER || hr == VEL_E_PDMDH_MAP_CHANGED; }

}  // namespace vel_branch
