// The benchmarks of design_bench, registered by group in the order they run.
// Every benchmark uses manual time (its setup is never timed), runs a fixed
// number of iterations and records each iteration's time under its name
// (BenchSamples.h), which is the key the summary (DesignSummary.h) reads:
// "<row>/<nodes>" for the rows of a map size, "<row>/<nodes>/<shape>" for
// those of a work product, "<row>/<shape>" for those of a mesh alone.
#pragma once

#include <string>

namespace designrows {

// The key of a row: Key("MapRead", 15000) is "MapRead/15000",
// Key("Iteration", 15000, 1000000) is "Iteration/15000/1M", and
// ShapeKey("MeshCopy", 10000) is "MeshCopy/10k".
std::string Key(const char* row, unsigned int nodes);
std::string Key(const char* row, unsigned int nodes, unsigned int triangles);
std::string ShapeKey(const char* row, unsigned int triangles);
std::string ShapeName(unsigned int triangles);

// The operations of the commands, each run alone on the database of a map
// of nodes nodes: the map text round trip, a raw blob write and read of the
// map document's bytes, ReadMapDocument, SaveMapDocument, AddDesignPoint and
// AddBranch on a loaded map, and the image pass with no picture to draw.
void RegisterMapSteps(unsigned int nodes);
// The same for the work product of triangles: the iteration (the host save
// of its shape and MakeManual), the duplication of the product and its
// shape, and the picture of its current state.
void RegisterShapeSteps(unsigned int nodes, unsigned int triangles);
// A plain copy of the mesh's bytes (its vertex and index arrays).
void RegisterMeshCopy(unsigned int triangles);

// The commands on the work product of triangles: a design point, a branch
// from the current state, a branch from the product's earliest design point.
void RegisterCommands(unsigned int nodes, unsigned int triangles);

}  // namespace designrows
