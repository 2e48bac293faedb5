// Shape rows: a session save of a 3D shape whose content did not change, at
// 10k and 1M triangles, beside a raw write of its encoded content, with the
// database bytes each such save adds; and making an iteration of it manual
// beside a one-row update.
#include "BenchSamples.h"
#include "BenchWorkspace.h"
#include "CommandRows.h"
#include "RawBlobDatabase.h"
#include "ShapeGenerator.h"

#include "VelAdpOpenSaveServices.h"
#include "VelLists.h"
#include "VelPLMFixture.h"
#include "VelPLMIterationWebServices.h"
#include "VelPLMMesh.h"
#include "VelPLMMeshConversion.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"
#include "VelUnicodeString.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kSaveIterations = 9;
// Each iteration of MakeManual needs an iteration of its own, kept by one
// more save of the shape in the setup.
constexpr int kManualIterations = 11;
constexpr int kFlagIterations = 25;

// The shape as the PLM database keeps it.
const std::string& EncodedShape(unsigned int triangles) {
  static std::map<unsigned int, std::string> made;
  auto it = made.find(triangles);
  if (it == made.end()) {
    std::string bytes;
    VelEncodePLMMesh(VelToPLMMesh(TorusOfTriangles(triangles)), bytes);
    it = made.emplace(triangles, std::move(bytes)).first;
  }
  return it->second;
}

// A fresh database holding one product with the torus of triangles as its
// 3D shape (saved once by the fixture).
bool MakeShapeProduct(const std::string& name, unsigned int triangles, VelPLMProductIds& ids, std::string& error) {
  if (!workspace::OpenFreshSession(name, error)) return false;
  VelPLMFixture fixture;
  VelPLMNewProduct product;
  product.name = "shape-" + name;
  product.shape = TorusOfTriangles(triangles);
  if (fixture.CreateProduct(product, ids) != S_OK) {
    error = "cannot make the product and its shape: " + fixture.LastError();
    return false;
  }
  return true;
}

// The save of an editor session: the shape marked changed, then saved;
// its content is what it was, so the save keeps the replaced state as an
// iteration and gives a new stamp. The data bytes of the database before
// the first save and after the last give what one save adds.
void SaveShape(benchmark::State& state, unsigned int triangles, std::string key) {
  VelPLMProductIds ids;
  std::string error;
  VelIPLMComponent_var shape;
  if (!MakeShapeProduct("save-shape", triangles, ids, error)) {
    state.SkipWithError(error.c_str());
  } else if (VelPLMSession::Get().Bind(ids.shape, shape) != S_OK) {
    state.SkipWithError("cannot bind the shape");
  }
  VelListPtrVelBaseUnknown objects;
  objects.Append(shape.Get());
  const std::int64_t before = UsedDatabaseBytes(workspace::SessionDatabase());
  std::int64_t saves = 0;
  samples::SettleWrites();
  for (auto _ : state) {
    VelPLMSession::Get().MarkDirty(ids.shape);
    if (!samples::TimeIteration(state, key,
                                [&] { return VelAdpOpenSaveServices::Save(objects, nullptr) == S_OK; })) {
      state.SkipWithError("the save did not store the shape");
      break;
    }
    ++saves;
  }
  const std::int64_t after = UsedDatabaseBytes(workspace::SessionDatabase());
  if (saves > 0 && before >= 0 && after >= 0) {
    samples::SetValue(key + "/added_bytes", static_cast<double>(after - before) / static_cast<double>(saves));
    samples::SetValue(key + "/content_bytes", static_cast<double>(EncodedShape(triangles).size()));
  }
  state.counters["triangles"] = triangles;
  state.counters["content_bytes"] = static_cast<double>(EncodedShape(triangles).size());
  workspace::CloseSession();
}

// Saves the shape of ids count times more through the session; stamps =
// the stamps of the states those saves kept as iterations, oldest first.
bool KeepIterations(const VelPLMProductIds& ids, std::int64_t count, std::vector<std::string>& stamps) {
  VelPLMStore* store = VelPLMSession::Get().Store();
  VelIPLMComponent_var shape;
  if (store == nullptr || VelPLMSession::Get().Bind(ids.shape, shape) != S_OK) return false;
  VelListPtrVelBaseUnknown objects;
  objects.Append(shape.Get());
  for (std::int64_t i = 0; i < count; ++i) {
    VelPLMObjectInfo current;
    if (store->GetObjectInfo(ids.shape, current) != S_OK || VelAdpOpenSaveServices::Save(objects, nullptr) != S_OK)
      return false;
    stamps.push_back(current.stamp);
  }
  return true;
}

// MakeManual of an iteration that a save of the shape kept, another one in
// each iteration: marking an iteration that is manual already changes no
// byte, and the database then writes nothing.
void MakeManual(benchmark::State& state, unsigned int triangles, std::string key) {
  VelPLMProductIds ids;
  std::string error;
  std::vector<std::string> stamps;
  if (!MakeShapeProduct("manual", triangles, ids, error)) {
    state.SkipWithError(error.c_str());
  } else if (!KeepIterations(ids, static_cast<std::int64_t>(state.max_iterations), stamps)) {
    state.SkipWithError("cannot keep iterations of the shape");
  }
  const VelUnicodeString id(ids.shape.c_str());
  std::vector<VelUnicodeString> iterations;
  for (const std::string& stamp : stamps) iterations.emplace_back(stamp.c_str());
  std::size_t next = 0;
  samples::TimeEachIteration(state, key, "MakeManual did not mark the iteration", [&] {
    return VelPLMIterationWebServices::MakeManual(id, iterations[next++ % iterations.size()]) == S_OK;
  });
  state.counters["triangles"] = triangles;
  workspace::CloseSession();
}

// One UPDATE of one row's flag, in a database that holds the shape's
// content beside it.
void RawFlagUpdate(benchmark::State& state, unsigned int triangles, std::string key) {
  RawBlobDatabase raw(workspace::File("raw-flag.db"));
  if (!raw.Ok() || !raw.Write(EncodedShape(triangles))) state.SkipWithError(raw.Error().c_str());
  std::int64_t value = 0;
  samples::TimeEachIteration(state, key, "the raw update failed", [&] { return raw.UpdateFlag(++value % 2); });
  state.counters["triangles"] = triangles;
}

// The encoded content written as a new blob, the same bytes every time.
void RawContentWrite(benchmark::State& state, unsigned int triangles, std::string key) {
  rows::RawBlobWrite(
      state, [triangles]() -> const std::string& { return EncodedShape(triangles); }, false, key);
}

}  // namespace

namespace rows {

void RegisterShapeBenchmarks() {
  RegisterForEachSize({10000, 1000000}, {{"SaveShape", kSaveIterations, SaveShape},
                                         {"RawBlobWrite", kSaveIterations, RawContentWrite},
                                         {"MakeManual", kManualIterations, MakeManual},
                                         {"RawFlagUpdate", kFlagIterations, RawFlagUpdate}});
}

}  // namespace rows
