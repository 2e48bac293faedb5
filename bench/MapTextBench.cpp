// Map text round trip, RapidJSON on the same text, and map growth on
// generated maps.
//
//   map_text_bench --benchmark_min_time=0.05
//
// Text sizes (about 100 KB, 1 MB and 10 MB):
//   RoundTrip/<bytes>: SetToString then ToCharacterString of a map of about
//     that many bytes; reports bytes per second, and the memory of the loaded
//     map (loaded_x) and the peak while loading (peak_x), both as multiples of
//     the text size.
//   RapidJsonRoundTrip/<bytes>: the same text parsed by RapidJSON into a
//     document (Document::Parse) and written back (Writer<StringBuffer>);
//     loaded_x and peak_x of that document for reference. Only when the
//     benchmark was built with RapidJSON (see bench/CMakeLists.txt).
// Node counts (150, 1,500 and 15,000):
//   RoundTripOfNodes/<nodes>: one round trip of the map, the yardstick of the
//     three below.
//   AddDesignPoint/<nodes>: one design point on a changed leaf.
//   AddBranch/<nodes>: one branch beside a changed leaf.
//   StatusPass/<nodes>: GetNumProducts, then for every product number p
//     GetProduct(p, ...) and SetStatusFlag(productId, repId, "none", repTime).
//   Loading the map is never timed (these use manual time). A design point or
//   a branch grows the map, so the map is loaded again after every nodes/100
//   operations (each on another leaf near the end of the map): the map
//   measured is never more than 1 % larger than the one named.
//
// After the benchmarks a summary table gives, per text size, both speeds in
// MB/s (10^6 bytes per second), their ratio and the memory multiples, and per
// node count the three times with their ratio to one round trip of that map.
#include "AllocationCounter.h"
#include "MapGenerator.h"

#include "VelPDMDHJsonManager.h"

#include <benchmark/benchmark.h>

#ifdef DESIGNMAP_BENCH_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

const std::int64_t kTextSizes[] = {100 * 1000, 1000 * 1000, 10 * 1000 * 1000};
const std::int64_t kNodeCounts[] = {150, 1500, 15000};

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

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- Round trips ------------------------------------------------------------

