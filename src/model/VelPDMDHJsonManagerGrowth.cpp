// Map growth: design points and design branches, the three records they
// create (node, connection, node properties), the classification of the
// nodes into leaves and non-leaves after each change, and the concept-point
// change test with the save time stamp it reads.
//
// New ids are the record count of their section plus one. Nothing is ever
// removed, so a map grown here numbers its nodes and connections 1, 2, ... in
// document order; no id is checked for uniqueness.
#include "VelPDMDHJsonManager.h"

#include "VelPDMDHMapLookups.h"
#include "VelPDMDHRecordIndex.h"

#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using vel_pdmdh::Append;
using vel_pdmdh::MemberView;
using vel_pdmdh::RecordIndex;

const char kSaveTimeStamp[] = "savetimestampafterpreviousconceptpoint";

}  // namespace

HRESULT VelPDMDHJsonManager::AddDesignPoint(const VelPDMDHString& nodeId, const VelPDMDHString& name,
                                            const VelPDMDHString& description, const VelPDMDHString& author,
                                            const VelPDMDHString& createdDate, const VelPDMDHString& repTime,
                                            const VelPDMDHString& saveTimeStamp) {
  LogState("Logging state at start of VelPDMDHJsonManager::AddDesignPoint");

  const VelPDMDHString safeNodeId = VelPDMDHString::MakeSafe(nodeId);
  const VelPDMDHString safeName = VelPDMDHString::MakeSafe(name);
  const VelPDMDHString safeDescription = VelPDMDHString::MakeSafe(description);
  const VelPDMDHString safeAuthor = VelPDMDHString::MakeSafe(author);
  const VelPDMDHString safeCreatedDate = VelPDMDHString::MakeSafe(createdDate);
  const VelPDMDHString safeRepTime = VelPDMDHString::MakeSafe(repTime);
  const VelPDMDHString safeSaveTimeStamp = VelPDMDHString::MakeSafe(saveTimeStamp);

  ClearError();

  if (root_ && GetConnectionsDatum() && IsLeafNodeID(safeNodeId)) {
    // A product unchanged since its previous concept point gives nothing new
    // to freeze.
    if (!HasProductChangedAfterPreviousConceptPoint(safeNodeId)) return S_FALSE;
    const HRESULT hr = AddNode(safeNodeId, safeName, safeDescription, safeAuthor, safeCreatedDate,
                               safeRepTime, safeSaveTimeStamp);
    LogState("Logging state at end of VelPDMDHJsonManager::AddDesignPoint");
    return hr;
  }
  return FailureReturn(VelPDMDHString(
      "VelPDMDHJsonManager::AddDesignPoint tried to add a Design Point to a node that is not a leaf node"));
}

HRESULT VelPDMDHJsonManager::AddBranch(const VelPDMDHString& nodeId, const VelPDMDHString& name,
                                       const VelPDMDHString& imageUrl, const VelPDMDHString& description,
                                       const VelPDMDHString& repTime, const VelPDMDHString& productId,
                                       const VelPDMDHString& repId, const VelPDMDHString& author,
                                       const VelPDMDHString& createdDate) {
  LogState("Logging state at start of VelPDMDHJsonManager::AddBranch");

  const VelPDMDHString safeNodeId = VelPDMDHString::MakeSafe(nodeId);
  const VelPDMDHString safeName = VelPDMDHString::MakeSafe(name);
  const VelPDMDHString safeImageUrl = VelPDMDHString::MakeSafe(imageUrl);
  const VelPDMDHString safeDescription = VelPDMDHString::MakeSafe(description);
  const VelPDMDHString safeRepTime = VelPDMDHString::MakeSafe(repTime);
  const VelPDMDHString safeProductId = VelPDMDHString::MakeSafe(productId);
  const VelPDMDHString safeRepId = VelPDMDHString::MakeSafe(repId);
  const VelPDMDHString safeAuthor = VelPDMDHString::MakeSafe(author);
  const VelPDMDHString safeCreatedDate = VelPDMDHString::MakeSafe(createdDate);

  ClearError();

  // A live product that changed since its previous concept point is branched
  // beside itself, from the state it grew from; an unchanged one, or a frozen
  // node, is branched below itself.
  VelPDMDHString parentId = safeNodeId;
  if (root_ && GetConnectionsDatum() && IsLeafNodeID(safeNodeId) &&
      HasProductChangedAfterPreviousConceptPoint(safeNodeId)) {
    parentId = GetNodeParentID(safeNodeId);
  }

  // The new branch starts with its save time stamp equal to its
  // representation time: it counts as unchanged until that time moves.
  const HRESULT hr = AddNode(parentId, safeName, safeImageUrl, safeDescription, safeRepTime, safeProductId,
                             safeRepId, safeAuthor, safeCreatedDate, VelPDMDHString(), safeRepTime);

  LogState("Logging state at end of VelPDMDHJsonManager::AddBranch");
  return hr;
}

