// The SQLite backend's own behaviour: the file, its schema, its location,
// sharing between processes and the age of reservations. What opening does
// with the files it is given is in VelPLMSQLiteStoreOpenTest.cpp.
#include "RawSQLite.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "VelPLMSQLiteStore.h"
#include "VelPLMStoreLocation.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

std::unique_ptr<VelPLMStore> OpenOrFail(const std::string& path) {
  std::unique_ptr<VelPLMStore> store;
  std::string error;
  EXPECT_EQ(VelPLMSQLiteStore::Open(path, store, error), S_OK) << error;
  return store;
}

TEST(VelPLMSQLiteStoreTest, CreatesTheSchemaAndKeepsDataAcrossReopening) {
  TempDir dir;
  const std::string path = dir.File("plm.db");
  std::string product, doc, rep, stamp;
  {
    auto store = OpenOrFail(path);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->CreateObject("DmProduct", {{"name", "Hinge"}}, product), S_OK);
    ASSERT_EQ(store->CreateDocument({}, "ConceptMap_9.txt", "map", doc), S_OK);
    ASSERT_EQ(store->AttachDocument(product, doc), S_OK);
    ASSERT_EQ(store->Reserve(doc, "ann"), S_OK);
    ASSERT_EQ(store->CreateRepresentation("DmShape", {}, "VelPart", true, rep), S_OK);
    VelPLMMesh mesh;
    mesh.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.indices = {0, 1, 2};
    ASSERT_EQ(store->SaveRepresentation(rep, mesh, stamp), S_OK);
    ASSERT_EQ(store->SaveRepresentation(rep, mesh, stamp), S_OK);
  }
  EXPECT_EQ(RawInt(path, "PRAGMA user_version"), VelPLMSQLiteStore::SchemaVersion());
  EXPECT_EQ(RawText(path, "PRAGMA journal_mode"), "wal");

  // Reopening runs no migration again and loses nothing.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto store = OpenOrFail(path);
    ASSERT_NE(store, nullptr);
    std::string name;
    EXPECT_EQ(store->GetAttribute(product, "name", name), S_OK);
    EXPECT_EQ(name, "Hinge");
    std::vector<std::string> docs;
    ASSERT_EQ(store->ListDocuments(product, docs), S_OK);
    EXPECT_EQ(docs, std::vector<std::string>{doc});
    std::string holder;
    ASSERT_EQ(store->GetReservation(doc, holder), S_OK);
    EXPECT_EQ(holder, "ann");
    std::vector<VelPLMIteration> iterations;
    ASSERT_EQ(store->ListIterations(rep, iterations), S_OK);
    EXPECT_EQ(iterations.size(), 1u);
    // The stamp clock survives too: new stamps still sort after old ones.
    std::string next;
    ASSERT_EQ(store->SetAttributes(product, {{"round", std::to_string(round)}}, next), S_OK);
    EXPECT_GT(next, stamp);
    stamp = next;
  }
  EXPECT_EQ(RawInt(path, "PRAGMA user_version"), VelPLMSQLiteStore::SchemaVersion());
  EXPECT_EQ(RawInt(path, "SELECT count(*) FROM stamp_clock"), 1);
  EXPECT_EQ(RawInt(path, "PRAGMA foreign_key_check"), -1);  // no row: no broken reference
}

TEST(VelPLMSQLiteStoreTest, ALockedFileFailsAfterTheBusyTimeoutAndChangesNothing) {
  TempDir dir;
  const std::string path = dir.File("plm.db");
  std::unique_ptr<VelPLMStore> store;
  std::string error;
  VelPLMSQLiteStore::Options options;
  options.busyTimeoutMs = 50;
  ASSERT_EQ(VelPLMSQLiteStore::Open(path, options, store, error), S_OK) << error;
  std::string doc;
  ASSERT_EQ(store->CreateDocument({}, "f.txt", "v1", doc), S_OK);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(store->Reserve(doc, "ann"), E_FAIL);
  EXPECT_NE(store->LastError().find("locked"), std::string::npos) << store->LastError();
  // Reading still works while another process writes (WAL).
  std::string holder = "untouched";
  EXPECT_EQ(store->GetReservation(doc, holder), S_OK);
  EXPECT_EQ(holder, "");
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store->Reserve(doc, "ann"), S_OK);
}

