// Import rows: a binary STL file of a 1M-triangle part (50 MB, written into
// the run's folder) read by VelPLMMeshImport beside a plain reader, in time
// and in peak memory: the peak of the bytes held through operator new while
// the file is read, and the growth of the resident memory.
#include "AllocationCounter.h"
#include "BenchSamples.h"
#include "BenchWorkspace.h"
#include "CommandRows.h"
#include "PlainStlReader.h"
#include "ResidentMemory.h"
#include "ShapeGenerator.h"

#include "VelPLMMeshImport.h"
#include "VelTriangleMesh.h"
#include "VelUnicodeString.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

constexpr int kImportIterations = 7;

// The file of the torus of triangles; empty when it cannot be written.
const std::string& StlFile(unsigned int triangles) {
  static std::map<unsigned int, std::string> written;
  auto it = written.find(triangles);
  if (it == written.end()) {
    const std::string path = workspace::File("part-" + rows::TrianglesName(triangles) + ".stl");
    it = written.emplace(triangles, WriteBinaryStl(path, TorusOfTriangles(triangles)) ? path : std::string()).first;
  }
  return it->second;
}

// Runs read(path, mesh) once per iteration, timing it and keeping the
// highest peaks over the iterations, and the size of the mesh read.
template <typename Reader>
void ReadStl(benchmark::State& state, unsigned int triangles, const std::string& key, Reader read) {
  const std::string& path = StlFile(triangles);
  if (path.empty()) state.SkipWithError("cannot write the STL file");
  double peakAllocated = 0, peakResident = 0, vertices = 0, corners = 0;
  samples::SettleWrites();
  for (auto _ : state) {
    VelTriangleMesh mesh;
    // Free memory goes back first, so that the resident growth is this
    // read's own.
    malloc_trim(0);
    resident::ResetPeak();
    const std::size_t residentBefore = resident::Current();
    const std::size_t allocatedBefore = allocation::Current();
    allocation::ResetPeak();
    if (!samples::TimeIteration(state, key, [&] { return read(path, mesh); })) {
      state.SkipWithError("the file was not read");
      break;
    }
    peakAllocated = std::max(peakAllocated, static_cast<double>(allocation::Peak() - allocatedBefore));
    const std::size_t residentPeak = resident::Peak();
    if (residentPeak > residentBefore) {
      peakResident = std::max(peakResident, static_cast<double>(residentPeak - residentBefore));
    }
    vertices = static_cast<double>(mesh.VertexCount());
    corners = static_cast<double>(mesh.triangles.size());
  }
  samples::SetValue(key + "/peak_allocated", peakAllocated);
  samples::SetValue(key + "/peak_resident", peakResident);
  samples::SetValue(key + "/vertices", vertices);
  samples::SetValue(key + "/triangles", corners / 3);
  state.counters["peak_alloc_MiB"] = peakAllocated / (1024.0 * 1024.0);
  state.counters["peak_rss_MiB"] = peakResident / (1024.0 * 1024.0);
  state.counters["vertices"] = vertices;
}

void ImportStl(benchmark::State& state, unsigned int triangles, std::string key) {
  ReadStl(state, triangles, key, [](const std::string& path, VelTriangleMesh& mesh) {
    std::string error;
    return VelPLMMeshImport::ImportMeshFile(VelUnicodeString(path.c_str()), mesh, error) == S_OK;
  });
}

void PlainStlRead(benchmark::State& state, unsigned int triangles, std::string key) {
  ReadStl(state, triangles, key, ReadBinaryStlPlainly);
}

}  // namespace

namespace rows {

void RegisterImportBenchmarks() {
  RegisterForEachSize({10000, 1000000}, {{"ImportStl", kImportIterations, ImportStl},
                                         {"PlainStlRead", kImportIterations, PlainStlRead}});
}

}  // namespace rows
