// Where a test keeps its PLM database, and raw access to a database on a
// server, past the code under test.
//
// The tests of the store, the team and the storage services run twice: on a
// database file, and (CTest's "pg." copies, which set
// DESIGNMAP_TEST_BACKEND=postgres) on the PostgreSQL server of
// DESIGNMAP_TEST_PG_URI, which scripts/pg-test-server starts. On the server
// each test folder gets a schema of its own, so that tests running at once
// never see each other's objects; the schemas made by a process are dropped
// when it ends.
#pragma once

#include "TempDir.h"

#include <string>
#include <vector>

struct pg_conn;

// True when this run keeps its databases on a server.
bool TestDatabaseOnServer();

// The location of the test folder's database, to open with VelPLMOpenStore
// (or to give as DESIGNMAP_DB): the file plm.db of the folder, or the URI of
// the folder's own schema on the server, made by the first call for the
// folder and named again by the later ones, also from other processes
// (children, workers: the URI is kept in the folder). Fails the running test,
// and gives the empty text, when the server is wanted but not named or not
// reachable.
std::string TestDatabaseLocation(const TempDir& dir);

// What SQLite's integrity check says of the database file at path, through
// a connection of its own: "ok" for a sound file, else what is wrong.
std::string TestFileIntegrityCheck(const std::string& path);

// A connection of its own to a database on a server, for tests that look at
// what a store wrote or make what it must cope with. Statements are fixed
// texts; values go as bound parameters.
class TestServerConnection {
 public:
  // Connects to the database of location (a server URI).
  explicit TestServerConnection(const std::string& location);
  ~TestServerConnection();
  TestServerConnection(const TestServerConnection&) = delete;
  TestServerConnection& operator=(const TestServerConnection&) = delete;

  bool Connected() const;
  // Runs sql with values bound to $1, $2, ... (as text). True when it ran;
  // else Error() says why.
  bool Run(const char* sql, const std::vector<std::string>& values = {});
  // The first column of the first row of sql as text; "ERROR: ..." when it
  // fails, "NULL" for a null, "NO ROW" when it gives none.
  std::string Value(const char* sql, const std::vector<std::string>& values = {});
  const std::string& Error() const { return error_; }

 private:
  pg_conn* conn_ = nullptr;
  std::string error_;
};