void OurRoundTrip(benchmark::State& state, const std::string& text) {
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

void RoundTrip(benchmark::State& state) {
  OurRoundTrip(state, MapOfSize(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(RoundTrip)->Arg(kTextSizes[0])->Arg(kTextSizes[1])->Arg(kTextSizes[2])->Unit(benchmark::kMillisecond);

#ifdef DESIGNMAP_BENCH_RAPIDJSON
// A RapidJSON allocator that goes through operator new, so that the
// allocation counter sees the document's memory (the default one calls
// malloc directly).
class CountedAllocator {
 public:
  static const bool kNeedFree = true;
  void* Malloc(std::size_t size) { return size ? ::operator new(size) : nullptr; }
  void* Realloc(void* original, std::size_t originalSize, std::size_t newSize) {
    if (newSize == 0) {
      Free(original);
      return nullptr;
    }
    void* moved = ::operator new(newSize);
    if (original) {
      std::memcpy(moved, original, originalSize < newSize ? originalSize : newSize);
      ::operator delete(original);
    }
    return moved;
  }
  static void Free(void* p) { ::operator delete(p); }
};
using CountedDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<CountedAllocator>, CountedAllocator>;

void RapidJsonRoundTrip(benchmark::State& state) {
  const std::string& text = MapOfSize(static_cast<std::size_t>(state.range(0)));

  {
    const std::size_t base = allocation::Current();
    allocation::ResetPeak();
    CountedDocument probe;
    probe.Parse(text.c_str(), text.size());
    const double loaded = static_cast<double>(allocation::Current() - base);
    const double peak = static_cast<double>(allocation::Peak() - base);
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["loaded_x"] = loaded / static_cast<double>(text.size());
    state.counters["peak_x"] = peak / static_cast<double>(text.size());
    if (probe.HasParseError()) state.SkipWithError("RapidJSON did not parse the map text");
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    probe.Accept(writer);
    state.counters["same_text"] = text == std::string(out.GetString(), out.GetSize()) ? 1 : 0;
  }

  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    document.Accept(writer);
    benchmark::DoNotOptimize(out.GetString());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(RapidJsonRoundTrip)
    ->Arg(kTextSizes[0])
    ->Arg(kTextSizes[1])
    ->Arg(kTextSizes[2])
    ->Unit(benchmark::kMillisecond);
#endif

// ---- Growth and status ------------------------------------------------------

void RoundTripOfNodes(benchmark::State& state) {
  OurRoundTrip(state, MapOfNodes(static_cast<unsigned int>(state.range(0))));
  state.counters["nodes"] = static_cast<double>(state.range(0));
}
BENCHMARK(RoundTripOfNodes)
    ->Arg(kNodeCounts[0])
    ->Arg(kNodeCounts[1])
    ->Arg(kNodeCounts[2])
    ->Unit(benchmark::kMillisecond);

// Runs operation(manager, leafId) once per iteration and times only that. The
// map is loaded before the first iteration and again after every nodes/100
// operations; each operation between two loads gets another leaf, counting
// back from the last node (in a generated map every node above nodes/2 is a
// leaf that changed since its previous design point). operation returns an
// error text, or none when it did what it should.
template <typename Operation>
void GrowMap(benchmark::State& state, Operation operation) {
  const unsigned int nodes = static_cast<unsigned int>(state.range(0));
  const VelPDMDHString mapText(MapOfNodes(nodes).c_str());
  const VelPDMDHString none;
  const unsigned int perLoad = nodes >= 200 ? nodes / 100 : 1;
  VelPDMDHJsonManager manager;
  unsigned int sinceLoad = perLoad;
  for (auto _ : state) {
    if (sinceLoad == perLoad) {
      manager.SetToString(mapText, none, none);
      sinceLoad = 0;
    }
    const VelPDMDHString leaf(nodes - sinceLoad);
    ++sinceLoad;
    const auto start = std::chrono::steady_clock::now();
    const char* error = operation(manager, leaf);
    state.SetIterationTime(Seconds(start));
    if (error) {
      state.SkipWithError(error);
      break;
    }
  }
  state.counters["nodes"] = nodes;
}

void AddDesignPoint(benchmark::State& state) {
  GrowMap(state, [](VelPDMDHJsonManager& manager, const VelPDMDHString& leaf) -> const char* {
    const HRESULT hr = manager.AddDesignPoint(leaf, "Design point", "Frozen for review", "designer1",
                                              "1766400000", "2026-12-22T11:00:00", "2026-12-22T11:00:00");
    return hr == S_OK ? nullptr : "AddDesignPoint did not add a node";
  });
}
BENCHMARK(AddDesignPoint)
    ->Arg(kNodeCounts[0])
    ->Arg(kNodeCounts[1])
    ->Arg(kNodeCounts[2])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void AddBranch(benchmark::State& state) {
  GrowMap(state, [](VelPDMDHJsonManager& manager, const VelPDMDHString& leaf) -> const char* {
    const unsigned int before = manager.GetNumNodes();
    const HRESULT hr = manager.AddBranch(leaf, "Bracket housing, copy", "DmShape@@rep-copy@@A_2026-12-22T11:00:00.png",
                                         "Duplicated for the light variant", "2026-12-22T11:00:00",
                                         "DmProduct@@prd-copy@@A", "DmShape@@rep-copy@@A", "designer2", "1766403600");
    return hr == S_OK && manager.GetNumNodes() == before + 1 ? nullptr : "AddBranch did not add a node";
  });
}
BENCHMARK(AddBranch)
    ->Arg(kNodeCounts[0])
    ->Arg(kNodeCounts[1])
    ->Arg(kNodeCounts[2])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The status pass after a load: every product's status set to what it
// already is, so the map stays the same and is loaded only once.
void StatusPass(benchmark::State& state) {
  const unsigned int nodes = static_cast<unsigned int>(state.range(0));
  const VelPDMDHString mapText(MapOfNodes(nodes).c_str());
  const VelPDMDHString none;
  VelPDMDHJsonManager manager;
  manager.SetToString(mapText, none, none);
  unsigned int products = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    products = manager.GetNumProducts();
    unsigned int failed = 0;
    for (unsigned int p = 1; p <= products; ++p) {
      VelPDMDHString nodeId, productId, repId, repTime, vault;
      manager.GetProduct(p, nodeId, productId, repId, repTime, vault);
      if (manager.SetStatusFlag(productId, repId, "none", repTime) != S_OK) ++failed;
    }
    state.SetIterationTime(Seconds(start));
    if (products == 0 || failed != 0) {
      state.SkipWithError("a product of the status pass matched no node");
      break;
    }
  }
  state.counters["nodes"] = nodes;
  state.counters["products"] = products;
}
BENCHMARK(StatusPass)
    ->Arg(kNodeCounts[0])
    ->Arg(kNodeCounts[1])
    ->Arg(kNodeCounts[2])
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- Summary ----------------------------------------------------------------

struct Measured {
  double seconds = 0;  // per iteration, averaged over repetitions
  int runs = 0;
  benchmark::UserCounters counters;
};

// Passes everything to the display reporter chosen by the flags and keeps
// the time per iteration and the counters of every run for the summary.
class CollectingReporter : public benchmark::BenchmarkReporter {
 public:
  explicit CollectingReporter(benchmark::BenchmarkReporter* display) : display_(display) {}

  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    display_->ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0) continue;
      Measured& m = measured_[run.run_name.function_name + "/" + run.run_name.args];
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      m.seconds = (m.seconds * m.runs + seconds) / (m.runs + 1);
      ++m.runs;
      m.counters = run.counters;
    }
  }
  void Finalize() override { display_->Finalize(); }

  bool Empty() const { return measured_.empty(); }
  const Measured* Find(const char* family, std::int64_t arg) const {
    auto it = measured_.find(std::string(family) + "/" + std::to_string(arg));
    return it == measured_.end() ? nullptr : &it->second;
  }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  std::map<std::string, Measured> measured_;
};

double Counter(const Measured& m, const char* name) {
  auto it = m.counters.find(name);
  return it == m.counters.end() ? 0 : it->second.value;
}

double MegabytesPerSecond(const Measured& m) {
  return m.seconds > 0 ? Counter(m, "text_bytes") / m.seconds / 1e6 : 0;
}

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string SizeName(std::int64_t bytes) {
  return bytes >= 1000 * 1000 ? std::to_string(bytes / (1000 * 1000)) + " MB" : std::to_string(bytes / 1000) + " KB";
}

void PrintTextSummary(const CollectingReporter& results);
void PrintNodeSummary(const CollectingReporter& results);

void PrintSummary(const CollectingReporter& results) {
  if (results.Empty()) return;  // nothing ran (a filter matched nothing, or only listing)
  bool anyText = false;
  for (std::int64_t size : kTextSizes) {
    anyText = anyText || results.Find("RoundTrip", size) || results.Find("RapidJsonRoundTrip", size);
  }
  if (anyText) PrintTextSummary(results);
  bool anyNodes = false;
  for (std::int64_t nodes : kNodeCounts) {
    anyNodes = anyNodes || results.Find("RoundTripOfNodes", nodes) || results.Find("AddDesignPoint", nodes) ||
               results.Find("AddBranch", nodes) || results.Find("StatusPass", nodes);
  }
  if (anyNodes) PrintNodeSummary(results);
  std::fflush(stdout);
}

void PrintTextSummary(const CollectingReporter& results) {
  std::printf("\nSummary: map text round trip (SetToString then ToCharacterString) and RapidJSON\n"
              "(Document::Parse, then Writer<StringBuffer>) on the same text; MB = 10^6 bytes;\n"
              "memory as a multiple of the text size (ours: peak while loading, target 8 or less)\n");
#ifndef DESIGNMAP_BENCH_RAPIDJSON
  std::printf("(built without RapidJSON: install rapidjson-dev and reconfigure to compare)\n");
#endif
  std::printf("%-7s %10s %10s %14s %12s %10s %11s %11s\n", "map", "text MB", "ours MB/s", "RapidJSON MB/s",
              "ours/RJ", "ours peak", "ours loaded", "RJ peak");
  for (std::int64_t size : kTextSizes) {
    const Measured* ours = results.Find("RoundTrip", size);
    const Measured* theirs = results.Find("RapidJsonRoundTrip", size);
    if (!ours && !theirs) continue;
    const double text = ours ? Counter(*ours, "text_bytes") : Counter(*theirs, "text_bytes");
    const double oursSpeed = ours ? MegabytesPerSecond(*ours) : 0;
    const double theirSpeed = theirs ? MegabytesPerSecond(*theirs) : 0;
    std::printf("%-7s %10s %10s %14s %12s %10s %11s %11s\n", SizeName(size).c_str(), Fixed(text / 1e6, 2).c_str(),
                ours ? Fixed(oursSpeed, 1).c_str() : "-", theirs ? Fixed(theirSpeed, 1).c_str() : "-",
                ours && theirs && theirSpeed > 0 ? (Fixed(oursSpeed / theirSpeed, 2) + " x").c_str() : "-",
                ours ? (Fixed(Counter(*ours, "peak_x"), 2) + " x").c_str() : "-",
                ours ? (Fixed(Counter(*ours, "loaded_x"), 2) + " x").c_str() : "-",
                theirs ? (Fixed(Counter(*theirs, "peak_x"), 2) + " x").c_str() : "-");
  }

}

void PrintNodeSummary(const CollectingReporter& results) {
  std::printf("\nSummary: growth and status on maps of n nodes; times in ms, each also as a multiple\n"
              "of one round trip of the same map (x RT)\n");
  std::printf("%-7s %10s %12s %9s %12s %9s %12s %9s %9s\n", "nodes", "round trip", "design point", "x RT", "branch",
              "x RT", "status pass", "x RT", "products");
  for (std::int64_t nodes : kNodeCounts) {
    const Measured* roundTrip = results.Find("RoundTripOfNodes", nodes);
    const Measured* operations[] = {results.Find("AddDesignPoint", nodes), results.Find("AddBranch", nodes),
                                    results.Find("StatusPass", nodes)};
    if (!roundTrip && !operations[0] && !operations[1] && !operations[2]) continue;
    std::string line = std::to_string(nodes);
    line.resize(7, ' ');
    char cell[32];
    std::snprintf(cell, sizeof cell, " %10s", roundTrip ? Fixed(roundTrip->seconds * 1e3, 3).c_str() : "-");
    line += cell;
    for (const Measured* operation : operations) {
      std::snprintf(cell, sizeof cell, " %12s", operation ? Fixed(operation->seconds * 1e3, 3).c_str() : "-");
      line += cell;
      const bool ratio = operation && roundTrip && roundTrip->seconds > 0;
      std::snprintf(cell, sizeof cell, " %9s",
                    ratio ? (Fixed(operation->seconds / roundTrip->seconds, 3) + " x").c_str() : "-");
      line += cell;
    }
    std::snprintf(cell, sizeof cell, " %9s",
                  operations[2] ? Fixed(Counter(*operations[2], "products"), 0).c_str() : "-");
    line += cell;
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
