// Map queries: records by id, node data and properties, parents, leaves,
// section counts, the live products by number and the node of a product.
//
// Every answer is that of a scan of the section in document order that takes
// the first match. The walks over node numbers 1..N build, once per call, the
// set of connection sources and the first record of each id, so that they
// stay linear in the size of the map.
#include "VelPDMDHJsonManager.h"

#include "VelPDMDHRecordIndex.h"

#include <string>
#include <unordered_map>

namespace {

using vel_pdmdh::CountOf;
using vel_pdmdh::RecordIndex;


// Leaf test for many ids: an id is a leaf id exactly when "connections"
// exists and no connection has it as "src".
class LeafTest {
 public:
  explicit LeafTest(const VelPDMDHDatum* connections)
      : exists_(connections != nullptr), sources_(connections, "src") {}
  bool IsLeaf(const VelPDMDHString& nodeId) const { return exists_ && !sources_.Find(nodeId); }

 private:
  bool exists_;
  RecordIndex sources_;
};

}  // namespace

VelPDMDHDatum* VelPDMDHJsonManager::GetNodeByID(const VelPDMDHString& nodeId) {
  return VelPDMDHDatum::FindElementOf(GetNodesDatum(), "id", nodeId);
}

VelPDMDHDatum* VelPDMDHJsonManager::GetNodePropertiesByID(const VelPDMDHString& nodeId) {
  return VelPDMDHDatum::FindElementOf(GetNodePropertiesDatum(), "id", nodeId);
}

void VelPDMDHJsonManager::GetNodePropertiesByID(const VelPDMDHString& nodeId, VelPDMDHString& productId,
                                                VelPDMDHString& repId) {
  const VelPDMDHDatum* properties = GetNodePropertiesByID(nodeId);
  if (!properties) return;
  // A member the record lacks reads as the empty text.
  productId = properties->GetMemberValue("productid");
  repId = properties->GetMemberValue("repid");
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
  return S_OK;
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
  const VelPDMDHDatum* connections = GetConnectionsDatum();
  return connections && !VelPDMDHDatum::FindElementOf(connections, "src", nodeId);
}

unsigned int VelPDMDHJsonManager::GetNumNodes() { return CountOf(GetNodesDatum()); }

unsigned int VelPDMDHJsonManager::GetNumConnections() { return CountOf(GetConnectionsDatum()); }

unsigned int VelPDMDHJsonManager::GetNumPeople() { return CountOf(GetPeopleDatum()); }

unsigned int VelPDMDHJsonManager::GetNumComments() { return CountOf(GetCommentsDatum()); }

unsigned int VelPDMDHJsonManager::GetNumProducts() {
  const unsigned int count = GetNumNodes();
  const VelPDMDHDatum* connections = GetConnectionsDatum();
  if (count == 0 || !connections) return 0;
  const LeafTest leaves(connections);
  unsigned int products = 0;
  for (unsigned int k = 1; k <= count; ++k) {
    if (leaves.IsLeaf(VelPDMDHString(k))) ++products;
  }
  return products;
}

void VelPDMDHJsonManager::GetProduct(unsigned int productNumber, VelPDMDHString& nodeId,
                                     VelPDMDHString& productId, VelPDMDHString& repId,
                                     VelPDMDHString& repTime, VelPDMDHString& vault) {
  const unsigned int count = GetNumNodes();
  const LeafTest leaves(GetConnectionsDatum());
  unsigned int leafNumber = 1;
  for (unsigned int k = 1; k <= count; ++k) {
    const VelPDMDHString id(k);
    if (!leaves.IsLeaf(id)) continue;
    if (leafNumber != productNumber) {
      ++leafNumber;
      continue;
    }
    nodeId = id;
    if (const VelPDMDHDatum* properties = GetNodePropertiesByID(id)) {
      productId = properties->GetMemberValue("productid");
      repId = properties->GetMemberValue("repid");
      repTime = properties->GetMemberValue("reptime");
      vault = properties->GetMemberValue("vault");
    }
    return;
  }
}

unsigned int VelPDMDHJsonManager::GetNodeIDAsInt(const VelPDMDHString& productId,
                                                 const VelPDMDHString& repId) {
  const unsigned int count = GetNumNodes();
  if (!root_ || count == 0) return 0;
  const LeafTest leaves(GetConnectionsDatum());
  const RecordIndex properties(GetNodePropertiesDatum(), "id");
  for (unsigned int k = 1; k <= count; ++k) {
    const VelPDMDHString id(k);
    if (!leaves.IsLeaf(id)) continue;
    // A missing record reads as empty identifiers, so it matches an empty
    // product or representation id.
    const VelPDMDHDatum* record = properties.Find(id);
    const VelPDMDHString recordProductId = record ? record->GetMemberValue("productid") : VelPDMDHString();
    const VelPDMDHString recordRepId = record ? record->GetMemberValue("repid") : VelPDMDHString();
    if (recordProductId == productId || recordRepId == repId) return k;
  }
  return 0;
}

VelPDMDHString VelPDMDHJsonManager::GetNodeID(const VelPDMDHString& productId, const VelPDMDHString& repId) {
  return VelPDMDHString(GetNodeIDAsInt(productId, repId));
}

VelPDMDHDatum* VelPDMDHJsonManager::GetPersonByLogin(const VelPDMDHString& login) {
  return VelPDMDHDatum::FindElementOf(GetPeopleDatum(), "login", login);
}
