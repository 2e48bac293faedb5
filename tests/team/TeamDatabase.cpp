/*
 * Prepares one database holding a product and its map document, runs worker processes against it
 * and reads back what they left. SetUp opens this process's session, and the ids it stores in
 * productId and mapDocumentId are what the reading methods later ask for. Those reads go to the
 * session's store directly, not through the map document services that the workers use. Workers
 * get the same database and scratch folder through their environment, so their changes meet in one
 * place.
 */
#include "TeamDatabase.h"

#include "TeamMapTexts.h"

#include "VelIPLMComponent.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFaults.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

namespace {

// Usable only between the Open in SetUp and the Close in TearDown, since it dereferences the store
// of the open session.
VelPLMStore& Store() { return *VelPLMSession::Get().Store(); }

}  // namespace

void TeamDatabaseTest::SetUp() {
  VelPLMFaults::Clear();
  std::filesystem::create_directories(ScratchFolder());
  VelPLMSession& session = VelPLMSession::Get();
  // A failed ASSERT here ends SetUp; googletest then skips the test body but still runs TearDown.
  ASSERT_EQ(session.Open(DatabasePath()), S_OK) << session.LastError();
  ASSERT_EQ(session.SetCurrentUser("lead"), S_OK);
  VelPLMFixture fixture;
  VelPLMNewProduct product;
  product.name = "bracket";
  VelPLMProductIds ids;
  ASSERT_EQ(fixture.CreateProduct(product, ids), S_OK) << fixture.LastError();
  productId = ids.product;
  ASSERT_EQ(fixture.CreateDocument("map of bracket", "ConceptMap_bracket.txt", InitialMap("bracket"), productId,
                                   mapDocumentId),
            S_OK)
      << fixture.LastError();
}

void TeamDatabaseTest::TearDown() {
  VelPLMSession::Get().Close();
  // The session object outlives the test, so "lead" would otherwise still be its user when the
  // next test starts.
  VelPLMSession::Get().ClearCurrentUser();
}

std::unique_ptr<WorkerProcess> TeamDatabaseTest::StartWorker(const std::string& name, const std::string& user,
                                                             const std::vector<std::string>& args) const {
  auto worker = std::make_unique<WorkerProcess>(
      dir.Path(), name, args,
      WorkerProcess::Settings{{"DESIGNMAP_DB", DatabasePath()},
                              {"DESIGNMAP_USER", user},
                              {"HSK_PRB_TMP", ScratchFolder()},
                              {"VelTemp", ScratchFolder()}});
  // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void; the
  // caller gets the worker object even when it did not start.
  EXPECT_TRUE(worker->Started()) << "cannot start " << DESIGNMAP_TEAM_WORKER;
  return worker;
}

void TeamDatabaseTest::ExpectCleanEnd(WorkerProcess& worker, int seconds) const {
  int status = 0;
  // status means something only when Wait succeeds, so the timeout path returns without looking at
  // it.
  if (!worker.Wait(seconds, status)) {
    worker.Kill();
    ADD_FAILURE() << worker.Name() << " still ran after " << seconds << " s and was killed";
    return;
  }
  // WEXITSTATUS is meaningful only after a normal exit, hence WIFEXITED first. A worker ended by a
  // signal fails here, as does one that exits with 2 because it could not start.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << DescribeStatus(worker.Name(), status) << "\n" << worker.Errors();
}

// When the read fails the running test is marked failed and an empty string comes back, so a later
// comparison may fail as well.
std::string TeamDatabaseTest::StoredMap() const {
  std::string name, bytes;
  EXPECT_EQ(Store().GetDocumentFile(mapDocumentId, name, bytes), S_OK) << Store().LastError();
  return bytes;
}

std::string TeamDatabaseTest::StoredStamp() const {
  VelPLMObjectInfo info;
  EXPECT_EQ(Store().GetObjectInfo(mapDocumentId, info), S_OK) << Store().LastError();
  return info.stamp;
}

