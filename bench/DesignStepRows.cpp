// The operations the design commands are made of, each run alone on the same
// database as the commands, and the yardsticks beside them: the map text
// round trip, raw blob writes and reads of the map document's bytes and a
// plain copy of the mesh's bytes.
#include "BenchSamples.h"
#include "CommandRows.h"
#include "DesignDatabase.h"
#include "DesignRows.h"
#include "ShapeGenerator.h"

#include "VelAdpOpenSaveServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelLists.h"
#include "VelPDMBranchGeneralManager.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHString.h"
#include "VelPDMDHUtils.h"
#include "VelPLMIterationWebServices.h"
#include "VelPLMLists.h"
#include "VelPLMMngtDuplicateServices.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Passes per row, handed to rows::Register below. The summary prints medians, so the count sets
// how many samples each median rests on.
constexpr int kRoundTripIterations = 10;
constexpr int kRawWriteIterations = 9;
constexpr int kRawReadIterations = 15;
constexpr int kMapReadIterations = 9;
constexpr int kMapSaveIterations = 9;
constexpr int kChangeIterations = 15;
constexpr int kImagePassIterations = 5;
constexpr int kIterationIterations = 11;
constexpr int kDuplicationIterations = 11;
constexpr int kPictureIterations = 11;
constexpr int kMeshCopyIterations = 25;

VelPDMDHMapDocumentServices& Documents() { return *VelPDMDHMapDocumentServices::GetMapDocumentServices(); }

// The length is passed along with the pointer, so the bytes are not searched for an end. It is
// narrowed to unsigned int, which holds texts below 4 GiB.
VelPDMDHString MapBytes(const std::string& text) {
  return VelPDMDHString(text.data(), static_cast<unsigned int>(text.size()));
}

