// Map queries: records by id, node data and properties, parents, leaves,
// section counts, the live products by number and the node of a product.
//
// Every answer is that of a scan of the section in document order that takes
// the first match. The walks over node numbers 1..N answer from the map's
// lookups (the set of connection sources and the first record of each id,
// VelPDMDHMapLookups.h), made once and kept while no datum changes; single
// look-ups use them when they are at hand and scan otherwise.
//
// Product and representation identifiers and representation times travel
// raw: given ones are matched in the form the map stores them (escaped), and
// stored ones are handed out in their raw form.
#include "VelPDMDHJsonManager.h"

#include "VelPDMDHMapLookups.h"
#include "VelPDMDHRecordIndex.h"

#include <utility>
#include <vector>

namespace {

using vel_pdmdh::CountOf;
using vel_pdmdh::MapLookups;
using vel_pdmdh::MemberView;
using vel_pdmdh::ToRawForm;

}  // namespace

const MapLookups& VelPDMDHJsonManager::Lookups() {
  if (!CurrentLookups()) {
    lookups_.reset();
    lookups_ = std::make_unique<MapLookups>(GetNodesDatum(), GetConnectionsDatum(), GetNodePropertiesDatum());
    lookupsRoot_ = root_.get();
    lookupsChangeCount_ = VelPDMDHDatum::ChangeCount();
  }
  return *lookups_;
}

const MapLookups* VelPDMDHJsonManager::CurrentLookups() const {
  const bool current = lookups_ && lookupsRoot_ == root_.get() && lookupsChangeCount_ == VelPDMDHDatum::ChangeCount();
  return current ? lookups_.get() : nullptr;
}

bool VelPDMDHJsonManager::IsClassified() const {
  return classifiedRoot_ == root_.get() && classifiedChangeCount_ == VelPDMDHDatum::ChangeCount();
}

void VelPDMDHJsonManager::SetMember(VelPDMDHDatum* record, const char* key, const VelPDMDHString& value) {
  if (!record) return;
  const std::string_view name(key);
  const bool looked = name == "id" || name == "src" || name == "productid" || name == "repid";
  const bool classifying = looked || name == "type" || name == "rmbmenu" || name == "vault";
  const bool lookupsCurrent = !looked && CurrentLookups();
  const bool classified = !classifying && IsClassified();
  record->SetMemberValue(key, value);
  // The manager's tree changes only through its own calls, so the change
  // just counted is this one.
  if (lookupsCurrent) lookupsChangeCount_ = VelPDMDHDatum::ChangeCount();
  if (classified) classifiedChangeCount_ = VelPDMDHDatum::ChangeCount();
}

void VelPDMDHJsonManager::SetMemberIfChanged(VelPDMDHDatum* record, const char* key, const VelPDMDHString& value) {
  const VelPDMDHDatum* member = VelPDMDHDatum::FindChildOf(record, key);
  if (member && member->ValueView() == vel_pdmdh::View(value)) return;
  SetMember(record, key, value);
}

VelPDMDHDatum* VelPDMDHJsonManager::GetNodeByID(const VelPDMDHString& nodeId) {
  if (const MapLookups* lookups = CurrentLookups()) return lookups->nodes.Find(nodeId);
  return VelPDMDHDatum::FindElementOf(GetNodesDatum(), "id", nodeId);
}

VelPDMDHDatum* VelPDMDHJsonManager::GetNodePropertiesByID(const VelPDMDHString& nodeId) {
  if (const MapLookups* lookups = CurrentLookups()) return lookups->properties.Find(nodeId);
  return VelPDMDHDatum::FindElementOf(GetNodePropertiesDatum(), "id", nodeId);
}

void VelPDMDHJsonManager::GetNodePropertiesByID(const VelPDMDHString& nodeId, VelPDMDHString& productId,
                                                VelPDMDHString& repId) {
  const VelPDMDHDatum* properties = GetNodePropertiesByID(nodeId);
  if (!properties) return;
  // A member the record lacks reads as the empty text.
  productId = properties->GetMemberValue("productid");
  repId = properties->GetMemberValue("repid");
  ToRawForm(productId);
  ToRawForm(repId);
}

HRESULT VelPDMDHJsonManager::GetNodeData(const VelPDMDHString& nodeId, VelPDMDHString& name,
                                         VelPDMDHString& imageUrl, VelPDMDHString& on,
                                         VelPDMDHString& rmbMenu, VelPDMDHString& type,
                                         VelPDMDHString& description) {
  const VelPDMDHDatum* node = GetNodeByID(nodeId);
  if (!node) return E_FAIL;
  name = node->GetMemberValue("name");
  imageUrl = node->GetMemberValue("imageurl");
  on = node->GetMemberValue("on");
  rmbMenu = node->GetMemberValue("rmbmenu");
  type = node->GetMemberValue("type");
  description = node->GetMemberValue("desc");
  return S_OK;
}

HRESULT VelPDMDHJsonManager::GetNodeProperties(const VelPDMDHString& nodeId, VelPDMDHString& productId,
                                               VelPDMDHString& repId, VelPDMDHString& repTime,
                                               VelPDMDHString& vault) {
  const VelPDMDHDatum* properties = GetNodePropertiesByID(nodeId);
  if (!properties) return E_FAIL;
  productId = properties->GetMemberValue("productid");
  repId = properties->GetMemberValue("repid");
  repTime = properties->GetMemberValue("reptime");
  vault = properties->GetMemberValue("vault");
  ToRawForm(productId);
  ToRawForm(repId);
  ToRawForm(repTime);
  return S_OK;
}

