/*
 * Builds and holds the database the benchmark rows work on, and brings it back to a known state
 * between timed commands. Prepare fills the shared Database that Current returns: products, torus
 * states, map text, map document and pictures, in that order because later steps use the results
 * of earlier ones. Work, the stamp and selection helpers and the resets read that object, so
 * Prepare must have succeeded before them. Products are kept as physical ids and bound through the
 * session on demand, and a shape's current stamp is asked for afresh, since the recorded stamps
 * fall behind once a shape is saved again.
 */
#include "DesignDatabase.h"

#include "BenchWorkspace.h"
#include "ShapeGenerator.h"

#include "VelPDMBranchGeneralManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFixture.h"
#include "VelPLMMeshConversion.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <filesystem>
#include <system_error>

namespace designdb {

namespace {

namespace fs = std::filesystem;

// States, and so map nodes, per product: a map of 15000 nodes is made of 15000 / 10 = 1500
// products. FirstNode relies on the same number.
constexpr unsigned int kStates = 10;
// The states the changed shapes before the commands take in turn: neither
// is one of the ten the product was made with.
constexpr unsigned int kChangedStates[] = {kStates, kStates + 1};

// Index of the work product in Database::products.
std::size_t WorkIndex(unsigned int triangles) { return triangles == kSmallShape ? 0 : 1; }

VelPDMDHMapDocumentServices& Documents() { return *VelPDMDHMapDocumentServices::GetMapDocumentServices(); }

// Clears the pictures of an earlier run. A folder that cannot be opened gives an empty loop, and a
// file that cannot be removed is passed over without a report.
void RemovePictures() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(PictureFolder(), error)) {
    if (entry.path().extension() == ".png") fs::remove(entry.path(), error);
  }
}

// A picture is named by representation id and stamp together, so two states of one shape have two
// files.
std::string PictureName(const std::string& repId, const std::string& stamp) {
  return VelPDMDHUtils::GetDesignMapImageFileName(VelUnicodeString(repId.c_str()), VelUnicodeString(stamp.c_str()))
      .ToUTF8();
}

// Gives the work product of triangles its ten torus states (the box states
// ProductMaps made stay as iterations that no node names).
bool Reshape(productmaps::MapProduct& product, unsigned int triangles, std::string& error) {
  VelPLMStore& store = *VelPLMSession::Get().Store();
  // The recorded stamps are replaced, not extended: afterwards stamps[s] belongs to torus state s,
  // and stamps.back() is the state saved last, number 9.
  product.stamps.clear();
  for (unsigned int s = 0; s < kStates; ++s) {
    std::string stamp;
    if (store.SaveRepresentation(product.shapeId, ShapeState(triangles, s), stamp) != S_OK) {
      error = "cannot save a torus state: " + store.LastError();
      return false;
    }
    product.stamps.push_back(stamp);
  }
  return true;
}

// The map document of the first product, made by storing the map.
bool StoreMap(Database& db, std::string& error) {
  const VelIPLMComponent_var first = Component(db.products[0].physicalId);
  VelUnicodeString stamp;
  if (Documents().SaveMapDocument(first, VelUnicodeString(db.mapText.c_str()), stamp) != S_OK) {
    error = "cannot store the map document";
    return false;
  }
  VelPLMStore& store = *VelPLMSession::Get().Store();
  std::vector<std::string> documents;
  if (store.ListDocuments(db.products[0].physicalId, documents) != S_OK) {
    error = "cannot list the documents of the first product";
    return false;
  }
  // The document is recognised by its file name. The loop does not stop at a match, so with
  // several matches the last one listed is kept.
  for (const std::string& document : documents) {
    std::string fileName;
    if (store.GetDocumentFileName(document, fileName) == S_OK && fileName.find("ConceptMap_") != std::string::npos) {
      db.documentId = document;
    }
  }
  if (db.documentId.empty()) {
    error = "the stored map document is not found";
    return false;
  }
  // The second work product shows the same map.
  if (FAILED(Documents().AttachMapDocument(first, Component(db.products[1].physicalId), true))) {
    error = "cannot attach the map document to the second work product";
    return false;
  }
  return true;
}

