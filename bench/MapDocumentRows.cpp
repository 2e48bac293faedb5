// Map document rows: SaveMapDocument and ReadMapDocument of a map of 1 MB
// and 10 MB, and the design command on maps of 1,500 and 15,000 nodes, each
// beside its yardstick measured in the same run.
#include "BenchSamples.h"
#include "BenchWorkspace.h"
#include "CommandRows.h"
#include "MapGenerator.h"

#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"
#include "VelUnicodeString.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

const std::size_t kMapSizes[] = {1000 * 1000, 10 * 1000 * 1000};
const unsigned int kCommandNodes[] = {1500, 15000};

// Iterations per benchmark: enough for a median, few enough that the run
// stays near a minute.
constexpr int kSaveIterations = 9;
constexpr int kReadIterations = 21;
constexpr int kCommandIterations = 9;
constexpr int kRoundTripIterations = 21;

VelPDMDHMapDocumentServices& Services() { return *VelPDMDHMapDocumentServices::GetMapDocumentServices(); }

// A fresh database holding one product whose map document holds text; the
// product bound in the session.
struct MapProduct {
  std::string document;
  VelIPLMComponent_var product;
};

bool MakeMapProduct(const std::string& name, const std::string& text, MapProduct& made, std::string& error) {
  if (!workspace::OpenFreshSession(name, error)) return false;
  VelPLMFixture fixture;
  VelPLMNewProduct product;
  product.name = "map-" + name;
  VelPLMProductIds ids;
  if (fixture.CreateProduct(product, ids) != S_OK ||
      fixture.CreateDocument("doc-" + name, "ConceptMap_1.txt", text, ids.product, made.document) != S_OK) {
    error = "cannot make the product and its map: " + fixture.LastError();
    return false;
  }
  if (VelPLMSession::Get().Bind(ids.product, made.product) != S_OK) {
    error = "cannot bind the product";
    return false;
  }
  Services().LocalMapFilePath = VelUnicodeString();
  return true;
}

// ---- Save and read ----------------------------------------------------------

// Saves over the state this process read (one ReadMapDocument first, as the
// services require), alternating the map and the map one letter longer, as
// the saves of a design session store other texts each time.
void SaveMapDocument(benchmark::State& state, std::size_t bytes, std::string key) {
  const std::string& text = CachedMapOfSize(bytes);
  const VelUnicodeString versions[] = {VelUnicodeString(rows::WithOneLetterMore(text).c_str()),
                                       VelUnicodeString(text.c_str())};
  MapProduct map;
  std::string error;
  VelUnicodeString read, stamp;
  if (!MakeMapProduct("save", text, map, error)) {
    state.SkipWithError(error.c_str());
  } else if (Services().ReadMapDocument(map.product, read, stamp) != S_OK) {
    state.SkipWithError("ReadMapDocument did not read the map");
  }
  int next = 0;
  samples::TimeEachIteration(state, key, "SaveMapDocument did not store the map", [&] {
    return Services().SaveMapDocument(map.product, versions[next++ % 2], stamp) == S_OK;
  });
  state.counters["bytes"] = static_cast<double>(text.size());
  workspace::CloseSession();
}

void ReadMapDocument(benchmark::State& state, std::size_t bytes, std::string key) {
  const std::string& text = CachedMapOfSize(bytes);
  MapProduct map;
  std::string error;
  if (!MakeMapProduct("read", text, map, error)) state.SkipWithError(error.c_str());
  VelUnicodeString read, stamp;
  samples::TimeEachIteration(state, key, "ReadMapDocument did not read the map",
                             [&] { return Services().ReadMapDocument(map.product, read, stamp) == S_OK; });
  state.counters["bytes"] = static_cast<double>(text.size());
  workspace::CloseSession();
}

// ---- The design command -------------------------------------------------------