TEST(VelPLMSQLiteStoreTest, TheLocationComesFromTheSettingsWithADefault) {
  TempDir dir;
  const ScopedEnv home("HOME", dir.File("home").c_str());
  std::string path, error;
  {
    const ScopedEnv db("DESIGNMAP_DB", dir.File("chosen.db").c_str());
    const ScopedEnv data("XDG_DATA_HOME", dir.File("data").c_str());
    ASSERT_EQ(VelPLMStorePath(path, error), S_OK);
    EXPECT_EQ(path, dir.File("chosen.db"));
  }
  {
    const ScopedEnv db("DESIGNMAP_DB", "");
    const ScopedEnv data("XDG_DATA_HOME", dir.File("data").c_str());
    ASSERT_EQ(VelPLMStorePath(path, error), S_OK);
    EXPECT_EQ(path, dir.File("data") + "/designmap/plm.db");
  }
  const ScopedEnv db("DESIGNMAP_DB", nullptr);
  {
    const ScopedEnv data("XDG_DATA_HOME", "relative/data");
    ASSERT_EQ(VelPLMStorePath(path, error), S_OK);
    EXPECT_EQ(path, dir.File("home") + "/.local/share/designmap/plm.db");
  }
  const ScopedEnv data("XDG_DATA_HOME", nullptr);
  std::unique_ptr<VelPLMStore> store;
  ASSERT_EQ(VelPLMSQLiteStore::OpenDefault(store, error), S_OK) << error;
  EXPECT_TRUE(dir.Exists("home/.local/share/designmap/plm.db"));
  {
    // A file that the setting names needs its folder: a mistyped setting
    // fails instead of starting an empty database in a new folder.
    const ScopedEnv chosen("DESIGNMAP_DB", dir.File("typo/plm.db").c_str());
    std::unique_ptr<VelPLMStore> other;
    EXPECT_EQ(VelPLMSQLiteStore::OpenDefault(other, error), E_FAIL);
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_FALSE(dir.Exists("typo"));
  }
  const ScopedEnv noHome("HOME", nullptr);
  path = "untouched";
  EXPECT_EQ(VelPLMStorePath(path, error), E_FAIL);
  EXPECT_EQ(path, "untouched");
  EXPECT_NE(error.find("DESIGNMAP_DB"), std::string::npos) << error;
}

// Waits for one byte from the other process.
char Await(int fd) {
  char c = 0;
  return read(fd, &c, 1) == 1 ? c : '?';
}

void Signal(int fd, char c) { ASSERT_EQ(write(fd, &c, 1), 1); }

TEST(VelPLMSQLiteStoreTest, AReservationHoldsAcrossProcesses) {
  TempDir dir;
  const std::string path = dir.File("plm.db");
  std::string doc, created;
  {
    auto store = OpenOrFail(path);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->CreateDocument({}, "ConceptMap_1.txt", "v1", doc), S_OK);
    VelPLMObjectInfo info;
    ASSERT_EQ(store->GetObjectInfo(doc, info), S_OK);
    created = info.stamp;
  }  // no connection crosses the fork

  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The child reports results as bytes and never returns into the test.
    close(toParent[0]);
    close(toChild[1]);
    std::unique_ptr<VelPLMStore> store;
    std::string error, stamp;
    char reply = 'E';
    if (VelPLMSQLiteStore::Open(path, store, error) == S_OK) reply = store->Reserve(doc, "bob") == S_OK ? 'R' : 'F';
    if (write(toParent[1], &reply, 1) != 1) _exit(2);
    if (Await(toChild[0]) != 'P') _exit(3);
    reply = store != nullptr && store->PutBack(doc, "bob", "bob's map", true, stamp) == S_OK ? 'B' : 'F';
    if (write(toParent[1], &reply, 1) != 1) _exit(4);
    store.reset();
    _exit(0);
  }
  close(toParent[1]);
  close(toChild[0]);
  ASSERT_EQ(Await(toParent[0]), 'R');

  auto store = OpenOrFail(path);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->Reserve(doc, "ann"), VEL_E_PLM_RESERVED_BY_OTHER);
  std::string stamp = "untouched";
  EXPECT_EQ(store->PutBack(doc, "ann", "ann's map", true, stamp), VEL_E_PLM_NOT_HOLDER);
  std::string name, bytes, holder;
  ASSERT_EQ(store->GetDocumentFile(doc, name, bytes), S_OK);
  EXPECT_EQ(bytes, "v1");
  ASSERT_EQ(store->GetReservation(doc, holder), S_OK);
  EXPECT_EQ(holder, "bob");
  VelPLMObjectInfo info;
  ASSERT_EQ(store->GetObjectInfo(doc, info), S_OK);
  EXPECT_EQ(info.stamp, created);

  Signal(toChild[1], 'P');
  EXPECT_EQ(Await(toParent[0]), 'B');
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(toParent[0]);
  close(toChild[1]);

  ASSERT_EQ(store->GetDocumentFile(doc, name, bytes), S_OK);
  EXPECT_EQ(bytes, "bob's map");
  ASSERT_EQ(store->GetObjectInfo(doc, info), S_OK);
  EXPECT_GT(info.stamp, created);
  EXPECT_EQ(store->Reserve(doc, "ann"), S_OK);
}