HRESULT VelPDMDHJsonManager::AddNode(const VelPDMDHString& parentId, const VelPDMDHString& name,
                                     const VelPDMDHString& imageUrl, const VelPDMDHString& description,
                                     const VelPDMDHString& repTime, const VelPDMDHString& productId,
                                     const VelPDMDHString& repId, const VelPDMDHString& author,
                                     const VelPDMDHString& createdDate,
                                     const VelPDMDHString& newParentRepTime,
                                     const VelPDMDHString& saveTimeStamp) {
  const bool parentWasLeaf = IsLeafNodeID(parentId);
  if (parentWasLeaf) {
    // The live product stops being live here: its concept-point stamp no
    // longer applies.
    if (VelPDMDHDatum* parentProperties = GetNodePropertiesByID(parentId)) {
      if (newParentRepTime.Size()) SetMember(parentProperties, "reptime", newParentRepTime);
      SetMember(parentProperties, kSaveTimeStamp, VelPDMDHString());
    }
  }

  const VelPDMDHString nodeId(GetNumNodes() + 1);
  const VelPDMDHString connectionId(GetNumConnections() + 1);
  const VelPDMDHString type(parentWasLeaf ? "iteration" : "branch");

  // Lookups made before take the three new records in rather than being
  // made afresh from the whole map; a section that is missing discards its
  // record, and then they are made afresh.
  const bool grow = CurrentLookups() && GetNodesDatum() && GetNodePropertiesDatum() && GetConnectionsDatum();
  const bool wasClassified = grow && IsClassified();
  VelPDMDHDatum* const node = MakeNode(nodeId, name, imageUrl, description, author, createdDate);
  VelPDMDHDatum* const properties = MakeNodeProperties(nodeId, productId, repId, repTime, saveTimeStamp);
  VelPDMDHDatum* const connection = MakeConnection(connectionId, parentId, nodeId, type);
  Append(GetNodesDatum(), node);
  Append(GetNodePropertiesDatum(), properties);
  Append(GetConnectionsDatum(), connection);
  if (grow) {
    lookups_->Appended(node, properties, connection);
    lookupsChangeCount_ = VelPDMDHDatum::ChangeCount();
  }

  // On a map classified before, the step changes the classes of two numbers
  // at most: the new node's and its parent's, which stops being a leaf. That
  // holds while no node-properties record carries two ids (one record is
  // then found by one number only).
  if (wasClassified && !lookups_->properties.SomeRecordHasTheKeyTwice()) {
    std::vector<unsigned int> numbers{GetNumNodes()};
    const unsigned int parent = RecordIndex::Number(vel_pdmdh::View(parentId));
    if (parent >= 1 && parent < GetNumNodes()) numbers.push_back(parent);
    ClassifyNumbers(numbers);
    return S_OK;
  }
  UpdateVault();
  return S_OK;
}

