// Refresh and status flags: bringing the data that the map copies from its
// products (titles, descriptions, modification data, representation time,
// image address, status) up to date.
//
// All three operations walk the node numbers 1 to N, N being the number of
// node records, and use for each number the first node record and the first
// node-properties record with that id. They answer from the map's lookups
// (VelPDMDHMapLookups.h): the node numbers of a product, the first leaf of a
// product, the records by number. None of them changes an "id", "src",
// "productid" or "repid", so the lookups stay those of the map for the whole
// call.
//
// Identifiers and representation times are given raw, as the PLM database
// gives them, and matched in the form the map stores them (escaped, as the
// growth operations store them); every text written is stored escaped.
#include "VelPDMDHJsonManager.h"

#include "VelPDMDHMapLookups.h"
#include "VelPDMDHRecordIndex.h"

namespace {

using vel_pdmdh::MapLookups;
using vel_pdmdh::MemberView;
using vel_pdmdh::StoredForm;
using vel_pdmdh::View;

}  // namespace

HRESULT VelPDMDHJsonManager::RefreshNodeData(const VelPDMDHString& productId, const VelPDMDHString& repId,
                                             const VelPDMDHString& repTime, const VelPDMDHString& name,
                                             const VelPDMDHString& description,
                                             const VelPDMDHString& modifiedBy,
                                             const VelPDMDHString& modifiedDate) {
  const unsigned int count = GetNumNodes();
  if (!root_ || count == 0) return E_FAIL;

  // The first node number whose record has the product, representation and
  // representation time.
  const StoredForm storedProductId(productId), storedRepId(repId), storedRepTime(repTime);
  const MapLookups& lookups = Lookups();
  VelPDMDHString nodeId;
  for (const unsigned int k : lookups.NodesOf(storedProductId.Text(), storedRepId.Text())) {
    if (MemberView(lookups.properties.Find(k), "reptime") == storedRepTime.Text()) {
      nodeId = VelPDMDHString(k);
      break;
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
    if (update.value.Size() && View(update.value) != MemberView(node, update.key)) {
      SetMember(node, update.key, update.value);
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
  const MapLookups& lookups = Lookups();
  const unsigned int k = lookups.FirstLeafOf(View(safeProductId), View(safeRepId));
  const VelPDMDHString nodeId = k ? VelPDMDHString(k) : VelPDMDHString();
  VelPDMDHDatum* record = k ? lookups.properties.Find(k) : nullptr;
  if (!nodeId.Size()) {
    LogState(
        "Logging state at end of VelPDMDHJsonManager::RefreshProductInfo - after being unable to find requested "
        "Product/Rep");
    return;
  }

  VelPDMDHDatum* node = GetNodeByID(nodeId);
  if (node && safeName.Size()) SetMember(node, "name", safeName);
  // A new image belongs to a new representation time only.
  if (safeRepTime.Size() && View(safeRepTime) != MemberView(record, "reptime")) {
    if (record) SetMember(record, "reptime", safeRepTime);
    if (node && safeImageUrl.Size()) SetMember(node, "imageurl", safeImageUrl);
  }
  UpdateVault();
  ClearError();

  LogState("Logging state at end of VelPDMDHJsonManager::RefreshProductInfo");
}

HRESULT VelPDMDHJsonManager::SetStatusFlag(VelPDMDHString productId, VelPDMDHString repId, VelPDMDHString status,
                                           VelPDMDHString repTime) {
  const unsigned int count = GetNumNodes();
  if (!root_ || count == 0) return E_FAIL;

  const StoredForm storedProductId(productId), storedRepId(repId), storedRepTime(repTime);
  const VelPDMDHString safeStatus = VelPDMDHString::MakeSafe(status);
  // A status is not looked up, so the lookups hold for the whole walk even
  // when statuses change.
  const MapLookups& lookups = Lookups();
  HRESULT hr = E_FAIL;
  bool changed = false;
  for (const unsigned int k : lookups.NodesOf(storedProductId.Text(), storedRepId.Text())) {
    if (repTime.Size() && MemberView(lookups.properties.Find(k), "reptime") != storedRepTime.Text()) continue;
    hr = S_OK;
    VelPDMDHDatum* node = lookups.nodes.Find(k);
    if (node && safeStatus.Size() && MemberView(node, "status") != View(safeStatus)) {
      SetMember(node, "status", safeStatus);
      changed = true;
    }
  }
  // The classification reads only ids and connections, which a status never
  // changes: one run after the walk gives what a run after each change gives.
  if (changed) UpdateVault();
  return hr;
}
