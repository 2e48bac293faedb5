// Products of a real PLM database and a design map over them, for the
// workflow benchmarks: every node names a product and a state that the
// database has, so that loading the map finds them and its pictures can be
// drawn.
#pragma once

#include "VelUnicodeString.h"

#include <string>
#include <vector>

namespace productmaps {

// One product of the map and the states of its 3D shape, oldest first: the
// last is its current state, the others its kept iterations.
struct MapProduct {
  std::string physicalId;
  std::string shapeId;
  std::string productId;  // design-history ids, as the map holds them
  std::string repId;
  std::string title;
  std::vector<std::string> stamps;
};

// Makes products (a small part each, its shape saved states times: states - 1
// kept iterations) in the session's database, and shows the first one in
// an editor window, as the product the user works on. False with error on
// failure.
bool MakeProducts(unsigned int products, unsigned int states, std::vector<MapProduct>& made, std::string& error);

// The compact text of a map over products: per product a chain of its kept
// states as design points ending in its live leaf, and product k > 0 a
// branch below the first design point of product (k - 1) / 2; a comment on
// every third node. products.size() * states nodes.
std::string MapText(const std::vector<MapProduct>& products);

// The identity of the first product as the host's panel hands it over.
struct Selection {
  VelUnicodeString id, title, repId, repTime;
};
Selection SelectionOf(const MapProduct& product);

}  // namespace productmaps
