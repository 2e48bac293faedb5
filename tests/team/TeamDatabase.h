// TeamDatabaseTest: one PLM database (a file, or in the run on a server the
// test's schema there: TestDatabase.h) that several users' processes share,
// for one test: the scratch folder they share (HSK_PRB_TMP), the
// product "bracket" whose map they work on, with its map document holding
// the product's initial map, and how the test starts a user's process and
// reads the database afterwards, past the code under test.
//
// This process keeps its own session open on the database (as user
// "lead"); the workers open theirs. The folder, with the database, goes
// with the test; every worker still running then is killed first.
#pragma once

#include "TempDir.h"
#include "TestDatabase.h"
#include "WorkerProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class TeamDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts team_worker with args as user (DESIGNMAP_USER), on this
  // database and scratch folder; its output lies beside the database.
  std::unique_ptr<WorkerProcess> StartWorker(const std::string& name, const std::string& user,
                                             const std::vector<std::string>& args) const;
  // Waits at most seconds for the worker to end with exit code 0; a
  // failure of the running test says how it ended otherwise (and what it
  // wrote to its standard error). The worker is killed when it still runs.
  void ExpectCleanEnd(WorkerProcess& worker, int seconds) const;

  std::string DatabasePath() const { return TestDatabaseLocation(dir); }
  std::string ScratchFolder() const { return dir.File("scratch"); }

  // The map document's file as the database holds it.
  std::string StoredMap() const;
  // Its modification stamp and the login reserving it (empty when free).
  std::string StoredStamp() const;
  std::string Holder() const;
  // Replaces the map with bytes, as user "lead" would save it.
  void StoreMap(const std::string& bytes) const;
  // The documents attached to the product.
  std::vector<std::string> ProductDocuments() const;
  // What SQLite's integrity check says of the database file, through a
  // connection of its own: "ok" for a sound file. On a server, whose own
  // pages no client can damage, the same answer says that every document
  // has its file and every content a state that holds it.
  std::string IntegrityCheck() const;
  // The paths of the files in the scratch folder and below it, relative to
  // it, sorted.
  std::vector<std::string> ScratchFiles() const;
  // Attaches to product (a physical id) a map document "map of <name>",
  // file "ConceptMap_<name>.txt", holding the product's initial map made
  // from its identity as the panel reads it; document gets its id.
  void AttachInitialMap(const std::string& product, const std::string& name, std::string& document) const;

  TempDir dir;
  std::string productId;
  std::string mapDocumentId;
};
