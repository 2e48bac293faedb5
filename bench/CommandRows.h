// The benchmarks of command_bench, registered by group in the order they
// run. Every benchmark uses manual time (its setup is never timed), takes a
// fixed number of iterations so that runs compare, and records the time of
// each iteration under its own name (BenchSamples.h), the name the summary
// (CommandSummary.h) reads.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>

namespace rows {

// Map document save and read (1 MB and 10 MB) beside a raw blob write and
// read of the same bytes; the design command (1,500 and 15,000 nodes) beside
// a map text round trip and a raw write and read of the map.
void RegisterMapDocumentBenchmarks();
// A session save of a shape's unchanged content (10k and 1M triangles) and
// the database bytes it adds, beside a raw write of its encoded content;
// making an iteration manual beside a one-row update.
void RegisterShapeBenchmarks();
// The preview of a part (render 1200x960, crop 320x240) beside one pass over
// its triangles; the PNG of the cropped picture.
void RegisterPictureBenchmarks();
// Binary STL import beside a plain reader: time and peak memory.
void RegisterImportBenchmarks();

// Sizes as the benchmark names give them: 10k and 1M (triangles), 1MB and
// 10MB (map texts), 15000nodes (maps).
std::string TrianglesName(unsigned int triangles);
std::string BytesName(std::size_t bytes);
std::string NodesName(unsigned int nodes);

// Registers benchmark under name, with manual time, iterations iterations
// and times in milliseconds; its key (the name) is passed as the last
// argument of function(state, arguments..., key).
template <typename Function, typename... Arguments>
void Register(const std::string& name, int iterations, Function function, Arguments... arguments) {
  benchmark::RegisterBenchmark(name.c_str(), function, arguments..., name)
      ->UseManualTime()
      ->Iterations(iterations)
      ->Unit(benchmark::kMillisecond);
}

// A benchmark of a part of triangles triangles, and the rows of such
// benchmarks: each registered as "<name>/<size>" for every size, in the
// order given, sizes within a row.
using TriangleBenchmark = void (*)(benchmark::State& state, unsigned int triangles, std::string key);
struct TriangleRow {
  const char* name;
  int iterations;
  TriangleBenchmark function;
};
void RegisterForEachSize(std::initializer_list<unsigned int> sizes, std::initializer_list<TriangleRow> rows);

// The yardstick benchmarks of every group (RawBlobDatabase.h). The bytes of
// a row are made when its benchmark first runs.
using BytesOfRow = std::function<const std::string&()>;
// Writes the row's bytes as a new blob in each iteration; with alternate,
// every other write stores them with one letter more (WithOneLetterMore),
// as the project's row alternates them.
void RawBlobWrite(benchmark::State& state, BytesOfRow bytes, bool alternate, std::string key);
// Reads the blob back in each iteration.
void RawBlobRead(benchmark::State& state, BytesOfRow bytes, std::string key);
// text with the first lower-case letter from its middle on doubled (the
// same text when it has none): a text one byte longer, as consecutive saves
// of a map store texts of other sizes.
std::string WithOneLetterMore(const std::string& text);

}  // namespace rows
