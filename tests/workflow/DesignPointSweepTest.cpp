// Design points under every single failure of the PLM session: the first
// design point of a new product (its map document made by the save) and a
// later one over a stored map, each run once for every fault point with its
// first, second, ... call failed, until the point is no longer reached.
// Each run starts from a copy of the same database; after it, whatever the
// outcome, the database is sound, the stored map is the one before or a
// whole one after that names only states that exist, a failed design point
// left the product's shape in its very state and the map held as it was,
// and no map document stays reserved.
#include "FaultSweep.h"
#include "ManagerFixture.h"
#include "PLMStoreObjects.h"
#include "TestDatabase.h"
#include "WorkflowFixture.h"

#include "VelPDMDHJsonManager.h"
#include "VelPLMFaults.h"
#include "VelPLMMesh.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr HRESULT kArmed = static_cast<HRESULT>(0x80040F04u);

struct MapOf : VelPDMDHJsonManager {
  explicit MapOf(const std::string& text) { SetToString(Bytes(text), VelPDMDHString(), VelPDMDHString()); }
};

class DesignPointSweepTest : public WorkflowTest {
 protected:
  struct Outcome {
    HRESULT hr = S_OK;
    bool created = false;
    bool unchanged = false;
    std::string error;
  };

  // The world every run starts from is the database as it is now: it is
  // kept aside, with what the run checks against.
  void Freeze() {
    VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
    manager = nullptr;
    Session().Close();
    fs::copy_file(dir.File("plm.db"), dir.File("base.db"), fs::copy_options::overwrite_existing);
    Thaw();
    storedBefore_ = StoredText();
    heldBefore_ = MapText();
    ASSERT_EQ(Store().GetRepresentationContent(product_.shape, shapeBefore_), S_OK);
    stampBefore_ = StoredStamp(Store(), product_.shape);
    liveNode_ = Text(MapOf(heldBefore_).GetNodeID(Bytes(product_.id.ToUTF8()), Bytes(product_.repId.ToUTF8())));
  }

  // A new copy of that world, with the product shown and selected as the
  // panel selects it.
  void Thaw() {
    VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
    Session().Close();
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(dir.File(std::string("run.db") + suffix));
    fs::copy_file(dir.File("base.db"), dir.File("run.db"));
    ASSERT_EQ(Session().Open(dir.File("run.db")), S_OK) << Session().LastError();
    ASSERT_EQ(fixture.ShowProduct(product_.product), S_OK) << fixture.LastError();
    manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
    ASSERT_EQ(Select(product_), S_OK);
    manager->LoginDataOfCurrentUser();
  }

  Outcome Point() {
    Outcome out;
    bool mapChanged = false, second = false, isLeaf = false;
    VelUnicodeString title("Swept"), description("Under faults"), error("untouched");
    out.hr = manager->CreateDesignPoint(product_.id, title, true, product_.repId, product_.repTime, description,
                                        out.created, mapChanged, second, out.unchanged, isLeaf, error);
    out.error = error.ToUTF8();
    return out;
  }

  // Runs the design point once for every call of every point that it
  // reaches, each call failed in a run of its own. The number of runs.
  int Sweep() {
    return SweepEveryFaultCall<Outcome>(
        kArmed, [this] { Thaw(); }, [this] { return Point(); }, [this](const Outcome& outcome) { Check(outcome); });
  }

