// Design points and design branches through the branch manager on maps of
// 150, 1,500 and 15,000 nodes over a real database, on a product whose 3D
// shape has 10,000 or 1,000,000 triangles: a design point, a branch from the
// current state and a branch from an earlier design point, each beside the
// operations it is made of, run alone in the same run (map read, map text
// load and write, image pass, picture, iteration, map change, duplication,
// map save), and beside the yardsticks: the map text round trip, a raw
// SQLite blob write and read of the map document's bytes, and a plain copy
// of the mesh's bytes.
//
//   design_bench
//   design_bench --benchmark_filter=/1500/   (one map size)
//
// The database of each size is made once, before its first benchmark, and
// is not timed (DesignDatabase.h). Every benchmark runs a fixed number of
// iterations; the summary prints medians.
#include "BenchWorkspace.h"
#include "DesignDatabase.h"
#include "DesignRows.h"
#include "DesignSummary.h"

#include "VelPDMBranchGeneralManager.h"
#include "VelPDMDHMapDocumentServices.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string error;
  if (!workspace::Prepare(error)) {
    std::fprintf(stderr, "design_bench: %s\n", error.c_str());
    return 1;
  }
  // The map document services fix their folder when first made: in the
  // workspace's scratch folder.
  VelPDMDHMapDocumentServices::GetMapDocumentServices();

  const std::vector<unsigned int> nodes = {150, 1500, 15000};
  const std::vector<unsigned int> shapes = {designdb::kSmallShape, designdb::kBigShape};
  for (unsigned int triangles : shapes) designrows::RegisterMeshCopy(triangles);
  for (unsigned int size : nodes) {
    designrows::RegisterMapSteps(size);
    for (unsigned int triangles : shapes) {
      designrows::RegisterShapeSteps(size, triangles);
      designrows::RegisterCommands(size, triangles);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
  workspace::CloseSession();
  designsummary::Print(nodes, shapes);
  benchmark::Shutdown();
  return 0;
}
