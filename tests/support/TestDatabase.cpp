/*
 * Chooses where a test's database lives, a SQLite file in the test's folder or a schema of its own
 * on a PostgreSQL server, and gives tests direct access to either. On a server, the first request
 * for a folder creates a schema and stores its URI in that folder, and later requests read the URI
 * back. Names of created schemas collect in a process-wide list, which an exit handler uses to
 * drop them. The connection class and the integrity check report failures as text for the test to
 * compare.
 */
#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

// A variable set to the empty text counts as unset.
const char* Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The schemas this process made, dropped when it exits (not by the children
// it forks: they end with _exit or a kill).
struct MadeSchemas {
  std::mutex lock;
  // Taken when the list is first used; a forked child inherits the value but has another pid, so
  // the drop can tell the two apart.
  pid_t owner = getpid();
  std::vector<std::string> names;
};

MadeSchemas& Made() {
  // Allocated and not deleted, so the list outlives static destruction and is still usable in the
  // exit handler.
  static MadeSchemas* made = new MadeSchemas();
  return *made;
}

void DropMadeSchemas() {
  MadeSchemas& made = Made();
  if (getpid() != made.owner || made.names.empty()) return;
  PGconn* conn = PQconnectdb(Setting("DESIGNMAP_TEST_PG_URI"));
  if (PQstatus(conn) == CONNECTION_OK) {
    // Quietly: a drop tells of every table it takes along.
    PQclear(PQexec(conn, "SET client_min_messages = warning"));
    for (const std::string& name : made.names) {
      char* quoted = PQescapeIdentifier(conn, name.c_str(), name.size());
      // A name that cannot be quoted is skipped, and the remaining schemas are still dropped.
      if (quoted == nullptr) continue;
      PQclear(PQexec(conn, ("DROP SCHEMA IF EXISTS " + std::string(quoted) + " CASCADE").c_str()));
      PQfreemem(quoted);
    }
  }
  PQfinish(conn);
}

std::string NewSchemaName() {
  std::random_device random;
  static const char digits[] = "0123456789abcdef";
  std::string name = "test_";
  for (int i = 0; i < 16; ++i) name.push_back(digits[random() % 16]);
  return name;
}

// A new schema on the server of base; its URI, or the empty text after a
// failure of the running test.
std::string MakeSchema(const std::string& base) {
  PGconn* conn = PQconnectdb(base.c_str());
  std::string uri;
  if (PQstatus(conn) != CONNECTION_OK) {
    ADD_FAILURE() << "cannot reach the test server of DESIGNMAP_TEST_PG_URI: " << PQerrorMessage(conn);
  } else {
    // A schema's name cannot be a bound value; this one is made of letters
    // and digits generated here, and quoted as an identifier besides.
    const std::string name = NewSchemaName();
    char* quoted = PQescapeIdentifier(conn, name.c_str(), name.size());
    // Without a quoted name the statement is incomplete, so the server rejects it and the failure
    // is reported below.
    PGresult* made = PQexec(conn, ("CREATE SCHEMA " + std::string(quoted != nullptr ? quoted : "") + "").c_str());
    if (PQresultStatus(made) != PGRES_COMMAND_OK) {
      ADD_FAILURE() << "cannot make a schema on the test server: " << PQerrorMessage(conn);
    } else {
      {
        std::lock_guard<std::mutex> hold(Made().lock);
        // The list is empty only before the first schema, so the handler is registered once; the
        // lock keeps two threads from both finding it empty.
        if (Made().names.empty()) std::atexit(DropMadeSchemas);
        Made().names.push_back(name);
      }
      // The search path travels in the URI, so every connection opened with it resolves
      // unqualified table names in this schema. %3D is the encoded "=" inside the option's value;
      // the option is joined with "?" or, when base already has a query, with "&".
      uri = base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + name;
    }
    PQclear(made);
    PQfreemem(quoted);
  }
  PQfinish(conn);
  return uri;
}

}  // namespace

bool TestDatabaseOnServer() {
  const char* backend = Setting("DESIGNMAP_TEST_BACKEND");
  return backend != nullptr && std::string(backend) == "postgres";
}

