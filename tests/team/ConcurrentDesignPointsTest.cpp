// Two users' processes making design points of one product at once through
// the branch manager, each after a save of its own of the product's shape:
// every design point reported made is in the map document, once, and
// freezes a state that the database keeps as a manual iteration; every
// refused one was told and left nothing in the map.
#include "TeamDatabase.h"
#include "WorkerReport.h"

#include "VelPDMDHJsonManager.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"
#include "VelTriangleMesh.h"

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Rounds in which both users make a design point of the same product.
constexpr int kRounds = 100;

VelPDMDHString MapBytes(const std::string& text) {
  return VelPDMDHString(text.data(), static_cast<unsigned int>(text.size()));
}

std::string Text(const VelPDMDHString& text) { return std::string(text.ToCharString(), text.Size()); }

class ConcurrentDesignPointsTest : public TeamDatabaseTest {
 protected:
  void SetUp() override {
    TeamDatabaseTest::SetUp();
    VelPLMFixture fixture;
    VelPLMNewProduct product;
    product.name = "pump";
    product.shape = VelTriangleMesh::Box(1, 1, 1);
    VelPLMProductIds ids;
    ASSERT_EQ(fixture.CreateProduct(product, ids), S_OK) << fixture.LastError();
    pump = ids.product;
    pumpShape = ids.shape;
    ASSERT_EQ(fixture.AddPerson("anna", "Anna A."), S_OK);
    ASSERT_EQ(fixture.AddPerson("bert", "Bert B."), S_OK);

    // The product's map document holds its initial map.
    AttachInitialMap(pump, "pump", pumpMap);
  }

  VelPLMStore& Store() const { return *VelPLMSession::Get().Store(); }

  std::string pump;
  std::string pumpShape;
  std::string pumpMap;
};

TEST_F(ConcurrentDesignPointsTest, EveryPointReportedMadeIsInTheMapAndEveryRefusedOneWasTold) {
  // Guards against lost updates between users: a design point stored over a
  // map another user stored meanwhile (which then loses that user's point),
  // a refusal reported as a success or without a message, a refused point
  // stored later all the same, a frozen node naming a state the database no
  // longer keeps, and a reservation left behind.
  std::vector<std::unique_ptr<WorkerProcess>> workers;
  for (const char* user : {"anna", "bert"}) {
    workers.push_back(StartWorker(user, user, {"points", pump, std::to_string(kRounds)}));
  }
  for (auto& worker : workers) ExpectCleanEnd(*worker, 300);

  std::vector<std::string> made, refused;
  int unchanged = 0;
  std::map<std::string, int> refusals;  // result -> count
  for (auto& worker : workers) {
    SCOPED_TRACE(worker->Name());
    const std::vector<std::string> lines = worker->Lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * kRounds)) << worker->Errors();
    for (int round = 1; round <= kRounds; ++round) {
      const std::string& selected = lines[2 * round - 2];
      EXPECT_EQ(selected, "selected " + std::to_string(round) + " 00000000");
      std::istringstream line(lines[2 * round - 1]);
      std::string word, result, outcome, told;
      int number = 0;
      ASSERT_TRUE(line >> word >> number >> result >> outcome >> told) << lines[2 * round - 1];
      ASSERT_EQ(word, "point");
      ASSERT_EQ(number, round);
      const std::string title = worker->Name() + " point " + std::to_string(round);
      const HRESULT hr = ResultOf(result);
      if (hr == S_OK && outcome == "created") {
        EXPECT_EQ(told, "silent") << title;
        made.push_back(title);
      } else if (hr == S_OK) {
        // The other user froze this user's saved state first.
        EXPECT_EQ(outcome, "unchanged") << title;
        EXPECT_EQ(told, "silent") << title;
        ++unchanged;
        refused.push_back(title);
      } else {
        EXPECT_TRUE(FAILED(hr)) << title << ": " << result;
        EXPECT_EQ(outcome, "none") << title;
        EXPECT_EQ(told, "told") << title;
        refused.push_back(title);
        ++refusals[result];
      }
    }
  }

  std::string name, stored;
  ASSERT_EQ(Store().GetDocumentFile(pumpMap, name, stored), S_OK);
  VelPDMDHJsonManager map;
  map.SetToString(MapBytes(stored), VelPDMDHString(), VelPDMDHString());
  ASSERT_TRUE(VelPDMDHJsonManager::IsDesignMapText(MapBytes(stored)));
  // Every node but the live one is a design point that a user was told was
  // made, and freezes a state kept as a manual iteration.
  std::map<std::string, int> frozen;  // title -> frozen nodes with it
  const unsigned int nodes = map.GetNumNodes();
  EXPECT_EQ(nodes, made.size() + 1);
  for (unsigned int node = 1; node <= nodes; ++node) {
    const VelPDMDHString nodeId(node);
    if (map.IsLeafNodeID(nodeId)) continue;
    SCOPED_TRACE("node " + std::to_string(node));
    VelPDMDHString title, image, on, menu, type, description;
    ASSERT_EQ(map.GetNodeData(nodeId, title, image, on, menu, type, description), S_OK);
    ++frozen[Text(title)];
    VelPDMDHString productId, repId, repTime, vault;
    ASSERT_EQ(map.GetNodeProperties(nodeId, productId, repId, repTime, vault), S_OK);
    VelPLMIteration iteration;
    ASSERT_EQ(Store().GetIterationInfo(Text(repTime), iteration), S_OK) << Text(repTime);
    EXPECT_EQ(iteration.representationId, pumpShape);
    EXPECT_TRUE(iteration.manual) << Text(repTime);
  }
  EXPECT_EQ(map.GetNumProducts(), 1u);
  for (const std::string& title : made) EXPECT_EQ(frozen[title], 1) << "reported made: " << title;
  for (const std::string& title : refused) EXPECT_EQ(frozen.count(title), 0u) << "reported not made: " << title;

  EXPECT_EQ(IntegrityCheck(), "ok");
  std::string holder;
  EXPECT_EQ(Store().GetReservation(pumpMap, holder), S_OK);
  EXPECT_EQ(holder, "");
  std::vector<std::string> documents;
  EXPECT_EQ(Store().ListDocuments(pump, documents), S_OK);
  EXPECT_EQ(documents, std::vector<std::string>{pumpMap});

  std::string byResult;
  for (const auto& count : refusals) byResult += " " + count.first + " x" + std::to_string(count.second);
  std::printf("[ figures  ] 2 users x %d design points: %zu made, %d unchanged, %zu refused (%s )\n", kRounds,
              made.size(), unchanged, refused.size() - static_cast<std::size_t>(unchanged), byResult.c_str());
}

}  // namespace