// One design command as the design-point command runs it: read the map,
// take its UTF-8 text, load it, add a design point on a changed leaf, write
// the text, make host text of it and save. The map document is put back to
// the generated map between iterations (not timed), so that every command
// works on a map of exactly the nodes named.
void DesignCommand(benchmark::State& state, unsigned int nodes, std::string key) {
  const std::string& text = CachedMapOfNodes(nodes);
  const VelPDMDHString leaf(LastLeafId(nodes).c_str());
  MapProduct map;
  std::string error;
  if (!MakeMapProduct("command", text, map, error)) state.SkipWithError(error.c_str());
  VelPLMStore* store = VelPLMSession::Get().Store();
  VelPDMDHJsonManager manager;
  samples::SettleWrites();
  for (auto _ : state) {
    std::string reset;
    if (store == nullptr || store->Reserve(map.document, workspace::kUser) != S_OK ||
        store->PutBack(map.document, workspace::kUser, text, true, reset) != S_OK) {
      state.SkipWithError("cannot put the generated map back");
      break;
    }
    const char* failed = nullptr;
    samples::TimeIteration(state, key, [&] {
      VelUnicodeString read, stamp;
      if (Services().ReadMapDocument(map.product, read, stamp) != S_OK) {
        failed = "ReadMapDocument did not read the map";
        return false;
      }
      manager.SetToString(read.ConvertToChar(), VelPDMDHString(), VelPDMDHString());
      if (manager.AddDesignPoint(leaf, "Design point", "Frozen for review", workspace::kUser, "1766400000",
                                 "2026-12-22T11:00:00", "2026-12-22T11:00:00") != S_OK) {
        failed = "AddDesignPoint did not add a node";
        return false;
      }
      const VelUnicodeString written(manager.ToCharacterString());
      if (Services().SaveMapDocument(map.product, written, stamp) != S_OK) {
        failed = "SaveMapDocument did not store the map";
        return false;
      }
      return true;
    });
    if (failed != nullptr) {
      state.SkipWithError(failed);
      break;
    }
  }
  const char* last = manager.ToCharacterString();
  state.counters["nodes"] = nodes;
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["saved_bytes"] = last != nullptr ? static_cast<double>(std::strlen(last)) : 0;
  workspace::CloseSession();
}

// SetToString then ToCharacterString of the generated map, its text made
// beforehand, as bench/MapTextBench.cpp measures it.
void MapTextRoundTrip(benchmark::State& state, unsigned int nodes, std::string key) {
  const std::string& text = CachedMapOfNodes(nodes);
  const VelPDMDHString mapText(text.c_str());
  VelPDMDHJsonManager manager;
  samples::TimeEachIteration(state, key, "the map text did not load", [&] {
    manager.SetToString(mapText, VelPDMDHString(), VelPDMDHString());
    return manager.ToCharacterString() != nullptr;
  });
  state.counters["nodes"] = nodes;
  state.counters["bytes"] = static_cast<double>(text.size());
}

}  // namespace

namespace rows {

void RegisterMapDocumentBenchmarks() {
  for (std::size_t bytes : kMapSizes) {
    const std::string size = BytesName(bytes);
    const BytesOfRow text = [bytes]() -> const std::string& { return CachedMapOfSize(bytes); };
    Register("SaveMapDocument/" + size, kSaveIterations, SaveMapDocument, bytes);
    Register("RawBlobWrite/" + size, kSaveIterations, RawBlobWrite, text, true);
    Register("ReadMapDocument/" + size, kReadIterations, ReadMapDocument, bytes);
    Register("RawBlobRead/" + size, kReadIterations, RawBlobRead, text);
  }
  for (unsigned int nodes : kCommandNodes) {
    const std::string name = NodesName(nodes);
    const BytesOfRow text = [nodes]() -> const std::string& { return CachedMapOfNodes(nodes); };
    Register("DesignCommand/" + name, kCommandIterations, DesignCommand, nodes);
    Register("MapTextRoundTrip/" + name, kRoundTripIterations, MapTextRoundTrip, nodes);
    Register("RawBlobWrite/" + name, kSaveIterations, RawBlobWrite, text, true);
    Register("RawBlobRead/" + name, kReadIterations, RawBlobRead, text);
  }
}

}  // namespace rows
