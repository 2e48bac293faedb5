// Design branches under every single failure of the PLM session: a branch
// from the current state and one from an earlier design point, each run once
// for every fault point with its first, second, ... call failed, until the
// point is no longer reached. Each run starts from a copy of the same
// database; after it, whatever the outcome, the database is sound, the
// stored map is the one before or a whole one after that names only what
// exists, a failed branch left the product's shape as it was, and no map
// document stays reserved.
#include "FaultSweep.h"
#include "ManagerFixture.h"
#include "PLMStoreObjects.h"
#include "TestDatabase.h"
#include "WorkflowFixture.h"

#include "VelPDMDHJsonManager.h"
#include "VelPLMFaults.h"
#include "VelPLMMesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr HRESULT kArmed = static_cast<HRESULT>(0x80040F02u);

// The id of the object of type named name, from a design-history
// identifier's fields; empty when there is none.
std::string Named(const std::string& type, const std::string& name) {
  VelPLMSearch query;
  query.type = type;
  query.attribute = "name";
  query.escape = '\\';
  query.pattern = VelPLMLikeEscape(name, '\\');
  std::vector<std::string> ids;
  if (FAILED(Store().Search(query, ids)) || ids.empty()) return std::string();
  return ids.front();
}

// The object a design-history identifier "type@@name@@revision" names.
std::string ObjectOf(const std::string& id) {
  const std::string::size_type first = id.find("@@");
  const std::string::size_type second = id.find("@@", first == std::string::npos ? 0 : first + 2);
  if (first == std::string::npos || second == std::string::npos) return std::string();
  return Named(id.substr(0, first), id.substr(first + 2, second - first - 2));
}

class DesignBranchSweepTest : public WorkflowTest {
 protected:
  // A map text, loaded for its queries.
  struct MapOf : VelPDMDHJsonManager {
    explicit MapOf(const std::string& text) { SetToString(Bytes(text), VelPDMDHString(), VelPDMDHString()); }
  };

  struct Outcome {
    HRESULT hr = S_OK;
    bool branched = false;
    std::string error;
  };

