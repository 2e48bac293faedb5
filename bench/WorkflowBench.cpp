// The branch manager choosing the product in the editor (SetCurrentProduct)
// on maps of 150, 1,500 and 15,000 nodes stored in a real database, beside
// the map text round trip (load and write) of the same map, measured in the
// same run:
//   cold: a new manager, no pictures in the scratch folder yet: the map is
//         read and loaded and every node's picture drawn;
//   warm: the same product again, its document unchanged;
//   after another user stored a new document: read and loaded again, the
//         pictures all there.
//
//   workflow_bench
//   workflow_bench --benchmark_filter=/1500   (one size)
//
// Each map names products of the database, ten states each (nine design
// points and the live state; kept iterations of a small part), so that
// every node is found and its picture can be drawn. Every benchmark runs a
// fixed number of iterations; the summary prints medians.
#include "BenchSamples.h"
#include "BenchWorkspace.h"
#include "ProductMaps.h"

#include "VelPDMBranchGeneralManager.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHString.h"
#include "VelPDMDHUtils.h"
#include "VelPLMSession.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr unsigned int kStates = 10;
const int kWarmIterations = std::getenv("WORKFLOW_BENCH_WARM") ? std::atoi(std::getenv("WORKFLOW_BENCH_WARM")) : 20;
const unsigned int kSizes[] = {150, 1500, 15000};

// The database of one size, made once: its products and the map stored as
// the first product's map document.
struct SizeSetup {
  unsigned int nodes = 0;
  std::vector<productmaps::MapProduct> products;
  std::string mapText;
};

SizeSetup& Current() {
  static SizeSetup setup;
  return setup;
}

std::string PictureFolder() { return workspace::File("scratch/DesignMap"); }

unsigned int PictureCount() {
  unsigned int count = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(PictureFolder(), error)) {
    if (entry.path().extension() == ".png") ++count;
  }
  return count;
}

void RemovePictures() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(PictureFolder(), error)) {
    if (entry.path().extension() == ".png") fs::remove(entry.path(), error);
  }
}

VelIPLMComponent_var FirstProduct() {
  VelIPLMComponent_var product;
  VelPLMSession::Get().Bind(Current().products.front().physicalId, product);
  return product;
}

// Makes the database of a map of nodes nodes unless it is the open one.
bool Prepare(unsigned int nodes, std::string& error) {
  SizeSetup& setup = Current();
  if (setup.nodes == nodes) return true;
  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
  setup = SizeSetup();
  RemovePictures();
  if (!workspace::OpenFreshSession("workflow-" + std::to_string(nodes), error)) return false;
  if (!productmaps::MakeProducts(nodes / kStates, kStates, setup.products, error)) return false;
  setup.mapText = productmaps::MapText(setup.products);
  VelUnicodeString stamp;
  if (VelPDMDHMapDocumentServices::GetMapDocumentServices()->SaveMapDocument(
          FirstProduct(), VelUnicodeString(setup.mapText.c_str()), stamp) != S_OK) {
    error = "cannot store the map document";
    return false;
  }
  setup.nodes = nodes;
  return true;
}

bool Select(bool& changed) {
  productmaps::Selection selection = productmaps::SelectionOf(Current().products.front());
  bool known = false;
  VelUnicodeString message;
  const HRESULT hr = VelPDMBranchGeneralManager::GetBranchGeneralManager()->SetCurrentProduct(
      selection.id, selection.title, selection.repId, selection.repTime, known, changed, message);
  return SUCCEEDED(hr) && message.IsEmpty();
}

std::string Key(const char* row, unsigned int nodes) { return std::string(row) + "/" + std::to_string(nodes); }

