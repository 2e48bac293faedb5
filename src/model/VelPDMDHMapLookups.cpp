/*
 * Indexes the three map sections on construction and leaves the per-product tables until a query
 * first needs them; one walk over the node numbers then fills them together. Appended extends the
 * indexes in place but empties the tables, so references handed out from them earlier no longer
 * hold.
 */
#include "VelPDMDHMapLookups.h"

namespace vel_pdmdh {

MapLookups::MapLookups(const VelPDMDHDatum* nodes, const VelPDMDHDatum* connections,
                       const VelPDMDHDatum* properties)
    : nodes(nodes, "id"),
      properties(properties, "id"),
      sources(connections, "src"),
      count(CountOf(nodes)),
      connectionsExist(connections != nullptr) {}

void MapLookups::Appended(VelPDMDHDatum* node, VelPDMDHDatum* nodeProperties, VelPDMDHDatum* connection) {
  nodes.Append(node);
  properties.Append(nodeProperties);
  sources.Append(connection);
  ++count;
  // The leaves and the products' nodes are worked out again on first use.
  productLookupsMade_ = false;
  // The rebuild only adds, so leftovers would repeat numbers and keep a node as leaf after the new
  // connection gave it a child.
  leaves_.clear();
  nodesOf_.clear();
  firstLeafOfProduct_.clear();
  firstLeafOfRep_.clear();
}

void MapLookups::MakeProductLookups() const {
  if (productLookupsMade_) return;
  productLookupsMade_ = true;
  nodesOf_.reserve(count);
  leaves_.reserve(count);
  for (unsigned int k = 1; k <= count; ++k) {
    const VelPDMDHDatum* record = properties.Find(k);
    const std::string_view productId = MemberView(record, "productid");
    const std::string_view repId = MemberView(record, "repid");
    if (record) nodesOf_[Pair(productId, repId)].push_back(k);
    if (IsLeaf(k)) {
      leaves_.push_back(k);
      // emplace keeps an existing entry, so with k ascending the lowest number stays: leaves 3 and
      // 5 sharing a product give 3.
      firstLeafOfProduct_.emplace(productId, k);
      firstLeafOfRep_.emplace(repId, k);
    }
  }
}

const std::vector<unsigned int>& MapLookups::NodesOf(std::string_view productId, std::string_view repId) const {
  MakeProductLookups();
  static const std::vector<unsigned int> none;
  const auto found = nodesOf_.find(Pair(productId, repId));
  return found == nodesOf_.end() ? none : found->second;
}

unsigned int MapLookups::FirstLeafOf(std::string_view productId, std::string_view repId) const {
  MakeProductLookups();
  const auto byProduct = firstLeafOfProduct_.find(productId);
  const auto byRep = firstLeafOfRep_.find(repId);
  const unsigned int first = byProduct == firstLeafOfProduct_.end() ? 0 : byProduct->second;
  const unsigned int second = byRep == firstLeafOfRep_.end() ? 0 : byRep->second;
  // 0 means no match, as node numbers start at 1; compared directly, 0 and 7 would give 0.
  if (!first) return second;
  if (!second) return first;
  return first < second ? first : second;
}

}  // namespace vel_pdmdh