// The first call of each row that needs the database. Rows of one map size share it, since Prepare
// returns at once when that size is open. On false the benchmark is already marked as failed and
// the row has to return without entering its loop.
bool Ready(benchmark::State& state, unsigned int nodes) {
  std::string error;
  if (!designdb::Prepare(nodes, error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  // The summary reads this size under the same key for its document column.
  samples::SetValue(designrows::Key("MapBytes", nodes), static_cast<double>(designdb::Current().mapText.size()));
  return true;
}

// The product the map document was saved on. It is also the small work product, since both are
// products[0].
VelIPLMComponent_var MapProductComponent() { return designdb::Component(designdb::Current().products[0].physicalId); }

// ---- The map -------------------------------------------------------------------

// SetToString then ToCharacterString of the generated map.
void RoundTrip(benchmark::State& state, unsigned int nodes, std::string key) {
  if (!Ready(state, nodes)) return;
  const VelPDMDHString bytes = MapBytes(designdb::Current().mapText);
  VelPDMDHJsonManager map;
  // Load and write are timed together, on one manager object that takes the text anew in each
  // pass.
  samples::TimeEachIteration(state, key, "the map did not load", [&] {
    map.SetToString(bytes, VelPDMDHString(), VelPDMDHString());
    const char* written = map.ToCharacterString();
    // Looking at the first character shows that an object was written without adding a scan of the
    // whole text to the time.
    return written != nullptr && written[0] == '{';
  });
}

// Handed to the raw blob rows as a function, not as a string, and gives a reference to the text of
// the current database without copying it.
const std::string& MapText() { return designdb::Current().mapText; }

// The baseline for MapSave: the same text, written without the document services. The summary also
// counts it into the design point's allowance.
void RawWrite(benchmark::State& state, unsigned int nodes, std::string key) {
  if (!Ready(state, nodes)) return;
  rows::RawBlobWrite(state, MapText, true, key);
}

// The counterpart for MapRead, and likewise a part of the allowance.
void RawRead(benchmark::State& state, unsigned int nodes, std::string key) {
  if (!Ready(state, nodes)) return;
  rows::RawBlobRead(state, MapText, key);
}

void MapRead(benchmark::State& state, unsigned int nodes, std::string key) {
  if (!Ready(state, nodes)) return;
  const VelIPLMComponent_var product = MapProductComponent();
  VelUnicodeString text, stamp;
  samples::TimeEachIteration(state, key, "ReadMapDocument did not read the map", [&] {
    // Success alone is not enough here; an empty text would make the row look fast without a map
    // having been read.
    return Documents().ReadMapDocument(product, text, stamp) == S_OK && !text.IsEmpty();
  });
}

// Saves over the state read first, the map and the map one letter longer in
// turn, as consecutive commands store texts of other sizes.
void MapSave(benchmark::State& state, unsigned int nodes, std::string key) {
  if (!Ready(state, nodes)) return;
  const VelIPLMComponent_var product = MapProductComponent();
  // The longer text comes first, so over a document that holds the generated map even the first
  // save changes the size. Both versions are converted here, outside the timed part.
  const VelUnicodeString versions[] = {VelUnicodeString(rows::WithOneLetterMore(MapText()).c_str()),
                                       VelUnicodeString(MapText().c_str())};
  VelUnicodeString read, stamp;
  // This untimed read supplies the stamp for the first save; the same variable then goes into each
  // later one.
  if (Documents().ReadMapDocument(product, read, stamp) != S_OK) {
    state.SkipWithError("ReadMapDocument did not read the map");
    return;
  }
  // Nine passes take indices 0, 1, 0 and so on up to 0, so the row ends on the longer text and the
  // document no longer holds the generated map. Code that needs that map has to put it back, as
  // ResetMap does.
  int next = 0;
  samples::TimeEachIteration(state, key, "SaveMapDocument did not store the map",
                             [&] { return Documents().SaveMapDocument(product, versions[next++ % 2], stamp) == S_OK; });
}

// The loaded map with the small work product's live node moved to a new
// state, as the image pass leaves it before a design point.
void LoadChanged(VelPDMDHJsonManager& map, const VelPDMDHString& bytes) {
  const productmaps::MapProduct& work = designdb::Work(designdb::kSmallShape);
  map.SetToString(bytes, VelPDMDHString(), VelPDMDHString());
  // The stamp given here has to be the one ChangePoint passes to AddDesignPoint as the current
  // state; change both together. The picture name is made of the representation id and that stamp.
  map.RefreshProductInfo(work.productId.c_str(), work.repId.c_str(), "bench-changed-stamp",
                         (work.repId + "_bench-changed-stamp.png").c_str(), VelPDMDHString());
}

void ChangePoint(benchmark::State& state, unsigned int nodes, std::string key) {
  if (!Ready(state, nodes)) return;
  const VelPDMDHString bytes = MapBytes(MapText());
  // The live node is the last of the product's ten: the small work product starts at node 1, so
  // this is 1 + 9 = 10.
  const VelPDMDHString live(designdb::FirstNode(designdb::kSmallShape) + 9);
  VelPDMDHJsonManager map;
  for (auto _ : state) {
    // Loaded again for each pass, outside the timed call. Otherwise the node added by one pass
    // would still be there in the next and the map would grow while it is measured.
    LoadChanged(map, bytes);
    if (!samples::TimeIteration(state, key, [&] {
          return map.AddDesignPoint(live, "Design point", "Frozen for review", "Designer 1", "1766400000",
                                    "bench-changed-stamp", "bench-saved-stamp") == S_OK;
        })) {
      // The loop has to be left by hand after SkipWithError, which marks the benchmark as failed
      // but does not end the current pass. The other loops here do the same.
      state.SkipWithError("AddDesignPoint did not add a node");
      break;
    }
  }
}

void ChangeBranch(benchmark::State& state, unsigned int nodes, std::string key) {
  if (!Ready(state, nodes)) return;
  const VelPDMDHString bytes = MapBytes(MapText());
  // Branches from the product's earliest design point, node 1, not from the live node that
  // ChangePoint uses.
  const VelPDMDHString point(designdb::FirstNode(designdb::kSmallShape));
  VelPDMDHJsonManager map;
  for (auto _ : state) {
    // A fresh map for each pass, as in ChangePoint, but without RefreshProductInfo, because the
    // branch starts from a frozen point and not from the live state.
    map.SetToString(bytes, VelPDMDHString(), VelPDMDHString());
    if (!samples::TimeIteration(state, key, [&] {
          return map.AddBranch(point, "ConceptBranch_1", "bench-rep_bench-stamp.png", "Branched for review",
                               "bench-stamp", "bench-product", "bench-rep", "Designer 1", "1766400000") == S_OK;
        })) {
      state.SkipWithError("AddBranch did not add a node");
      break;
    }
  }
}

// UpdateCurrentMap with the map held current and every picture there: the
// stamp read and the image pass over the map's products, nothing drawn.
void ImagePass(benchmark::State& state, unsigned int nodes, std::string key) {
  if (!Ready(state, nodes)) return;
  std::string error;
  // The manager needs a current product before it is asked to update that product's map.
  if (!designdb::Select(designdb::kSmallShape, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  VelPDMBranchGeneralManager* manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
  const VelIPLMComponent_var product = designdb::Component(designdb::Work(designdb::kSmallShape).physicalId);
  bool changed = false, second = false;
  // An untimed call that lets the manager read the document if it has changed since, for example
  // by the MapSave row. The timed calls then find the map current.
  if (FAILED(manager->UpdateCurrentMap(product, changed, second))) {
    state.SkipWithError("UpdateCurrentMap failed");
    return;
  }
  samples::TimeEachIteration(state, key, "UpdateCurrentMap failed or changed the map", [&] {
    // A reported change means the map was read again, which would be another operation than the
    // one this row stands for, so it fails the row.
    return SUCCEEDED(manager->UpdateCurrentMap(product, changed, second)) && !changed;
  });
}

// ---- The work product ---------------------------------------------------------------

// What a design point does to the shape: its description written back, the
// host save, and MakeManual of the state the save kept.
void Iteration(benchmark::State& state, unsigned int nodes, unsigned int triangles, std::string key) {
  if (!Ready(state, nodes)) return;
  const productmaps::MapProduct& work = designdb::Work(triangles);
  VelIPLMComponent_var representation;
  // Both checks are needed: the call can succeed and still leave no representation.
  if (FAILED(VelPDMDHUtils::GetProduct3DShapeRepReference(designdb::Component(work.physicalId), representation)) ||
      representation.Get() == nullptr) {
    state.SkipWithError("the work product has no 3D shape");
    return;
  }
  const VelUnicodeString description(VelCkePLMDefinitions::Attribute_description);
  const VelUnicodeString stampName(VelCkePLMDefinitions::Attribute_ModificationStamp);
  const VelUnicodeString shapeId(work.shapeId.c_str());
  VelListPtrVelBaseUnknown toSave;
  // The list is given a plain pointer; representation stays in scope beyond the loop, so the
  // object outlives its use there.
  toSave.Append(representation.Get());
  samples::SettleWrites();
  for (auto _ : state) {
    VelUnicodeString before, text;
    // Read anew in each pass and untimed. MakeManual has to name the state that was current just
    // before this pass's save, and a stamp from an earlier pass would name an older one.
    if (FAILED(VelPDMDHUtils::GetPLMAttribute(representation, stampName, before)) ||
        FAILED(VelPDMDHUtils::GetPLMAttribute(representation, description, text))) {
      state.SkipWithError("cannot read the shape's attributes");
      break;
    }
    if (!samples::TimeIteration(state, key, [&] {
          // Writes back the text just read, so the description keeps its value however many passes
          // run.
          VelPDMDHUtils::SetPLMAttribute(representation, description, text);
          // MakeManual runs only after a successful save, since it refers to the state that save
          // has just replaced as the current one.
          return VelAdpOpenSaveServices::Save(toSave, nullptr) == S_OK &&
                 VelPLMIterationWebServices::MakeManual(shapeId, before) == S_OK;
        })) {
      state.SkipWithError("the save or MakeManual failed");
      break;
    }
  }
}

void Duplication(benchmark::State& state, unsigned int nodes, unsigned int triangles, std::string key) {
  if (!Ready(state, nodes)) return;
  const productmaps::MapProduct& work = designdb::Work(triangles);
  const VelIPLMComponent_var product = designdb::Component(work.physicalId);
  const VelIPLMComponent_var shape = designdb::Component(work.shapeId);
  VelListPtrVelIPLMComponent objects;
  // Product and shape are duplicated in one operation, which is why each pass expects two objects
  // back.
  objects.Append(product.Get());
  objects.Append(shape.Get());
  const VelUnicodeString branchName("ConceptBranch_");
  samples::SettleWrites();
  for (auto _ : state) {
    VelListPtrVelIPLMComponent made;
    const bool done = samples::TimeIteration(state, key, [&] {
      return VelPLMMngtDuplicateServices::RunDuplicateOperation(objects, branchName, made, 0) == S_OK;
    });
    // Counted before the list is emptied below, because the check after it needs the number.
    const int copies = made.Size();
    // Each duplicate is handed to a temporary handle that is gone at the end of the statement.
    // This and the emptying of the list come before the check, so a failed pass is tidied up as
    // well, and neither is timed.
    for (VelIPLMComponent* duplicate : made) VelIPLMComponent_var::Adopt(duplicate);
    made.RemoveAll();
    if (!done || copies != 2) {
      state.SkipWithError("the duplication failed");
      break;
    }
  }
}

// The picture of the product's current state, drawn into a new file.
void Picture(benchmark::State& state, unsigned int nodes, unsigned int triangles, std::string key) {
  if (!Ready(state, nodes)) return;
  const VelIPLMComponent_var product = designdb::Component(designdb::Work(triangles).physicalId);
  VelUnicodeString folder = VelPDMDHUtils::GetDesignMapFilePath();
  int next = 0;
  for (auto _ : state) {
    // A new number for each pass gives a name that is not in the folder yet. With a name already
    // there made could stay false, and the row would fail instead of timing a drawing.
    VelUnicodeString name(("bench-picture-" + std::to_string(next++) + ".png").c_str());
    bool made = false;
    const bool done = samples::TimeIteration(state, key, [&] {
      return VelPDMDHUtils::CreateDesignMapPreviewImage(product, folder, name, made) == S_OK && made;
    });
    std::error_code ignored;
    // Removed untimed, so that the folder ends with the pictures it had before. It is done before
    // the check, and the error is ignored because a failed pass may have left no file.
    std::filesystem::remove(std::filesystem::path(designdb::PictureFolder()) / name.ToUTF8(), ignored);
    if (!done) {
      state.SkipWithError("no picture was drawn");
      break;
    }
  }
}

// memcpy of the vertex and index arrays into buffers made beforehand.
void MeshCopy(benchmark::State& state, unsigned int triangles, std::string key) {
  // Needs no database and so does not call Ready; this is why its key has a shape but no map size.
  const VelTriangleMesh& mesh = TorusOfTriangles(triangles);
  const std::size_t vertexBytes = mesh.vertices.size() * sizeof(float);
  const std::size_t indexBytes = mesh.triangles.size() * sizeof(std::uint32_t);
  // The vectors are zero-filled when made, so their memory has been touched before the first timed
  // copy.
  std::vector<char> vertices(vertexBytes), indices(indexBytes);
  samples::TimeEachIteration(state, key, "the mesh is empty", [&] {
    std::memcpy(vertices.data(), mesh.vertices.data(), vertexBytes);
    std::memcpy(indices.data(), mesh.triangles.data(), indexBytes);
    // The copies are never read, so the compiler could drop them; these calls make it treat the
    // buffers as used and the writes as visible.
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
    return indexBytes > 0;
  });
  // Shown beside the time, so that a rate can be worked out. With three indices of four bytes to a
  // triangle, 10,000 triangles take 120,000 bytes of indices, plus the vertices.
  state.counters["bytes"] = static_cast<double>(vertexBytes + indexBytes);
}

}  // namespace

namespace designrows {

std::string ShapeName(unsigned int triangles) { return rows::TrianglesName(triangles); }

std::string Key(const char* row, unsigned int nodes) { return std::string(row) + "/" + std::to_string(nodes); }

// Built on the two-part key, so all keys of a map size begin alike, as in "Picture/15000/10k".
std::string Key(const char* row, unsigned int nodes, unsigned int triangles) {
  return Key(row, nodes) + "/" + ShapeName(triangles);
}

std::string ShapeKey(const char* row, unsigned int triangles) { return std::string(row) + "/" + ShapeName(triangles); }

// The row names are the link to the summary, which looks samples up by the same strings. A name
// changed here alone turns its column into "-", and without "RoundTrip" the whole line of that
// size is left out of the map table.
void RegisterMapSteps(unsigned int nodes) {
  rows::Register(Key("RoundTrip", nodes), kRoundTripIterations, RoundTrip, nodes);
  rows::Register(Key("RawBlobWrite", nodes), kRawWriteIterations, RawWrite, nodes);
  rows::Register(Key("RawBlobRead", nodes), kRawReadIterations, RawRead, nodes);
  rows::Register(Key("MapRead", nodes), kMapReadIterations, MapRead, nodes);
  rows::Register(Key("MapSave", nodes), kMapSaveIterations, MapSave, nodes);
  rows::Register(Key("AddDesignPoint", nodes), kChangeIterations, ChangePoint, nodes);
  rows::Register(Key("AddBranch", nodes), kChangeIterations, ChangeBranch, nodes);
  rows::Register(Key("ImagePass", nodes), kImagePassIterations, ImagePass, nodes);
}

// "Iteration" has the same part for the shape table: a work product without that row is not
// listed.
void RegisterShapeSteps(unsigned int nodes, unsigned int triangles) {
  rows::Register(Key("Iteration", nodes, triangles), kIterationIterations, Iteration, nodes, triangles);
  rows::Register(Key("Duplication", nodes, triangles), kDuplicationIterations, Duplication, nodes, triangles);
  rows::Register(Key("Picture", nodes, triangles), kPictureIterations, Picture, nodes, triangles);
}

// Registered by shape alone; the summary sets this one row beside the work products of all map
// sizes.
void RegisterMeshCopy(unsigned int triangles) {
  rows::Register(ShapeKey("MeshCopy", triangles), kMeshCopyIterations, MeshCopy, triangles);
}

}  // namespace designrows
