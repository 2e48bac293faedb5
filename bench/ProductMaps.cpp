/*
 * Fills the session's database with small box products and writes the JSON text of a design map
 * that refers to them. MakeProducts records the ids and the stamp of each saved state in
 * MapProduct entries; MapText and SelectionOf work from these entries alone and don't touch the
 * database. The order of the stamps carries the meaning: the last one is the live state, so it
 * decides which node is a leaf and what the selection names. Both need at least one stamp per
 * product.
 */
#include "ProductMaps.h"

#include "MapGenerator.h"

#include "VelPDMDHUtils.h"
#include "VelPLMFixture.h"
#include "VelPLMMesh.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"
#include "VelTriangleMesh.h"

namespace productmaps {

namespace {

// A box that differs from state to state, so that every state has content
// of its own and a picture of its own.
VelPLMMesh StateMesh(unsigned int product, unsigned int state) {
  // The second measure grows with the state: product 8 has 21 x 11 x 7 in state 1 and 21 x 12 x 7
  // in state 2.
  const VelTriangleMesh box = VelTriangleMesh::Box(20.0f + product % 7, 10.0f + state, 5.0f + product % 3);
  VelPLMMesh mesh;
  mesh.vertices = box.vertices;
  mesh.indices = box.triangles;
  return mesh;
}

}  // namespace

bool MakeProducts(unsigned int products, unsigned int states, std::vector<MapProduct>& made, std::string& error) {
  VelPLMFixture fixture;
  // The session must be open with a store by now, since the pointer is dereferenced at once.
  VelPLMStore& store = *VelPLMSession::Get().Store();
  // Entries are added once complete, so after a failure made holds just the products finished
  // before it.
  made.clear();
  for (unsigned int k = 0; k < products; ++k) {
    VelPLMNewProduct product;
    product.name = "Bracket-" + std::to_string(k);
    product.title = "Bracket housing " + std::to_string(k);
    const VelTriangleMesh first = VelTriangleMesh::Box(20.0f + k % 7, 10.0f, 5.0f + k % 3);
    product.shape = first;
    VelPLMProductIds ids;
    if (fixture.CreateProduct(product, ids) != S_OK) {
      error = "cannot make a product: " + fixture.LastError();
      return false;
    }
    MapProduct entry;
    entry.physicalId = ids.product;
    entry.shapeId = ids.shape;
    VelPLMObjectInfo info;
    if (store.GetObjectInfo(ids.shape, info) != S_OK) {
      error = "cannot read the shape of a new product";
      return false;
    }
    // Creating the product already gives the first state, so the loop below starts at 1: three
    // states take one creation and two saves.
    entry.stamps.push_back(info.stamp);
    for (unsigned int s = 1; s < states; ++s) {
      std::string stamp;
      if (store.SaveRepresentation(ids.shape, StateMesh(k, s), stamp) != S_OK) {
        error = "cannot save a state of a shape";
        return false;
      }
      entry.stamps.push_back(stamp);
    }
    // The identity as the library reads it from the session.
    VelIPLMComponent_var component;
    // Both id calls write stamp, so the comparison below tests the shape's stamp from the second
    // call against the last save. A mismatch would give map nodes that don't name the current
    // state.
    VelUnicodeString productId, repId, stamp, title, shapeTitle;
    if (VelPLMSession::Get().Bind(ids.product, component) != S_OK ||
        VelPDMDHUtils::GetDesignMapIDParams(component, productId, stamp, title) != S_OK ||
        VelPDMDHUtils::GetDesignMapProductRepRefIDParams(component, repId, stamp, shapeTitle) != S_OK ||
        stamp.ToUTF8() != entry.stamps.back()) {
      error = "cannot read the identity of a new product";
      return false;
    }
    entry.productId = productId.ToUTF8();
    entry.repId = repId.ToUTF8();
    entry.title = title.ToUTF8();
    made.push_back(entry);
  }
  // With no products there is nothing to show, and the call still succeeds.
  if (!made.empty() && fixture.ShowProduct(made.front().physicalId) != S_OK) {
    error = "cannot show the first product: " + fixture.LastError();
    return false;
  }
  return true;
}

// Lays the states of all products out in one list, where node id = index + 1 and the states of a
// product are neighbours. For three products of two states, firstNode is 1, 3, 5; the connections
// are 1-2, 1-3, 3-4, 1-5 and 5-6; the comments go to nodes 3 and 6.
std::string MapText(const std::vector<MapProduct>& products) {
  struct Node {
    const MapProduct* product;
    std::size_t state;
  };
  std::vector<Node> nodes;
  std::vector<std::size_t> firstNode;
  for (const MapProduct& product : products) {
    // Taken before the product's nodes are added, so it is the id of its first state. A product
    // without stamps would get the id of the next product's node.
    firstNode.push_back(nodes.size() + 1);
    for (std::size_t s = 0; s < product.stamps.size(); ++s) nodes.push_back({&product, s});
  }
  std::string t;
  t.reserve(nodes.size() * 700 + 4096);
  t += "{\"settings\":{\"format\":\"2\",\"refresh\":\"full\",\"direction\":\"south\",\"treetype\":\"balanced\","
       "\"path\":\"\",\"error\":\"\",\"readonly\":\"false\"},\"nodes\":[";
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const Node& node = nodes[n];
    // The last state is the live one; a product with a single state is a leaf at once.
    const bool leaf = node.state + 1 == node.product->stamps.size();
    const std::string id = std::to_string(n + 1);
    const std::string& stamp = node.product->stamps[node.state];
    if (n > 0) t += ',';
    t += '{';
    // The true flag goes with the first member of an object; the members after it leave it out.
    AppendMapMember(t, "id", id, true);
    AppendMapMember(t, "on", "y");
    AppendMapMember(t, "name", leaf ? node.product->title : "Design point " + std::to_string(node.state + 1));
    // Built from the same repId and stamp that nodeproperties gives as repid and reptime, so the
    // two sections must stay in step.
    AppendMapMember(t, "imageurl", node.product->repId + "_" + stamp + ".png");
    AppendMapMember(t, "rmbmenu", leaf ? "1" : "2");
    AppendMapMember(t, "type", leaf ? "leaf" : "nonleaf");
    AppendMapMember(t, "desc", "Wall thickness raised to " + std::to_string(n % 9 + 1) + " mm after the drop test");
    AppendMapMember(t, "createdby", "Designer " + std::to_string(n % 5 + 1));
    AppendMapMember(t, "createddate", std::to_string(1766400000 + n));
    AppendMapMember(t, "modifiedby", "");
    AppendMapMember(t, "modifieddate", "");
    AppendMapMember(t, "status", "none");
    t += '}';
  }
  t += "],\"connections\":[";
  unsigned int connection = 0;
  // Takes node ids, not indexes into nodes, and numbers the connections from 1 in the order they
  // are made.
  const auto connect = [&](std::size_t from, std::size_t to, const char* type) {
    if (connection > 0) t += ',';
    ++connection;
    t += '{';
    AppendMapMember(t, "id", std::to_string(connection), true);
    AppendMapMember(t, "on", "y");
    AppendMapMember(t, "src", std::to_string(from));
    AppendMapMember(t, "trg", std::to_string(to));
    AppendMapMember(t, "type", type);
    t += '}';
  };
  for (std::size_t k = 0; k < products.size(); ++k) {
    // The parent index is below k, which makes a binary tree without cycles: products 1 and 2 hang
    // from 0, products 3 and 4 from 1.
    if (k > 0) connect(firstNode[(k - 1) / 2], firstNode[k], "branch");
    for (std::size_t s = 1; s < products[k].stamps.size(); ++s) {
      connect(firstNode[k] + s - 1, firstNode[k] + s, "iteration");
    }
  }
  t += "],";
  // The commas on both sides are written here, so this call must add its members without one at
  // either end.
  AppendMenusAndPeople(t);
  t += ",\"comments\":[";
  for (std::size_t c = 1; 3 * c <= nodes.size(); ++c) AppendComment(t, c, 3 * c);
  t += "],\"nodeproperties\":[";
  // Goes through the same list again, so the ids match those in the nodes section.
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const Node& node = nodes[n];
    const bool leaf = node.state + 1 == node.product->stamps.size();
    if (n > 0) t += ',';
    t += '{';
    AppendMapMember(t, "id", std::to_string(n + 1), true);
    AppendMapMember(t, "productid", node.product->productId);
    AppendMapMember(t, "repid", node.product->repId);
    AppendMapMember(t, "reptime", node.product->stamps[node.state]);
    AppendMapMember(t, "vault", leaf ? "normal" : "iteration");
    AppendMapMember(t, "savetimestampafterpreviousconceptpoint", leaf ? node.product->stamps[node.state] : "");
    t += '}';
  }
  t += "]}";
  return t;
}

// Takes the last stamp, the one the product's leaf node carries as reptime, so selection and leaf
// name the same state.
Selection SelectionOf(const MapProduct& product) {
  Selection selection;
  selection.id = VelUnicodeString(product.productId.c_str());
  selection.title = VelUnicodeString(product.title.c_str());
  selection.repId = VelUnicodeString(product.repId.c_str());
  selection.repTime = VelUnicodeString(product.stamps.back().c_str());
  return selection;
}

}  // namespace productmaps