void RoundTrip(benchmark::State& state, unsigned int nodes) {
  std::string error;
  if (!Prepare(nodes, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string& text = Current().mapText;
  const VelPDMDHString bytes(text.data(), static_cast<unsigned int>(text.size()));
  VelPDMDHJsonManager map;
  samples::TimeEachIteration(state, Key("RoundTrip", nodes), "the map did not load", [&] {
    map.SetToString(bytes, VelPDMDHString(), VelPDMDHString());
    const char* written = map.ToCharacterString();
    return written != nullptr && written[0] == '{';
  });
}

void Cold(benchmark::State& state, unsigned int nodes) {
  std::string error;
  if (!Prepare(nodes, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  samples::SettleWrites();
  for (auto _ : state) {
    VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
    RemovePictures();
    bool changed = false;
    if (!samples::TimeIteration(state, Key("Cold", nodes), [&] { return Select(changed); }) || !changed) {
      state.SkipWithError("the first choice of the product failed or changed nothing");
      return;
    }
  }
  samples::SetValue(Key("Pictures", nodes), PictureCount());
  state.counters["pictures"] = PictureCount();
}

void Warm(benchmark::State& state, unsigned int nodes) {
  std::string error;
  bool changed = false;
  if (!Prepare(nodes, error) || !Select(changed)) {
    state.SkipWithError("cannot choose the product");
    return;
  }
  const unsigned int pictures = PictureCount();
  samples::TimeEachIteration(state, Key("Warm", nodes), "the product could not be chosen again",
                             [&] { return Select(changed) && !changed; });
  if (PictureCount() != pictures) state.SkipWithError("a warm choice drew pictures");
}

void AfterOtherUser(benchmark::State& state, unsigned int nodes) {
  std::string error;
  bool changed = false;
  if (!Prepare(nodes, error) || !Select(changed)) {
    state.SkipWithError("cannot choose the product");
    return;
  }
  VelPDMDHMapDocumentServices* documents = VelPDMDHMapDocumentServices::GetMapDocumentServices();
  const VelUnicodeString text(Current().mapText.c_str());
  for (auto _ : state) {
    // Another seat stores the map again: a new document state.
    VelPLMSession::Get().SetCurrentUser("designer2");
    VelUnicodeString stamp, read, readStamp;
    const bool stored = documents->ReadMapDocument(FirstProduct(), read, readStamp) == S_OK &&
                        documents->SaveMapDocument(FirstProduct(), text, stamp) == S_OK;
    VelPLMSession::Get().SetCurrentUser(workspace::kUser);
    if (!stored) {
      state.SkipWithError("the other user could not store the map");
      return;
    }
    samples::SettleWrites();
    if (!samples::TimeIteration(state, Key("After", nodes), [&] { return Select(changed); }) || !changed) {
      state.SkipWithError("the new document was not loaded");
      return;
    }
  }
}

void Register() {
  for (unsigned int nodes : kSizes) {
    const int coldIterations = nodes >= 15000 ? 1 : 3;
    benchmark::RegisterBenchmark(Key("RoundTrip", nodes).c_str(), RoundTrip, nodes)
        ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Key("SetCurrentProductCold", nodes).c_str(), Cold, nodes)
        ->Iterations(coldIterations)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Key("SetCurrentProductWarm", nodes).c_str(), Warm, nodes)
        ->Iterations(kWarmIterations)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Key("SetCurrentProductAfterOtherUser", nodes).c_str(), AfterOtherUser, nodes)
        ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
}

void Summary() {
  std::printf("\nSummary: medians of this run, each beside the map text round trip of the same map\n");
  std::printf("%-8s %14s %14s %10s %14s %10s %14s %10s %10s\n", "nodes", "round trip", "cold", "ratio",
              "warm", "ratio", "after other", "ratio", "pictures");
  for (unsigned int nodes : kSizes) {
    if (!samples::Has(Key("RoundTrip", nodes))) continue;
    const double trip = samples::Median(Key("RoundTrip", nodes)) * 1e3;
    const auto cell = [&](const char* row) {
      const double value = samples::Median(Key(row, nodes)) * 1e3;
      std::printf(" %11.3f ms %9.2fx", value, trip > 0 ? value / trip : 0.0);
    };
    double pictures = 0;
    samples::Value(Key("Pictures", nodes), pictures);
    std::printf("%-8u %11.3f ms", nodes, trip);
    cell("Cold");
    cell("Warm");
    cell("After");
    std::printf(" %10.0f\n", pictures);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string error;
  if (!workspace::Prepare(error)) {
    std::fprintf(stderr, "workflow_bench: %s\n", error.c_str());
    return 1;
  }
  VelPDMDHMapDocumentServices::GetMapDocumentServices();
  Register();
  benchmark::RunSpecifiedBenchmarks();
  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
  workspace::CloseSession();
  Summary();
  benchmark::Shutdown();
  return 0;
}