TEST(VelPLMSQLiteStoreTest, AReservationOfAnotherMachineGoesOnlyWhenOlderThanTheDefaultTimeout) {
  // Guards against a holder on another machine judged gone because a process
  // of its id does not run here, and against a default timeout other than
  // ten minutes.
  const ScopedEnv timeout("DESIGNMAP_RESERVATION_TIMEOUT", nullptr);
  TempDir dir;
  const std::string path = dir.File("plm.db");
  auto store = OpenOrFail(path);
  ASSERT_NE(store, nullptr);
  const struct {
    const char* age;
    HRESULT expected;
  } cases[] = {{"599", VEL_E_PLM_RESERVED_BY_OTHER}, {"601", S_OK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    std::string doc;
    ASSERT_EQ(store->CreateDocument({}, "ConceptMap_1.txt", "v1", doc), S_OK);
    ASSERT_EQ(store->Reserve(doc, "ann"), S_OK);
    // Held by a process of another machine, whose id runs nowhere here,
    // since age seconds ago.
    ASSERT_EQ(RawRun(path,
                     {"UPDATE documents SET holder_machine = 'elsewhere.example', holder_pid = 2147483647,"
                      " reserved_at = reserved_at - ?1 * 1000000 WHERE id = ?2"},
                     {c.age, doc}),
              SQLITE_OK);
    EXPECT_EQ(store->Reserve(doc, "bob"), c.expected);
    std::vector<VelPLMTakeover> takeovers;
    ASSERT_EQ(store->ListTakeovers(doc, takeovers), S_OK);
    ASSERT_EQ(takeovers.size(), c.expected == S_OK ? 1u : 0u);
    if (!takeovers.empty()) {
      EXPECT_EQ(takeovers[0].reason, VelPLMTakeoverReason::TimedOut);
      EXPECT_EQ(takeovers[0].from.machine, "elsewhere.example");
      EXPECT_EQ(takeovers[0].from.pid, 2147483647);
    }
  }
}

TEST(VelPLMSQLiteStoreTest, EqualContentsAreStoredOnceAndGoWithTheirLastHolder) {
  // Guards against a save of unchanged content that stores another copy,
  // and against a copy that stays when no state holds it any more.
  TempDir dir;
  const std::string path = dir.File("plm.db");
  auto store = OpenOrFail(path);
  ASSERT_NE(store, nullptr);
  const auto contents = [&] { return RawInt(path, "SELECT count(*) FROM contents"); };
  VelPLMMesh one, two;
  one.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  one.indices = {0, 1, 2};
  two = one;
  two.vertices[0] = 5;
  std::string a, b, first, stamp;
  ASSERT_EQ(store->CreateRepresentation("DmShape", {}, "VelPart", true, a), S_OK);
  ASSERT_EQ(store->CreateRepresentation("DmShape", {}, "VelPart", true, b), S_OK);
  ASSERT_EQ(store->SaveRepresentation(a, one, first), S_OK);
  EXPECT_EQ(contents(), 1);
  ASSERT_EQ(store->SaveRepresentation(a, one, stamp), S_OK);
  ASSERT_EQ(store->SaveRepresentationAgain(a, stamp), S_OK);
  ASSERT_EQ(store->SaveRepresentation(b, one, stamp), S_OK);
  EXPECT_EQ(contents(), 1);  // two representations, two iterations, one copy
  ASSERT_EQ(store->SaveRepresentation(a, two, stamp), S_OK);
  EXPECT_EQ(contents(), 2);
  ASSERT_EQ(store->RestoreIteration(first), S_OK);
  EXPECT_EQ(contents(), 2);
  ASSERT_EQ(store->DeleteObject(a), S_OK);
  EXPECT_EQ(contents(), 1);  // `two` was a's alone
  ASSERT_EQ(store->DeleteObject(b), S_OK);
  EXPECT_EQ(contents(), 0);
  EXPECT_EQ(RawInt(path, "PRAGMA foreign_key_check"), -1);  // no row: no broken reference
}

TEST(VelPLMSQLiteStoreTest, ReservationsAndManualMarksWriteNoStoredBytes) {
  // Guards against a reservation, a release, a takeover or a manual mark
  // that rewrites the file or content it belongs to, and against a put-back
  // that writes the file more than once.
  const ScopedEnv timeout("DESIGNMAP_RESERVATION_TIMEOUT", "0");
  TempDir dir;
  const std::string path = dir.File("plm.db");
  auto store = OpenOrFail(path);
  ASSERT_NE(store, nullptr);
  // Sizes in pages of the database: a change that rewrites the file writes
  // all of its 128 pages, one that does not writes a few.
  const std::size_t page = static_cast<std::size_t>(RawInt(path, "PRAGMA page_size"));
  const std::size_t size = 128 * page;
  std::string doc, rep, kept, stamp;
  ASSERT_EQ(store->CreateDocument({}, "ConceptMap_1.txt", std::string(size, 'm'), doc), S_OK);
  VelPLMMesh mesh;
  mesh.vertices.assign(3 * (size / 12), 0.5f);
  ASSERT_EQ(store->CreateRepresentation("DmShape", {}, "VelPart", true, rep), S_OK);
  ASSERT_EQ(store->SaveRepresentation(rep, mesh, kept), S_OK);
  ASSERT_EQ(store->SaveRepresentationAgain(rep, stamp), S_OK);
  // The bytes the WAL receives for one change, from an empty WAL.
  const auto written = [&](const std::function<HRESULT()>& change) -> std::uintmax_t {
    EXPECT_EQ(RawRun(path, {"PRAGMA wal_checkpoint(TRUNCATE)"}), SQLITE_OK);
    EXPECT_EQ(std::filesystem::file_size(path + "-wal"), 0u);
    EXPECT_EQ(change(), S_OK) << store->LastError();
    return std::filesystem::file_size(path + "-wal");
  };
  const std::uintmax_t small = 16 * page;
  EXPECT_LT(written([&] { return store->Reserve(doc, "ann"); }), small);
  EXPECT_LT(written([&] { return store->Reserve(doc, "bob"); }), small);  // taken over: timed out
  EXPECT_LT(written([&] { return store->Release(doc, "bob"); }), small);
  EXPECT_LT(written([&] { return store->MakeIterationManual(kept); }), small);
  EXPECT_LT(written([&] { return store->MakeIterationManual(stamp); }), small);  // the current state
  EXPECT_LT(written([&] { return store->SaveRepresentationAgain(rep, stamp); }), small);
  ASSERT_EQ(store->Reserve(doc, "ann"), S_OK);
  const std::uintmax_t putBack =
      written([&] { return store->PutBack(doc, "ann", std::string(size, 'n'), true, stamp); });
  EXPECT_GT(putBack, size);
  EXPECT_LT(putBack, size + size / 2);
  std::string holder = "untouched";
  ASSERT_EQ(store->GetReservation(doc, holder), S_OK);
  EXPECT_EQ(holder, "");
}

TEST(VelPLMSQLiteStoreTest, APutBackOfAnotherSizeWritesTheFileOnce) {
  // Guards against a put-back whose new bytes take the old ones' place only
  // after the pages of the old bytes were written over with zeros: the WAL
  // then receives the file twice.
  TempDir dir;
  const std::string path = dir.File("plm.db");
  auto store = OpenOrFail(path);
  ASSERT_NE(store, nullptr);
  const std::size_t page = static_cast<std::size_t>(RawInt(path, "PRAGMA page_size"));
  const std::size_t size = 128 * page;
  std::string doc, stamp;
  ASSERT_EQ(store->CreateDocument({}, "ConceptMap_1.txt", std::string(size, 'm'), doc), S_OK);
  const struct {
    const char* label;
    std::size_t bytes;
  } cases[] = {{"longer", size + 1}, {"shorter", size - page}, {"much shorter", size / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(store->Reserve(doc, "ann"), S_OK);
    ASSERT_EQ(RawRun(path, {"PRAGMA wal_checkpoint(TRUNCATE)"}), SQLITE_OK);
    ASSERT_EQ(std::filesystem::file_size(path + "-wal"), 0u);
    const std::string bytes(c.bytes, c.label[0]);
    ASSERT_EQ(store->PutBack(doc, "ann", bytes, true, stamp), S_OK) << store->LastError();
    const std::uintmax_t written = std::filesystem::file_size(path + "-wal");
    EXPECT_GT(written, c.bytes);
    // Once, with the pages around it: far below twice the bytes.
    EXPECT_LT(written, c.bytes + c.bytes / 8 + 16 * page);
    std::string name, read;
    ASSERT_EQ(store->GetDocumentFile(doc, name, read), S_OK);
    EXPECT_EQ(read, bytes);
  }
}

}  // namespace
