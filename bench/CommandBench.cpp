// The road of a design command, each step beside its yardstick in the same
// run, with a summary of medians, ratios and targets at the end.
//
//   command_bench
//   command_bench --benchmark_filter='Map|Raw'   (rows whose names match)
//
// Every benchmark runs a fixed number of iterations (its setup untimed), so
// --benchmark_min_time changes nothing; --benchmark_repetitions=N gives the
// medians N times as many samples. Databases, the design map folder and the
// STL files lie in one temporary folder (under TMPDIR), removed at the end.
//
// Rows (project | baseline):
//   SaveMapDocument/<size>, ReadMapDocument/<size> (1MB, 10MB) | RawBlobWrite,
//     RawBlobRead of the same bytes with the plain SQLite C API: a new blob
//     row per write, in a fresh WAL database with synchronous FULL.
//   DesignCommand/<nodes> (1500, 15000): ReadMapDocument, ConvertToChar,
//     SetToString, AddDesignPoint, ToCharacterString, host text, and
//     SaveMapDocument | MapTextRoundTrip + RawBlobWrite + RawBlobRead of the
//     same map.
//   SaveShape/<triangles> (10k, 1M): the session save of a shape whose
//     content did not change, and the database bytes it adds | RawBlobWrite
//     of its encoded content.
//   MakeManual/<triangles> | RawFlagUpdate: a one-row UPDATE.
//   Preview/<triangles>: GetBest2DComparePreview at 1200x960 and
//     PDMCropImage to 320x240; RenderAndCrop the same on the mesh in memory
//     | TrianglePass: the corners of every triangle read once.
//   WritePNG/<triangles>: the 320x240 picture as a PNG file.
//   ImportStl/<triangles>: VelPLMMeshImport of a binary STL | PlainStlRead;
//     time, and peak of allocated bytes and of resident memory.
#include "BenchWorkspace.h"
#include "CommandRows.h"
#include "CommandSummary.h"

#include "VelPDMDHMapDocumentServices.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string error;
  if (!workspace::Prepare(error)) {
    std::fprintf(stderr, "command_bench: %s\n", error.c_str());
    return 1;
  }
  // The map document services read the scratch settings once, when they are
  // first made: made now, after the settings point into the run's folder.
  VelPDMDHMapDocumentServices::GetMapDocumentServices();

  rows::RegisterMapDocumentBenchmarks();
  rows::RegisterShapeBenchmarks();
  rows::RegisterPictureBenchmarks();
  rows::RegisterImportBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  workspace::CloseSession();
  summary::Print();
  benchmark::Shutdown();
  return 0;
}