void VelPDMDHJsonManager::GetPastStates(std::vector<PastState>& states) {
  states.clear();
  const unsigned int count = GetNumNodes();
  if (count == 0) return;
  // The lookups find by number what IsLeafNodeID and GetNodeProperties find
  // by the number's decimal text.
  const MapLookups& lookups = Lookups();
  pastStateTexts_.clear();
  // A stored text is its raw form unless it holds a backslash (ToRawForm).
  auto raw = [this](std::string_view stored) -> std::string_view {
    if (stored.find('\\') == std::string_view::npos) return stored;
    VelPDMDHString text(stored.data(), static_cast<unsigned int>(stored.size()));
    ToRawForm(text);
    return pastStateTexts_.emplace_back(text.ToCharString(), text.Size());
  };
  states.reserve(count);
  for (unsigned int number = 1; number <= count; ++number) {
    if (lookups.IsLeaf(number)) continue;
    const VelPDMDHDatum* properties = lookups.properties.Find(number);
    if (!properties) continue;
    states.push_back({raw(MemberView(properties, "productid")), raw(MemberView(properties, "repid")),
                      raw(MemberView(properties, "reptime"))});
  }
}

VelPDMDHDatum* VelPDMDHJsonManager::GetNodeParent(VelPDMDHDatum* node) {
  // Without a node the lookups run with the empty id, like those of a node
  // that lacks its "id".
  const VelPDMDHString id = node ? node->GetMemberValue("id") : VelPDMDHString();
  const VelPDMDHDatum* connection = VelPDMDHDatum::FindElementOf(GetConnectionsDatum(), "trg", id);
  const VelPDMDHString source = connection ? connection->GetMemberValue("src") : VelPDMDHString();
  return GetNodeByID(source);
}

VelPDMDHString VelPDMDHJsonManager::GetNodeParentID(const VelPDMDHString& nodeId) {
  VelPDMDHString parentId("0");
  if (!root_ || !GetNodesDatum()) return parentId;
  VelPDMDHDatum* node = GetNodeByID(nodeId);
  if (!node) return parentId;
  if (const VelPDMDHDatum* parent = GetNodeParent(node)) parentId = parent->GetMemberValue("id");
  return parentId;
}

bool VelPDMDHJsonManager::IsLeafNodeID(const VelPDMDHString& nodeId) {
  if (const MapLookups* lookups = CurrentLookups()) return lookups->connectionsExist && !lookups->sources.Find(nodeId);
  const VelPDMDHDatum* connections = GetConnectionsDatum();
  return connections && !VelPDMDHDatum::FindElementOf(connections, "src", nodeId);
}

unsigned int VelPDMDHJsonManager::GetNumNodes() { return CountOf(GetNodesDatum()); }

unsigned int VelPDMDHJsonManager::GetNumConnections() { return CountOf(GetConnectionsDatum()); }

unsigned int VelPDMDHJsonManager::GetNumPeople() { return CountOf(GetPeopleDatum()); }

unsigned int VelPDMDHJsonManager::GetNumComments() { return CountOf(GetCommentsDatum()); }

unsigned int VelPDMDHJsonManager::GetNumProducts() {
  if (GetNumNodes() == 0 || !GetConnectionsDatum()) return 0;
  return static_cast<unsigned int>(Lookups().Leaves().size());
}

void VelPDMDHJsonManager::GetProduct(unsigned int productNumber, VelPDMDHString& nodeId,
                                     VelPDMDHString& productId, VelPDMDHString& repId,
                                     VelPDMDHString& repTime, VelPDMDHString& vault) {
  // The productNumber-th leaf in node-number order.
  const MapLookups& lookups = Lookups();
  if (productNumber < 1 || productNumber > lookups.Leaves().size()) return;
  const unsigned int k = lookups.Leaves()[productNumber - 1];
  nodeId = VelPDMDHString(k);
  if (const VelPDMDHDatum* properties = lookups.properties.Find(k)) {
    productId = properties->GetMemberValue("productid");
    repId = properties->GetMemberValue("repid");
    repTime = properties->GetMemberValue("reptime");
    vault = properties->GetMemberValue("vault");
    ToRawForm(productId);
    ToRawForm(repId);
    ToRawForm(repTime);
  }
}

unsigned int VelPDMDHJsonManager::GetNodeIDAsInt(const VelPDMDHString& productId,
                                                 const VelPDMDHString& repId) {
  if (!root_ || GetNumNodes() == 0) return 0;
  // The first leaf whose record has the product or the representation; a
  // missing record reads as empty identifiers.
  const vel_pdmdh::StoredForm storedProductId(productId), storedRepId(repId);
  return Lookups().FirstLeafOf(storedProductId.Text(), storedRepId.Text());
}

VelPDMDHJsonManager::LiveNode VelPDMDHJsonManager::GetLiveNode(const VelPDMDHString& productId,
                                                                const VelPDMDHString& repId) {
  LiveNode live;
  live.number = GetNodeIDAsInt(productId, repId);
  if (!root_) return live;
  // GetNodeData and GetNodeProperties of the number's decimal text: the
  // lookups find by number what they find by that text.
  const MapLookups& lookups = Lookups();
  if (const VelPDMDHDatum* node = lookups.nodes.Find(live.number)) {
    live.hasNode = true;
    live.name = MemberView(node, "name");
  }
  if (const VelPDMDHDatum* properties = lookups.properties.Find(live.number)) {
    live.hasProperties = true;
    live.repTime = MemberView(properties, "reptime");
  }
  return live;
}

VelPDMDHString VelPDMDHJsonManager::GetNodeID(const VelPDMDHString& productId, const VelPDMDHString& repId) {
  return VelPDMDHString(GetNodeIDAsInt(productId, repId));
}

VelPDMDHDatum* VelPDMDHJsonManager::GetPersonByLogin(const VelPDMDHString& login) {
  return VelPDMDHDatum::FindElementOf(GetPeopleDatum(), "login", login);
}