// Every node's picture: one drawn, the others links to it.
bool MakePictures(const Database& db, std::string& error) {
  // The old files have to go first, because create_hard_link fails on a name that already exists.
  RemovePictures();
  // The third product is the first one that is not a work product; drawing it is why Prepare
  // insists on three products.
  const productmaps::MapProduct& model = db.products[2];
  VelUnicodeString folder = VelPDMDHUtils::GetDesignMapFilePath();
  VelUnicodeString name(PictureName(model.repId, model.stamps.back()).c_str());
  bool made = false;
  if (VelPDMDHUtils::CreateDesignMapPreviewImage(Component(model.physicalId), folder, name, made) != S_OK) {
    error = "cannot draw a node picture";
    return false;
  }
  const fs::path drawn = fs::path(PictureFolder()) / name.ToUTF8();
  for (const productmaps::MapProduct& product : db.products) {
    for (const std::string& stamp : product.stamps) {
      const fs::path picture = fs::path(PictureFolder()) / PictureName(product.repId, stamp);
      std::error_code failed;
      // The drawn file is one of the names this loop reaches, and a link onto itself would fail,
      // so it is left out.
      if (picture != drawn) fs::create_hard_link(drawn, picture, failed);
      if (failed) {
        error = "cannot make a node picture: " + failed.message();
        return false;
      }
    }
  }
  return true;
}

// Stores the generated text as a new state of the map document. The document is reserved first and
// put back under the same user; a failure of either call ends in the same message with the store's
// last error.
bool PutBackMap(std::string& error) {
  const Database& db = Current();
  VelPLMStore& store = *VelPLMSession::Get().Store();
  std::string stamp;
  if (store.Reserve(db.documentId, workspace::kUser) != S_OK ||
      store.PutBack(db.documentId, workspace::kUser, db.mapText, true, stamp) != S_OK) {
    error = "cannot put the generated map back: " + store.LastError();
    return false;
  }
  return true;
}

}  // namespace

// The one Database of the process, made empty on the first call. The reference can be changed
// through, which is how Prepare fills it.
Database& Current() {
  static Database db;
  return db;
}

std::string PictureFolder() { return VelPDMDHUtils::GetDesignMapFilePath().ToUTF8(); }

// Scales the z of each vertex by 1 + 0.02 * state: state 0 keeps the torus as generated, state 9
// has factor 1.18, and the changed states 10 and 11 have 1.20 and 1.22. Only coordinates change,
// so all states of a size have the same number of triangles.
VelPLMMesh ShapeState(unsigned int triangles, unsigned int state) {
  VelPLMMesh mesh = VelToPLMMesh(TorusOfTriangles(triangles));
  const float factor = 1.0f + 0.02f * static_cast<float>(state);
  // Vertices lie as x, y, z in one flat array, so z is at 2, 5, 8 and so on.
  for (std::size_t z = 2; z < mesh.vertices.size(); z += 3) mesh.vertices[z] *= factor;
  return mesh;
}

// Rebuilds everything unless the open database already has this size. A rebuild replaces the
// products, so references obtained from Work or Current().products before it must not be used
// afterwards.
bool Prepare(unsigned int nodes, std::string& error) {
  Database& db = Current();
  if (db.nodes == nodes) return true;
  // The manager is released before the session is replaced, so that it does not carry what it held
  // of the old database into the new one.
  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
  db = Database();
  if (!workspace::OpenFreshSession("design-" + std::to_string(nodes), error)) return false;
  if (!productmaps::MakeProducts(nodes / kStates, kStates, db.products, error)) return false;
  // Checked before anything is indexed: the steps below use products[0], [1] and [2] directly.
  // With ten states each, 30 nodes is the smallest map that passes.
  if (db.products.size() < 3) {
    error = "a map needs three products at least";
    return false;
  }
  if (!Reshape(db.products[WorkIndex(kSmallShape)], kSmallShape, error) ||
      !Reshape(db.products[WorkIndex(kBigShape)], kBigShape, error)) {
    return false;
  }
  VelPLMFixture fixture;
  if (fixture.ShowProduct(db.products[WorkIndex(kBigShape)].physicalId) != S_OK) {
    error = "cannot show the second work product: " + fixture.LastError();
    return false;
  }
  // The text is generated after Reshape, so that it is made from products that carry the torus
  // stamps.
  db.mapText = productmaps::MapText(db.products);
  if (!StoreMap(db, error) || !MakePictures(db, error)) return false;
  // Set last on purpose: after a failure above, nodes is still 0 and the next call for this size
  // starts over instead of taking a half-made database for a finished one.
  db.nodes = nodes;
  return true;
}

