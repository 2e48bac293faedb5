// Refresh and status flags: bringing the data that the map copies from its
// products (titles, descriptions, modification data, representation time,
// image address, status) up to date.
//
// All three operations walk the node numbers 1 to N, N being the number of
// node records, and use for each number the first node record and the first
// node-properties record with that id. Each builds the lookups it needs once
// per call, so that a walk stays linear in the size of the map. None of them
// changes an "id", "src", "productid" or "repid", so the lookups stay those of
// the map for the whole call.
#include "VelPDMDHJsonManager.h"

#include "VelPDMDHRecordIndex.h"

#include <string>
#include <unordered_map>

namespace {

using vel_pdmdh::RecordIndex;


// A member that a record lacks, or a record that is missing, reads as the
// empty text.
VelPDMDHString MemberOf(const VelPDMDHDatum* record, const char* key) {
  return record ? record->GetMemberValue(key) : VelPDMDHString();
}

}  // namespace

HRESULT VelPDMDHJsonManager::RefreshNodeData(const VelPDMDHString& productId, const VelPDMDHString& repId,
                                             const VelPDMDHString& repTime, const VelPDMDHString& name,
                                             const VelPDMDHString& description,
                                             const VelPDMDHString& modifiedBy,
                                             const VelPDMDHString& modifiedDate) {
  const unsigned int count = GetNumNodes();
  if (!root_ || count == 0) return E_FAIL;

  const RecordIndex properties(GetNodePropertiesDatum(), "id");
  VelPDMDHString nodeId;
  for (unsigned int k = 1; k <= count && !nodeId.Size(); ++k) {
    const VelPDMDHString id(k);
    const VelPDMDHDatum* record = properties.Find(id);
    if (record && record->GetMemberValue("productid") == productId && record->GetMemberValue("repid") == repId &&
        record->GetMemberValue("reptime") == repTime) {
      nodeId = id;
    }
  }
  if (!nodeId.Size()) return E_FAIL;
  VelPDMDHDatum* node = GetNodeByID(nodeId);
  if (!node) return E_FAIL;

  // Titles, descriptions and user names come from the PLM database and its
  // users; stored unescaped, a double quote or backslash in them would break
  // the map text and lose the product's map at the next load. They are
  // compared in the form they are stored in.
  const struct {
    const char* key;
    VelPDMDHString value;
  } updates[] = {{"name", VelPDMDHString::MakeSafe(name)},
                 {"desc", VelPDMDHString::MakeSafe(description)},
                 {"modifiedby", VelPDMDHString::MakeSafe(modifiedBy)},
                 {"modifieddate", VelPDMDHString::MakeSafe(modifiedDate)}};
  bool changed = false;
  for (const auto& update : updates) {
    const VelPDMDHString key(update.key);
    if (update.value.Size() && update.value != node->GetMemberValue(key)) {
      node->SetMemberValue(key, update.value);
      changed = true;
    }
  }
  if (changed) UpdateVault();
  return S_OK;
}

void VelPDMDHJsonManager::RefreshProductInfo(const VelPDMDHString& productId, const VelPDMDHString& repId,
                                             const VelPDMDHString& repTime, const VelPDMDHString& imageUrl,
                                             VelPDMDHString name) {
  LogState("Logging state at start of VelPDMDHJsonManager::RefreshProductInfo");

  const VelPDMDHString safeProductId = VelPDMDHString::MakeSafe(productId);
  const VelPDMDHString safeRepId = VelPDMDHString::MakeSafe(repId);
  const VelPDMDHString safeRepTime = VelPDMDHString::MakeSafe(repTime);
  const VelPDMDHString safeImageUrl = VelPDMDHString::MakeSafe(imageUrl);
  const VelPDMDHString safeName = VelPDMDHString::MakeSafe(name);

  // Only a live product (a leaf) follows its product; frozen nodes keep the
  // state they recorded. One matching identifier is enough.
  const unsigned int count = GetNumNodes();
  const VelPDMDHDatum* connections = GetConnectionsDatum();
  const RecordIndex sources(connections, "src");
  const RecordIndex properties(GetNodePropertiesDatum(), "id");
  VelPDMDHString nodeId;
  VelPDMDHDatum* record = nullptr;
  for (unsigned int k = 1; k <= count && !nodeId.Size(); ++k) {
    const VelPDMDHString id(k);
    if (!connections || sources.Find(id)) continue;
    VelPDMDHDatum* candidate = properties.Find(id);
    if (MemberOf(candidate, "productid") == safeProductId || MemberOf(candidate, "repid") == safeRepId) {
      nodeId = id;
      record = candidate;
    }
  }
  if (!nodeId.Size()) {
    LogState(
        "Logging state at end of VelPDMDHJsonManager::RefreshProductInfo - after being unable to find requested "
        "Product/Rep");
    return;
  }

  VelPDMDHDatum* node = GetNodeByID(nodeId);
  if (node && safeName.Size()) node->SetMemberValue("name", safeName);
  // A new image belongs to a new representation time only.
  if (safeRepTime.Size() && safeRepTime != MemberOf(record, "reptime")) {
    if (record) record->SetMemberValue("reptime", safeRepTime);
    if (node && safeImageUrl.Size()) node->SetMemberValue("imageurl", safeImageUrl);
  }
  UpdateVault();
  ClearError();

  LogState("Logging state at end of VelPDMDHJsonManager::RefreshProductInfo");
}

HRESULT VelPDMDHJsonManager::SetStatusFlag(VelPDMDHString productId, VelPDMDHString repId, VelPDMDHString status,
                                           VelPDMDHString repTime) {
  const unsigned int count = GetNumNodes();
  if (!root_ || count == 0) return E_FAIL;

  // The identifiers arrive as the map stores them (the image pass reads them
  // from the map) and are compared as they are. The status is stored, so it
  // is escaped like every other text that reaches the map.
  const VelPDMDHString safeStatus = VelPDMDHString::MakeSafe(status);
  const RecordIndex nodes(GetNodesDatum(), "id");
  const RecordIndex properties(GetNodePropertiesDatum(), "id");
  HRESULT hr = E_FAIL;
  bool changed = false;
  for (unsigned int k = 1; k <= count; ++k) {
    const VelPDMDHString id(k);
    const VelPDMDHDatum* record = properties.Find(id);
    if (!record || record->GetMemberValue("productid") != productId || record->GetMemberValue("repid") != repId)
      continue;
    if (repTime.Size() && record->GetMemberValue("reptime") != repTime) continue;
    hr = S_OK;
    VelPDMDHDatum* node = nodes.Find(id);
    if (node && safeStatus.Size() && node->GetMemberValue("status") != safeStatus) {
      node->SetMemberValue("status", safeStatus);
      changed = true;
    }
  }
  // The classification reads only ids and connections, which a status never
  // changes: one run after the walk gives what a run after each change gives.
  if (changed) UpdateVault();
  return hr;
}
