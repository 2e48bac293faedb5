// The product the user works on, as the host's design-map panel hands it to
// the library: shown in an editor window, its identity read from the PLM
// session, made the branch manager's current product (which loads its
// design map or starts one). Every map command works through this.
#pragma once

#include "MapView.h"

#include "VelPDMBranchGeneralManager.h"
#include "VelPLMFixture.h"
#include "VelUnicodeString.h"

#include <string>

struct CurrentProduct {
  VelPLMProductInfo info;
  VelUnicodeString id;       // design-history id of the product
  VelUnicodeString title;
  VelUnicodeString repId;    // design-history id of its 3D shape
  VelUnicodeString repTime;  // the shape's modification stamp
};

// The branch manager of this run.
VelPDMBranchGeneralManager& Manager();

// Selects the product named on the command line and loads its map. A
// stored map that could not be read is reported as a warning (the library
// starts a new one and leaves the stored document untouched). Throws
// ToolFailure.
CurrentProduct SelectProduct(const std::string& reference);

// The compact map text the manager holds, and that text read.
std::string CurrentMapText();
MapView CurrentMap();

// The node of number in the current map; throws ToolFailure naming the
// product when the map has no such node.
const MapNode& RequireNode(const MapView& map, unsigned number, const CurrentProduct& product);

// Fails, before anything is changed, when another user holds the product's
// design map: the library would refuse the save at the end, after the
// command's other changes were made.
void RequireMapNotHeldByOther(const CurrentProduct& product);

// The picture file of a node in the scratch folder (it may be missing).
std::string NodePicturePath(const MapNode& node);

// The physical id of the product a node's design-history id names; empty
// when the database has no such product.
std::string PhysicalIdOfProduct(const std::string& historyId);