  // The world every run starts from is the database as it is now: it is
  // kept aside, with what the run checks against.
  void Freeze(unsigned int grownBy) {
    grownBy_ = grownBy;
    VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
    manager = nullptr;
    Session().Close();
    fs::copy_file(dir.File("plm.db"), dir.File("base.db"), fs::copy_options::overwrite_existing);
    Thaw();
    storedBefore_ = StoredText();
    nodesBefore_ = MapOf(MapText()).GetNumNodes();
    EXPECT_EQ(Store().GetRepresentationContent(product_.shape, shapeBefore_), S_OK);
    stampBefore_ = StoredStamp(Store(), product_.shape);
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

  // Runs the command once for every call of every point that it reaches,
  // each call failed in a run of its own. The number of runs.
  int Sweep(const std::function<Outcome()>& command, bool fromEarlier) {
    return SweepEveryFaultCall<Outcome>(
        kArmed, [this] { Thaw(); }, command, [&](const Outcome& outcome) { Check(outcome, fromEarlier); });
  }

  void Check(const Outcome& outcome, bool fromEarlier) {
    EXPECT_EQ(TestFileIntegrityCheck(dir.File("run.db")), "ok");
    for (const std::string& document : ObjectsOfType(Store(), "PLMDmtDocument")) {
      std::string holder;
      EXPECT_EQ(Store().GetReservation(document, holder), S_OK);
      EXPECT_EQ(holder, "") << "document " << document << " stays reserved";
    }
    VelPLMMesh shape;
    EXPECT_EQ(Store().GetRepresentationContent(product_.shape, shape), S_OK);
    // A failed branch leaves the shape in its very state, stamp included;
    // one from an earlier design point does so on success too.
    if (FAILED(outcome.hr) || fromEarlier) {
      EXPECT_EQ(shape, shapeBefore_) << "the shape was left changed";
      EXPECT_EQ(StoredStamp(Store(), product_.shape), stampBefore_);
    }

    const std::string stored = StoredText();
    if (FAILED(outcome.hr)) {
      EXPECT_FALSE(outcome.branched);
      EXPECT_EQ(stored, storedBefore_) << "a failed branch changed the stored map";
      EXPECT_EQ(MapOf(MapText()).GetNumNodes(), nodesBefore_) << "the map held keeps what failed";
      return;
    }
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_TRUE(outcome.branched);
    EXPECT_EQ(outcome.error, "untouched");
    EXPECT_EQ(stored, MapText());
    MapOf map(stored);
    const unsigned int nodes = map.GetNumNodes();
    EXPECT_EQ(nodes, nodesBefore_ + grownBy_);
    ExpectOnlyWhatExists(map);
    // The branch node is the last one, and its picture is there.
    VelPDMDHString productId, repId, repTime, vault;
    ASSERT_EQ(map.GetNodeProperties(VelPDMDHString(nodes), productId, repId, repTime, vault), S_OK);
    EXPECT_TRUE(fs::is_regular_file(dir.Path() + "/DesignMap/" + Text(repId) + "_" + Text(repTime) + ".png"));
  }

  // Every node of map names a product and a shape that exist, and a state
  // of that shape that exists: a live node its current one or a kept
  // iteration, a frozen node a kept manual iteration (never the current
  // state, which the next edit changes).
  void ExpectOnlyWhatExists(MapOf& map) {
    for (unsigned int node = 1; node <= map.GetNumNodes(); ++node) {
      SCOPED_TRACE("node " + std::to_string(node));
      VelPDMDHString productId, repId, repTime, vault;
      ASSERT_EQ(map.GetNodeProperties(VelPDMDHString(node), productId, repId, repTime, vault), S_OK);
      EXPECT_FALSE(ObjectOf(Text(productId)).empty()) << Text(productId);
      const std::string shape = ObjectOf(Text(repId));
      ASSERT_FALSE(shape.empty()) << Text(repId);
      const bool frozen = !map.IsLeafNodeID(VelPDMDHString(node));
      if (!frozen && Text(repTime) == StoredStamp(Store(), shape)) continue;
      VelPLMIteration iteration;
      ASSERT_EQ(Store().GetIterationInfo(Text(repTime), iteration), S_OK) << Text(repTime);
      EXPECT_EQ(iteration.representationId, shape);
      if (frozen) {
        EXPECT_TRUE(iteration.manual);
      }
    }
  }

  // The product's map document's text, straight from the database; empty
  // without one.
  std::string StoredText() {
    std::vector<std::string> documents;
    EXPECT_EQ(Store().ListDocuments(product_.product, documents), S_OK);
    for (const std::string& document : documents) {
      std::string fileName, bytes;
      EXPECT_EQ(Store().GetDocumentFile(document, fileName, bytes), S_OK);
      if (fileName.find("ConceptMap_") != std::string::npos) return bytes;
    }
    return std::string();
  }

  Outcome FromProduct(const std::string& branchName) {
    Outcome out;
    out.error = "untouched";
    bool mapChanged = false, second = false, previousPoint = false;
    VelUnicodeString fallback("Fallback"), text("Swept"), error(out.error.c_str());
    out.hr = manager->CreateDesignBranch(product_.id, true, fallback, product_.repId, text,
                                         VelUnicodeString(branchName.c_str()), out.branched, mapChanged, second,
                                         previousPoint, error);
    out.error = error.ToUTF8();
    return out;
  }

  Outcome FromNode(const std::string& node, const std::string& branchName) {
    Outcome out;
    out.error = "untouched";
    bool mapChanged = false, second = false, previousPoint = false;
    VelUnicodeString id(node.c_str()), fallback("Fallback"), text("Swept"), error(out.error.c_str());
    out.hr = manager->CreateDesignBranch(id, true, false, fallback, text, VelUnicodeString(branchName.c_str()),
                                         out.branched, mapChanged, second, previousPoint, error);
    out.error = error.ToUTF8();
    return out;
  }

  WorkflowProduct product_;
  std::string storedBefore_;
  unsigned int nodesBefore_ = 0;
  unsigned int grownBy_ = 0;
  VelPLMMesh shapeBefore_;
  std::string stampBefore_;
};

TEST_F(DesignBranchSweepTest, FromTheCurrentStateOfANewProduct) {
  product_ = MakeShapedProduct("Swept");
  ASSERT_EQ(Select(product_), S_OK);
  // A design point, its live node and the branch.
  Freeze(2);
  const int runs = Sweep([this] { return FromProduct("Alt"); }, false);
  std::cout << "branch from the current state: " << runs << " runs" << std::endl;
}

TEST_F(DesignBranchSweepTest, FromAnEarlierDesignPoint) {
  product_ = MakeShapedProduct("Swept");
  ASSERT_EQ(Select(product_), S_OK);
  manager->LoginDataOfCurrentUser();
  ASSERT_EQ(FromProduct("Alt").hr, S_OK);
  // The product moved on since its design point.
  VelPLMMesh moved;
  moved.vertices = {0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10};
  moved.indices = {0, 1, 2, 0, 1, 3, 0, 2, 3, 1, 2, 3};
  std::string stamp;
  ASSERT_EQ(Store().SaveRepresentation(product_.shape, moved, stamp), S_OK);
  ASSERT_EQ(Select(product_), S_OK);
  // The branch node.
  Freeze(1);
  const int runs = Sweep([this] { return FromNode("1", "Old"); }, true);
  std::cout << "branch from an earlier design point: " << runs << " runs" << std::endl;
}

}  // namespace