std::string TeamDatabaseTest::Holder() const {
  std::string holder;
  EXPECT_EQ(Store().GetReservation(mapDocumentId, holder), S_OK) << Store().LastError();
  return holder;
}

void TeamDatabaseTest::StoreMap(const std::string& bytes) const {
  std::string stamp;
  // The reservation comes first because the put back is made as its holder. If a worker still
  // holds the map, the ASSERT returns here and nothing is stored.
  ASSERT_EQ(Store().Reserve(mapDocumentId, "lead"), S_OK) << Store().LastError();
  ASSERT_EQ(Store().PutBack(mapDocumentId, "lead", bytes, true, stamp), S_OK) << Store().LastError();
}

std::vector<std::string> TeamDatabaseTest::ProductDocuments() const {
  std::vector<std::string> ids;
  EXPECT_EQ(Store().ListDocuments(productId, ids), S_OK) << Store().LastError();
  return ids;
}

std::string TeamDatabaseTest::IntegrityCheck() const {
  if (TestDatabaseOnServer()) {
    TestServerConnection server(DatabasePath());
    if (!server.Connected()) return "cannot connect: " + server.Error();
    // Adds two counts: documents without a file row, and contents that neither a representation
    // nor an iteration refers to. One such document and two such contents give "3"; only "0"
    // counts as "ok".
    const std::string damaged = server.Value(
        "SELECT (SELECT count(*) FROM documents d WHERE NOT EXISTS (SELECT 1 FROM document_files f WHERE f.id = d.id))"
        " + (SELECT count(*) FROM contents c WHERE NOT EXISTS (SELECT 1 FROM representations r"
        " WHERE r.content_id = c.id) AND NOT EXISTS (SELECT 1 FROM iterations i WHERE i.content_id = c.id))");
    return damaged == "0" ? "ok" : "documents without their file or contents without a holder: " + damaged;
  }
  return TestFileIntegrityCheck(DatabasePath());
}

std::vector<std::string> TeamDatabaseTest::ScratchFiles() const {
  std::vector<std::string> files;
  std::error_code error;
  const std::filesystem::path root(ScratchFolder());
  // The error_code overloads keep the walk from throwing when the folder is missing or cannot be
  // read; the list then holds what was found so far. Each increment sets error afresh, so a failed
  // is_regular_file on one entry does not end the loop.
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(std::filesystem::relative(it->path(), root).string());
  }
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::sort(files.begin(), files.end());
  return files;
}

void TeamDatabaseTest::AttachInitialMap(const std::string& product, const std::string& name,
                                        std::string& document) const {
  VelIPLMComponent_var component;
  ASSERT_EQ(VelPLMSession::Get().Bind(product, component), S_OK);
  VelUnicodeString id, stamp, title, repId, repTime, shapeTitle;
  ASSERT_EQ(VelPDMDHUtils::GetDesignMapIDParams(component, id, stamp, title), S_OK);
  ASSERT_EQ(VelPDMDHUtils::GetDesignMapProductRepRefIDParams(component, repId, repTime, shapeTitle), S_OK);
  // Passes the length explicitly along with the bytes.
  const auto bytes = [](const std::string& text) {
    return VelPDMDHString(text.data(), static_cast<unsigned int>(text.size()));
  };
  VelPDMDHJsonManager map;
  // The image name joins the representation's id and time: "R1" and "5" give "R1_5.png".
  map.SetToInitialString(bytes(title.ToUTF8()), bytes(repId.ToUTF8() + "_" + repTime.ToUTF8() + ".png"),
                         bytes(title.ToUTF8()), bytes(id.ToUTF8()), bytes(repId.ToUTF8()), bytes(repTime.ToUTF8()),
                         "");
  VelPLMFixture fixture;
  ASSERT_EQ(fixture.CreateDocument("map of " + name, "ConceptMap_" + name + ".txt", map.ToCharacterString(), product,
                                   document),
            S_OK)
      << fixture.LastError();
}
