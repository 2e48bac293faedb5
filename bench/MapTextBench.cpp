// Map text round trip and map growth on generated maps.
//
//   map_text_bench --benchmark_min_time=0.05
//
// RoundTrip/<bytes>: SetToString then ToCharacterString of a map of about
// that many bytes; reports bytes per second, and the memory of the loaded map
// (loaded_x) and the peak while loading (peak_x), both as multiples of the
// text size.
// AddDesignPoint/<nodes>: one design point on the last leaf of a map.
#include "AllocationCounter.h"
#include "MapGenerator.h"

#include "VelPDMDHJsonManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

const std::string& MapOfSize(std::size_t bytes) {
  static std::map<std::size_t, std::string> cache;
  auto it = cache.find(bytes);
  if (it == cache.end()) it = cache.emplace(bytes, GenerateMapText(NodesForTextSize(bytes))).first;
  return it->second;
}

const std::string& MapOfNodes(unsigned int nodes) {
  static std::map<unsigned int, std::string> cache;
  auto it = cache.find(nodes);
  if (it == cache.end()) it = cache.emplace(nodes, GenerateMapText(nodes)).first;
  return it->second;
}

void RoundTrip(benchmark::State& state) {
  const std::string& text = MapOfSize(static_cast<std::size_t>(state.range(0)));
  const VelPDMDHString mapText(text.c_str());
  const VelPDMDHString none;

  {
    VelPDMDHJsonManager probe;
    const std::size_t base = allocation::Current();
    allocation::ResetPeak();
    probe.SetToString(mapText, none, none);
    const double loaded = static_cast<double>(allocation::Current() - base);
    const double peak = static_cast<double>(allocation::Peak() - base);
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["loaded_x"] = loaded / static_cast<double>(text.size());
    state.counters["peak_x"] = peak / static_cast<double>(text.size());
    if (std::string(probe.ToCharacterString()) != text) state.SkipWithError("round trip changed the text");
  }

  VelPDMDHJsonManager manager;
  for (auto _ : state) {
    manager.SetToString(mapText, none, none);
    benchmark::DoNotOptimize(manager.ToCharacterString());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(RoundTrip)->Arg(100 * 1000)->Arg(1000 * 1000)->Arg(10 * 1000 * 1000)->Unit(benchmark::kMillisecond);

void AddDesignPoint(benchmark::State& state) {
  const unsigned int nodes = static_cast<unsigned int>(state.range(0));
  const VelPDMDHString mapText(MapOfNodes(nodes).c_str());
  const VelPDMDHString leaf(LastLeafId(nodes).c_str());
  const VelPDMDHString none;
  VelPDMDHJsonManager manager;
  for (auto _ : state) {
    state.PauseTiming();
    manager.SetToString(mapText, none, none);
    state.ResumeTiming();
    const HRESULT hr = manager.AddDesignPoint(leaf, "Design point", "Frozen for review", "designer1",
                                              "1766400000", "2026-12-22T11:00:00", "2026-12-22T11:00:00");
    if (hr != S_OK) state.SkipWithError("AddDesignPoint did not add a node");
  }
  state.counters["nodes"] = nodes;
}
BENCHMARK(AddDesignPoint)->Arg(100)->Arg(1000)->Arg(15000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