  void Check(const Outcome& outcome) {
    EXPECT_EQ(TestFileIntegrityCheck(dir.File("run.db")), "ok");
    for (const std::string& document : ObjectsOfType(Store(), "PLMDmtDocument")) {
      std::string holder;
      EXPECT_EQ(Store().GetReservation(document, holder), S_OK);
      EXPECT_EQ(holder, "") << "document " << document << " stays reserved";
    }
    const std::string stored = StoredText();
    if (FAILED(outcome.hr)) {
      EXPECT_FALSE(outcome.created);
      EXPECT_EQ(stored, storedBefore_) << "a failed design point changed the stored map";
      EXPECT_EQ(MapOf(MapText()).GetNumNodes(), MapOf(heldBefore_).GetNumNodes())
          << "the map held keeps what failed";
      VelPLMMesh shape;
      EXPECT_EQ(Store().GetRepresentationContent(product_.shape, shape), S_OK);
      EXPECT_EQ(shape, shapeBefore_);
      EXPECT_EQ(StoredStamp(Store(), product_.shape), stampBefore_) << "the shape was left in another state";
      return;
    }
    // A success has all of its result.
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_TRUE(outcome.created);
    EXPECT_FALSE(outcome.unchanged);
    EXPECT_EQ(outcome.error, "untouched");
    EXPECT_EQ(stored, MapText());
    VelUnicodeString text, stamp;
    ASSERT_EQ(manager->GetCurrentMap(text, stamp), S_OK);
    EXPECT_EQ(stamp.ToUTF8(), StoredStamp(Store(), MapDocument()));
    MapOf map(stored);
    EXPECT_EQ(map.GetNumNodes(), MapOf(heldBefore_).GetNumNodes() + 1);
    EXPECT_FALSE(map.IsLeafNodeID(Bytes(liveNode_)));
    VelPDMDHString productId, repId, repTime, vault;
    ASSERT_EQ(map.GetNodeProperties(Bytes(liveNode_), productId, repId, repTime, vault), S_OK);
    EXPECT_EQ(Text(repTime), stampBefore_) << "the frozen node names another state than the one frozen";
    ExpectOnlyWhatExists(map);
  }

  // Every node of map names a state of the product's shape that exists: its
  // current one or a kept iteration, a manual one for a frozen node.
  void ExpectOnlyWhatExists(MapOf& map) {
    for (unsigned int node = 1; node <= map.GetNumNodes(); ++node) {
      SCOPED_TRACE("node " + std::to_string(node));
      VelPDMDHString productId, repId, repTime, vault;
      ASSERT_EQ(map.GetNodeProperties(VelPDMDHString(node), productId, repId, repTime, vault), S_OK);
      EXPECT_EQ(Text(productId), product_.id.ToUTF8());
      EXPECT_EQ(Text(repId), product_.repId.ToUTF8());
      const bool live = map.IsLeafNodeID(VelPDMDHString(node));
      if (live && Text(repTime) == StoredStamp(Store(), product_.shape)) continue;
      VelPLMIteration iteration;
      ASSERT_EQ(Store().GetIterationInfo(Text(repTime), iteration), S_OK) << Text(repTime);
      EXPECT_EQ(iteration.representationId, product_.shape);
      if (!live) {
        EXPECT_TRUE(iteration.manual);
      }
    }
  }

  std::string MapDocument() {
    std::vector<std::string> documents;
    EXPECT_EQ(Store().ListDocuments(product_.product, documents), S_OK);
    for (const std::string& document : documents) {
      std::string fileName;
      EXPECT_EQ(Store().GetDocumentFileName(document, fileName), S_OK);
      if (fileName.find("ConceptMap_") != std::string::npos) return document;
    }
    return std::string();
  }
  // The product's map document's text, straight from the database; empty
  // without one.
  std::string StoredText() {
    const std::string document = MapDocument();
    std::string fileName, bytes;
    if (!document.empty()) {
      EXPECT_EQ(Store().GetDocumentFile(document, fileName, bytes), S_OK);
    }
    return bytes;
  }

  WorkflowProduct product_;
  std::string storedBefore_;
  std::string heldBefore_;
  std::string liveNode_;
  VelPLMMesh shapeBefore_;
  std::string stampBefore_;
};

TEST_F(DesignPointSweepTest, FirstPointOfANewProduct) {
  product_ = MakeShapedProduct("Swept");
  Freeze();
  const int runs = Sweep();
  std::cout << "design point of a new product: " << runs << " runs" << std::endl;
}

TEST_F(DesignPointSweepTest, LaterPointOverAStoredMap) {
  product_ = MakeShapedProduct("Swept");
  ASSERT_EQ(Select(product_), S_OK);
  manager->LoginDataOfCurrentUser();
  ASSERT_EQ(Point().hr, S_OK);
  // The product moved on since its design point.
  std::string stamp;
  ASSERT_EQ(fixture.SaveProductShape(product_.product, VelTriangleMesh::Box(2, 3, 4), stamp), S_OK)
      << fixture.LastError();
  const std::string shape = product_.shape;
  product_ = Identity(product_.product);
  product_.shape = shape;
  Freeze();
  const int runs = Sweep();
  std::cout << "design point over a stored map: " << runs << " runs" << std::endl;
}

}  // namespace
