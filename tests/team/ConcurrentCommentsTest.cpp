// Two users' processes commenting on one product's map at once through the
// branch manager, many rounds each: every comment reported stored is in the
// map document, once; every other one was refused and its user told.
#include "TeamDatabase.h"
#include "WorkerReport.h"

#include "VelHRESULT.h"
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

// Enough rounds that the two users meet on the map many times, few enough
// to end in seconds under the sanitizers.
constexpr int kRounds = 150;

// The texts of the comments of a compact map text, in order. Comment
// records are the only records whose "text" follows a "node" member.
std::vector<std::string> CommentTexts(const std::string& map) {
  std::vector<std::string> texts;
  static const std::string member = "\",\"text\":\"";
  for (std::size_t at = map.find("\"node\":\""); at != std::string::npos; at = map.find("\"node\":\"", at + 1)) {
    const std::size_t text = map.find(member, at);
    if (text == std::string::npos) break;
    const std::size_t start = text + member.size();
    texts.push_back(map.substr(start, map.find('"', start) - start));
  }
  return texts;
}

class ConcurrentCommentsTest : public TeamDatabaseTest {
 protected:
  void SetUp() override {
    TeamDatabaseTest::SetUp();
    VelPLMFixture fixture;
    VelPLMNewProduct product;
    product.name = "hinge";
    product.shape = VelTriangleMesh::LBracket(40, 30, 4, 20);
    VelPLMProductIds ids;
    ASSERT_EQ(fixture.CreateProduct(product, ids), S_OK) << fixture.LastError();
    hinge = ids.product;
    ASSERT_EQ(fixture.AddPerson("anna", "Anna A."), S_OK);
    ASSERT_EQ(fixture.AddPerson("bert", "Bert B."), S_OK);

    // The product's map document holds its initial map.
    AttachInitialMap(hinge, "hinge", hingeMap);
  }

  VelPLMStore& Store() const { return *VelPLMSession::Get().Store(); }

  std::string hinge;
  std::string hingeMap;
};

TEST_F(ConcurrentCommentsTest, EveryCommentReportedStoredIsInTheMapAndEveryOtherWasTold) {
  // Guards against lost updates between users: a comment stored over a map
  // another user stored meanwhile (which then loses that user's comment), a
  // refusal reported as a success or without a message, a refused comment
  // stored later all the same, and a reservation left behind.
  std::vector<std::unique_ptr<WorkerProcess>> workers;
  for (const char* user : {"anna", "bert"}) {
    workers.push_back(StartWorker(user, user, {"comments", hinge, std::to_string(kRounds)}));
  }
  for (auto& worker : workers) ExpectCleanEnd(*worker, 120);

  std::map<std::string, int> stored;  // comment text -> times in the map
  std::vector<std::string> reportedStored, refused;
  std::map<std::string, int> refusals;  // result -> count
  for (auto& worker : workers) {
    SCOPED_TRACE(worker->Name());
    const std::vector<std::string> lines = worker->Lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRounds + 1)) << worker->Errors();
    EXPECT_EQ(lines[0], "selected 00000000");
    for (int round = 1; round <= kRounds; ++round) {
      std::istringstream line(lines[round]);
      std::string word, result, told;
      int number = 0;
      ASSERT_TRUE(line >> word >> number >> result >> told) << lines[round];
      ASSERT_EQ(word, "comment");
      ASSERT_EQ(number, round);
      const std::string text = worker->Name() + " comment " + std::to_string(round);
      const HRESULT hr = ResultOf(result);
      if (hr == S_OK) {
        EXPECT_EQ(told, "silent") << text;
        reportedStored.push_back(text);
      } else {
        // A user refused the reservation is told so; one that got it reads
        // any map stored before it under the reservation, so its save is
        // never refused for a map that changed.
        EXPECT_EQ(hr, VEL_E_PLM_RESERVED_BY_OTHER) << text;
        EXPECT_EQ(told, "told") << text;
        refused.push_back(text);
        ++refusals[result];
      }
    }
  }

  std::string name, map;
  ASSERT_EQ(Store().GetDocumentFile(hingeMap, name, map), S_OK);
  const std::vector<std::string> texts = CommentTexts(map);
  for (const std::string& text : texts) ++stored[text];
  for (const std::string& text : reportedStored) {
    EXPECT_EQ(stored[text], 1) << "reported stored: " << text;
  }
  for (const std::string& text : refused) {
    EXPECT_EQ(stored.count(text), 0u) << "reported refused: " << text;
  }
  EXPECT_EQ(texts.size(), reportedStored.size());
  std::string holder;
  EXPECT_EQ(Store().GetReservation(hingeMap, holder), S_OK);
  EXPECT_EQ(holder, "");
  std::vector<std::string> documents;
  EXPECT_EQ(Store().ListDocuments(hinge, documents), S_OK);
  EXPECT_EQ(documents, std::vector<std::string>{hingeMap});

  std::string byResult;
  for (const auto& count : refusals) byResult += " " + count.first + " x" + std::to_string(count.second);
  std::printf("[ figures  ] 2 users x %d comments: %zu stored, %zu refused (%s )\n", kRounds, reportedStored.size(),
              refused.size(), byResult.c_str());
}

}  // namespace