HRESULT VelPDMDHJsonManager::AddNode(const VelPDMDHString& nodeId, const VelPDMDHString& name,
                                     const VelPDMDHString& description, const VelPDMDHString& author,
                                     const VelPDMDHString& createdDate, const VelPDMDHString& newRepTime,
                                     const VelPDMDHString& saveTimeStamp) {
  // The node becomes the design point and hands its previous data to the
  // new live node below it; its image address stays.
  VelPDMDHString liveName, liveImageUrl, liveDescription, liveAuthor, liveCreatedDate;
  if (VelPDMDHDatum* node = GetNodeByID(nodeId)) {
    liveName = node->GetMemberValue("name");
    liveImageUrl = node->GetMemberValue("imageurl");
    liveDescription = node->GetMemberValue("desc");
    liveAuthor = node->GetMemberValue("createdby");
    liveCreatedDate = node->GetMemberValue("createddate");
    SetMember(node, "name", name);
    SetMember(node, "desc", description);
    SetMember(node, "createdby", author);
    SetMember(node, "createddate", createdDate);
  }

  VelPDMDHString liveProductId, liveRepId, liveRepTime;
  if (const VelPDMDHDatum* properties = GetNodePropertiesByID(nodeId)) {
    liveProductId = properties->GetMemberValue("productid");
    liveRepId = properties->GetMemberValue("repid");
    liveRepTime = properties->GetMemberValue("reptime");
  }

  return AddNode(nodeId, liveName, liveImageUrl, liveDescription, liveRepTime, liveProductId, liveRepId,
                 liveAuthor, liveCreatedDate, newRepTime, saveTimeStamp);
}

VelPDMDHDatum* VelPDMDHJsonManager::MakeNode(const VelPDMDHString& id, const VelPDMDHString& name,
                                             const VelPDMDHString& imageUrl,
                                             const VelPDMDHString& description, const VelPDMDHString& author,
                                             const VelPDMDHString& createdDate) {
  // "type" and "rmbmenu" hold only until the classification that ends every
  // growth step.
  VelPDMDHDatum* node = new VelPDMDHDatum(VelPDMDHString(), VelPDMDHString());
  node->AddChild("id", id);
  node->AddChild("on", "y");
  node->AddChild("name", name);
  node->AddChild("imageurl", imageUrl);
  node->AddChild("rmbmenu", "2");
  node->AddChild("type", "special");
  node->AddChild("desc", description);
  node->AddChild("createdby", author);
  node->AddChild("createddate", createdDate);
  node->AddChild("modifiedby", "");
  node->AddChild("modifieddate", "");
  node->AddChild("status", "none");
  return node;
}

VelPDMDHDatum* VelPDMDHJsonManager::MakeNodeProperties(const VelPDMDHString& id,
                                                       const VelPDMDHString& productId,
                                                       const VelPDMDHString& repId,
                                                       const VelPDMDHString& repTime,
                                                       const VelPDMDHString& saveTimeStamp) {
  VelPDMDHDatum* properties = new VelPDMDHDatum(VelPDMDHString(), VelPDMDHString());
  properties->AddChild("id", id);
  properties->AddChild("productid", productId);
  properties->AddChild("repid", repId);
  properties->AddChild("reptime", repTime);
  properties->AddChild("vault", "normal");
  properties->AddChild(kSaveTimeStamp, saveTimeStamp);
  return properties;
}

VelPDMDHDatum* VelPDMDHJsonManager::MakeConnection(const VelPDMDHString& id, const VelPDMDHString& sourceId,
                                                   const VelPDMDHString& targetId,
                                                   const VelPDMDHString& type) {
  VelPDMDHDatum* connection = new VelPDMDHDatum(VelPDMDHString(), VelPDMDHString());
  connection->AddChild("id", id);
  connection->AddChild("on", "y");
  connection->AddChild("src", sourceId);
  connection->AddChild("trg", targetId);
  connection->AddChild("type", type);
  return connection;
}

void VelPDMDHJsonManager::ClassifyNumbers(const std::vector<unsigned int>& numbers) {
  // What the loop of UpdateVault writes for these numbers, when no record is
  // found by two of them.
  const vel_pdmdh::MapLookups& lookups = Lookups();
  for (const unsigned int k : numbers) {
    const bool leaf = lookups.connectionsExist && !lookups.sources.Find(k);
    if (VelPDMDHDatum* node = lookups.nodes.Find(k)) {
      SetMemberIfChanged(node, "type", leaf ? "leaf" : "nonleaf");
      SetMemberIfChanged(node, "rmbmenu", leaf ? "1" : "2");
    }
    if (VelPDMDHDatum* record = lookups.properties.Find(k)) {
      SetMemberIfChanged(record, "vault", leaf ? "normal" : "iteration");
    }
  }
  classifiedRoot_ = root_.get();
  classifiedChangeCount_ = VelPDMDHDatum::ChangeCount();
}