// A size other than kSmallShape gives the second product, see WorkIndex.
const productmaps::MapProduct& Work(unsigned int triangles) { return Current().products[WorkIndex(triangles)]; }

// Nodes are numbered from 1, ten to a product: the small work product starts at 0 * 10 + 1 = 1 and
// the big one at 1 * 10 + 1 = 11.
unsigned int FirstNode(unsigned int triangles) { return static_cast<unsigned int>(WorkIndex(triangles)) * kStates + 1; }

VelIPLMComponent_var Component(const std::string& physicalId) {
  VelIPLMComponent_var component;
  VelPLMSession::Get().Bind(physicalId, component);
  return component;
}

// Reads the stamp through the bound product rather than from Work().stamps. A failed read gives an
// empty string, which the callers here pass on unchecked.
std::string CurrentStamp(unsigned int triangles) {
  VelUnicodeString repId, stamp, title;
  if (FAILED(VelPDMDHUtils::GetDesignMapProductRepRefIDParams(Component(Work(triangles).physicalId), repId, stamp,
                                                              title))) {
    return std::string();
  }
  return stamp.ToUTF8();
}

productmaps::Selection CurrentSelection(unsigned int triangles) {
  productmaps::Selection selection = productmaps::SelectionOf(Work(triangles));
  // Overwrites the time SelectionOf filled in from the recorded product, which may name a state
  // that is no longer current.
  selection.repTime = VelUnicodeString(CurrentStamp(triangles).c_str());
  return selection;
}

bool Select(unsigned int triangles, std::string& error) {
  productmaps::Selection selection = CurrentSelection(triangles);
  bool known = false, changed = false;
  VelUnicodeString message;
  const HRESULT hr = VelPDMBranchGeneralManager::GetBranchGeneralManager()->SetCurrentProduct(
      selection.id, selection.title, selection.repId, selection.repTime, known, changed, message);
  // A message counts as a failure even when the call returns a success code.
  if (FAILED(hr) || !message.IsEmpty()) {
    error = "cannot select the work product: " + message.ToUTF8();
    return false;
  }
  return true;
}

bool ResetMap(unsigned int triangles, std::string& error) {
  if (!PutBackMap(error)) return false;
  bool changed = false, second = false;
  if (FAILED(VelPDMBranchGeneralManager::GetBranchGeneralManager()->UpdateCurrentMap(
          Component(Work(triangles).physicalId), changed, second)) ||
      !changed) {
    // An unchanged map is an error too: the manager would still hold the map of an earlier
    // command, with other nodes than the generated ones.
    error = "the manager did not read the map put back";
    return false;
  }
  return PutBackMap(error);
}

bool SaveChangedShape(unsigned int triangles, std::string& error) {
  // One counter for each work product, kept for the life of the process, so the sequence of one
  // shape does not disturb the other's: 10, 11, 10 and so on. A new database does not reset them,
  // which does no harm, since its shapes stand at state 9.
  static unsigned int saves[2] = {0, 0};
  const std::size_t work = WorkIndex(triangles);
  const unsigned int state = kChangedStates[saves[work]++ % 2];
  VelPLMStore& store = *VelPLMSession::Get().Store();
  std::string stamp;
  if (store.SaveRepresentation(Work(triangles).shapeId, ShapeState(triangles, state), stamp) != S_OK) {
    error = "cannot save a changed shape: " + store.LastError();
    return false;
  }
  return true;
}

// The name is built from the current stamp, so after SaveChangedShape this asks for a different
// file than before. made is not looked at: a picture that was already there is as good as a new
// one.
bool DrawCurrentPicture(unsigned int triangles, std::string& error) {
  const productmaps::MapProduct& work = Work(triangles);
  VelUnicodeString folder = VelPDMDHUtils::GetDesignMapFilePath();
  VelUnicodeString name(PictureName(work.repId, CurrentStamp(triangles)).c_str());
  bool made = false;
  if (VelPDMDHUtils::CreateDesignMapPreviewImage(Component(work.physicalId), folder, name, made) != S_OK) {
    error = "cannot draw the picture of the current state";
    return false;
  }
  return true;
}

}  // namespace designdb
