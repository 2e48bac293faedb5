// VelPDMDHMapLookups: what the map operations look up by node number, worked
// out once from a map and kept while no datum changes (internal to the
// model).
//
// The image pass after a load asks, for every product, for the p-th live
// product, the nodes of a product, the live node of a product and the node
// of an id. Each answer is that of a scan in document order taking the first
// match; worked out afresh per call they would make the pass quadratic in
// the size of the map. The manager keeps one of these with the change count
// it was made at (VelPDMDHDatum::ChangeCount) and makes a new one once that
// count has moved.
//
// The products' lookups are keyed by views of the records' "productid" and
// "repid" values, not copies: those values stay where they are while the
// lookups hold, since writing one of them (or any "id" or "src") moves the
// change count without the manager keeping the lookups.
#pragma once

#include "VelPDMDHRecordIndex.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vel_pdmdh {

class MapLookups {
 public:
  MapLookups(const VelPDMDHDatum* nodes, const VelPDMDHDatum* connections, const VelPDMDHDatum* properties);

  // Node records (by "id"), node-properties records (by "id") and
  // connections (by "src"). Read-only but for Appended.
  RecordIndex nodes;
  RecordIndex properties;
  RecordIndex sources;
  // The number of node records: node numbers run 1..count.
  unsigned int count;
  // Whether the map has "connections": without it no node is a leaf.
  const bool connectionsExist;

  // Takes in a node record, its node-properties record and a connection,
  // each just appended to the end of its section (which all three exist):
  // the lookups then answer as ones made afresh from the grown map, without
  // a walk over it.
  void Appended(VelPDMDHDatum* node, VelPDMDHDatum* nodeProperties, VelPDMDHDatum* connection);

  bool IsLeaf(unsigned int number) const { return connectionsExist && !sources.Find(number); }
  // The node numbers of the leaves, ascending.
  const std::vector<unsigned int>& Leaves() const {
    MakeProductLookups();
    return leaves_;
  }
  // The node numbers, ascending, whose first node-properties record has
  // exactly this "productid" and "repid".
  const std::vector<unsigned int>& NodesOf(std::string_view productId, std::string_view repId) const;
  // The first leaf whose first node-properties record has this "productid"
  // or this "repid" (a leaf without a record has both empty), or 0.
  unsigned int FirstLeafOf(std::string_view productId, std::string_view repId) const;

 private:
  // A product and representation id pair; the hash mixes both.
  typedef std::pair<std::string_view, std::string_view> Pair;
  struct PairHash {
    std::size_t operator()(const Pair& pair) const {
      const std::size_t first = std::hash<std::string_view>()(pair.first);
      return first ^ (std::hash<std::string_view>()(pair.second) + 0x9e3779b97f4a7c15ull + (first << 6) + (first >> 2));
    }
  };
  // Works out the leaves and the products' nodes on first use: the
  // classification after a change needs only the three indexes.
  void MakeProductLookups() const;

  mutable bool productLookupsMade_ = false;
  mutable std::vector<unsigned int> leaves_;
  mutable std::unordered_map<Pair, std::vector<unsigned int>, PairHash> nodesOf_;
  mutable std::unordered_map<std::string_view, unsigned int> firstLeafOfProduct_;
  mutable std::unordered_map<std::string_view, unsigned int> firstLeafOfRep_;
};

}  // namespace vel_pdmdh
