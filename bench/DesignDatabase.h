// The PLM database of one map size for design_bench, made once per size:
// the products of a map of nodes nodes (ten states each, as ProductMaps
// makes them), of which two are the products the design commands work on,
// one with a 3D shape of 10,000 triangles and one of 1,000,000 (every state
// of theirs a torus of that size, each state of its own); the map stored as
// their map document; every node's picture already in the scratch folder,
// as an earlier session left it, so that only the pictures a command causes
// are drawn.
#pragma once

#include "ProductMaps.h"

#include "VelIPLMComponent.h"
#include "VelPLMMesh.h"
#include "VelUnicodeString.h"

#include <string>
#include <vector>

namespace designdb {

// The shape sizes of the products the commands work on.
constexpr unsigned int kSmallShape = 10000;
constexpr unsigned int kBigShape = 1000000;

struct Database {
  unsigned int nodes = 0;
  std::vector<productmaps::MapProduct> products;
  std::string mapText;     // the map as generated, as the document holds it after a reset
  std::string documentId;  // the map document
};

// Makes the database of a map of nodes nodes unless it is the open one (a
// new session database; the branch manager released). False with error.
bool Prepare(unsigned int nodes, std::string& error);
Database& Current();

// The product the commands work on that has a shape of triangles triangles,
// and the number of its first node (its earliest design point).
const productmaps::MapProduct& Work(unsigned int triangles);
unsigned int FirstNode(unsigned int triangles);

// The session's object of a physical id (null when it cannot be bound).
VelIPLMComponent_var Component(const std::string& physicalId);
// The identity of the work product as the panel hands it over, with its
// shape's current stamp.
productmaps::Selection CurrentSelection(unsigned int triangles);
// Its shape's current stamp.
std::string CurrentStamp(unsigned int triangles);

// State state of a work product's shape: the torus of triangles triangles,
// its height scaled by a factor of the state's own.
VelPLMMesh ShapeState(unsigned int triangles, unsigned int state);

// Selects the work product in the branch manager (SetCurrentProduct).
bool Select(unsigned int triangles, std::string& error);

// Before a timed command: the map document is put back to the generated map
// and the manager reads it, so that every command works on a map of the
// nodes named whose node numbers the manager knows; then the same text is
// stored once more, as another seat would store it, so that the command
// reads and loads the map itself.
bool ResetMap(unsigned int triangles, std::string& error);
// Saves a state of the work product's shape that differs from its current
// one (store SaveRepresentation; two states taken in turn).
bool SaveChangedShape(unsigned int triangles, std::string& error);
// Draws the picture of the work product's current state when it is missing.
bool DrawCurrentPicture(unsigned int triangles, std::string& error);

// The scratch folder of node pictures.
std::string PictureFolder();

}  // namespace designdb