void VelPDMDHJsonManager::UpdateVault() {
  const unsigned int count = GetNumNodes();
  if (count < 1) return;
  // Classifying reads only ids and connections and writes what they give, so
  // on a map that no datum changed since the last run it would write nothing.
  if (classifiedRoot_ == root_.get() && classifiedChangeCount_ == VelPDMDHDatum::ChangeCount()) return;

  // Only "vault", "type" and "rmbmenu" change below, never an "id" or a
  // "src", so the lookups stay those of the map throughout.
  const vel_pdmdh::MapLookups& lookups = Lookups();
  const RecordIndex& nodes = lookups.nodes;
  const RecordIndex& properties = lookups.properties;
  const RecordIndex& sources = lookups.sources;
  const bool connections = lookups.connectionsExist;

  // Every node-properties record that a node number finds ends "iteration",
  // unless the number of a leaf finds it too, which makes it "normal". A
  // value is written only where it changes, so after a change only the few
  // nodes it reclassified are written.
  // Only a record with two ids can be found by two numbers; the set of the
  // records that leaves find is needed only then.
  const bool foundTwice = properties.SomeRecordHasTheKeyTwice();
  std::vector<std::pair<VelPDMDHDatum*, bool>> vaults;
  std::unordered_set<const VelPDMDHDatum*> normal;
  for (unsigned int k = 1; k <= count; ++k) {
    const bool leaf = connections && !sources.Find(k);
    if (VelPDMDHDatum* node = nodes.Find(k)) {
      SetMemberIfChanged(node, "type", leaf ? "leaf" : "nonleaf");
      SetMemberIfChanged(node, "rmbmenu", leaf ? "1" : "2");
    }
    if (VelPDMDHDatum* record = properties.Find(k)) {
      vaults.emplace_back(record, leaf);
      if (leaf && foundTwice) normal.insert(record);
    }
  }
  for (const auto& [record, leaf] : vaults)
    SetMemberIfChanged(record, "vault", leaf || normal.count(record) ? "normal" : "iteration");
  classifiedRoot_ = root_.get();
  classifiedChangeCount_ = VelPDMDHDatum::ChangeCount();
}

bool VelPDMDHJsonManager::HasProductChangedAfterPreviousConceptPoint(const VelPDMDHString& nodeId) {
  // A node without a parent has no previous concept point to compare with.
  if (GetNodeParentID(nodeId) == VelPDMDHString("0")) return true;

  // Both stamps compared as the map stores them; a missing record or member
  // reads as the empty stamp.
  const std::string_view repTime = MemberView(GetNodePropertiesByID(nodeId), "reptime");
  const std::string_view saveTimeStamp =
      MemberView(GetNodePropertiesByID(VelPDMDHString::MakeSafe(nodeId)), kSaveTimeStamp);
  return !(saveTimeStamp.empty() || saveTimeStamp == repTime);
}

HRESULT VelPDMDHJsonManager::GetSaveTimeStampAfterPreviousConceptPoint(VelPDMDHString nodeId,
                                                                       VelPDMDHString& timeStamp) {
  timeStamp = VelPDMDHString();
  const VelPDMDHDatum* properties = GetNodePropertiesByID(VelPDMDHString::MakeSafe(nodeId));
  if (!properties) return E_FAIL;
  // A record without the member reads as the empty stamp.
  timeStamp = properties->GetMemberValue(kSaveTimeStamp);
  return S_OK;
}

HRESULT VelPDMDHJsonManager::SetSaveTimeStampAfterPreviousConceptPoint(VelPDMDHString nodeId,
                                                                       VelPDMDHString timeStamp) {
  const VelPDMDHString safeNodeId = VelPDMDHString::MakeSafe(nodeId);
  const VelPDMDHString safeTimeStamp = VelPDMDHString::MakeSafe(timeStamp);
  if (!root_ || !GetConnectionsDatum() || !IsLeafNodeID(safeNodeId)) return E_FAIL;
  VelPDMDHDatum* properties = GetNodePropertiesByID(safeNodeId);
  if (!properties) return E_FAIL;
  SetMember(properties, kSaveTimeStamp, safeTimeStamp);
  return S_OK;
}