std::string TestDatabaseLocation(const TempDir& dir) {
  if (!TestDatabaseOnServer()) return dir.File("plm.db");
  const std::string kept = dir.File("plm.uri");
  // A second connection of the same test must reach the same schema, so a URI already kept in the
  // folder wins over making a new one.
  if (std::filesystem::exists(kept)) {
    std::ifstream in(kept, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const char* base = Setting("DESIGNMAP_TEST_PG_URI");
  if (base == nullptr) {
    ADD_FAILURE() << "DESIGNMAP_TEST_BACKEND=postgres needs the server in DESIGNMAP_TEST_PG_URI: run the tests "
                     "under scripts/pg-test-server (scripts/test does), or leave out the label postgres "
                     "(ctest -LE postgres)";
    return std::string();
  }
  const std::string uri = MakeSchema(base);
  // After a failure nothing is kept, so the next call tries again.
  if (!uri.empty()) dir.Write("plm.uri", uri);
  return uri;
}

// ---- TestServerConnection ----

TestServerConnection::TestServerConnection(const std::string& location) {
  // PQconnectdb hands back a connection object even when connecting fails; it holds the error text
  // and still has to be released with PQfinish.
  conn_ = PQconnectdb(location.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) error_ = PQerrorMessage(conn_);
}

TestServerConnection::~TestServerConnection() { PQfinish(conn_); }

bool TestServerConnection::Connected() const { return PQstatus(conn_) == CONNECTION_OK; }

namespace {

// The pointers refer into values, which must stay unchanged until the call returns. Parameter
// types are left to the server to infer, and the final 0 asks for results as text.
PGresult* RunWith(PGconn* conn, const char* sql, const std::vector<std::string>& values) {
  std::vector<const char*> texts;
  for (const std::string& value : values) texts.push_back(value.c_str());
  return PQexecParams(conn, sql, static_cast<int>(texts.size()), nullptr, texts.data(), nullptr, nullptr, 0);
}

}  // namespace

bool TestServerConnection::Run(const char* sql, const std::vector<std::string>& values) {
  PGresult* result = RunWith(conn_, sql, values);
  const ExecStatusType status = PQresultStatus(result);
  const bool ran = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  // Each run replaces the error, so a success clears what an earlier failure left.
  error_ = ran ? std::string() : std::string(PQerrorMessage(conn_));
  PQclear(result);
  return ran;
}

// Gives the first column of the first row. Failure, no row and SQL null each come back as a marker
// text, so a test can compare the answer directly; a stored text equal to a marker looks the same.
// The error kept by Run is not touched.
std::string TestServerConnection::Value(const char* sql, const std::vector<std::string>& values) {
  PGresult* result = RunWith(conn_, sql, values);
  std::string value;
  if (PQresultStatus(result) != PGRES_TUPLES_OK) {
    value = "ERROR: " + std::string(PQerrorMessage(conn_));
  } else if (PQntuples(result) == 0) {
    value = "NO ROW";
  } else if (PQgetisnull(result, 0, 0)) {
    value = "NULL";
  } else {
    value = PQgetvalue(result, 0, 0);
  }
  PQclear(result);
  return value;
}

// A sound database answers "ok"; otherwise the problems found come one per line.
std::string TestFileIntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string answer;
  // Opened without the create flag, so a missing file is reported rather than replaced by a new,
  // empty database.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    // Waits up to 10 seconds for a lock held by another connection before giving up.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK) {
      int step = SQLITE_ROW;
      while ((step = sqlite3_step(check)) == SQLITE_ROW) {
        if (!answer.empty()) answer += "\n";
        answer += reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
      }
      if (step != SQLITE_DONE) answer += "(check stopped: " + std::string(sqlite3_errmsg(db)) + ")";
    } else {
      answer = "cannot check: " + std::string(sqlite3_errmsg(db));
    }
    // Finalized before the close, since sqlite3_close refuses a connection that still has
    // statements; a null statement is accepted.
    sqlite3_finalize(check);
  } else {
    answer = "cannot open: " + std::string(db ? sqlite3_errmsg(db) : "no memory");
  }
  // A failed open can still leave a handle to release, so the close runs on both paths.
  sqlite3_close(db);
  return answer;
}
