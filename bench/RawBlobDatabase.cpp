/*
 * Stores blobs and one flag directly through SQLite, with a durable transaction around each
 * change. The constructor starts from an empty file, sets the journal up and prepares the
 * statements that later calls reuse. Write and UpdateFlag bind a value and hand their statement to
 * InTransaction, while Read fetches the blob of the last successful Write. Failures pass through
 * Fail, which keeps the text for the caller. A separate function measures the space in use over
 * its own read-only connection.
 */
#include "RawBlobDatabase.h"

#include <sqlite3.h>

#include <cstdio>

namespace {

// Each setting and table is one statement, prepared and stepped to its end.
bool Execute(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  sqlite3_finalize(statement);
  return rc == SQLITE_DONE;
}

// Gives the first column of the first row, or -1 on failure, which a page count or size can't be.
std::int64_t PragmaNumber(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return -1;
  const std::int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
  sqlite3_finalize(statement);
  return value;
}

}  // namespace

void RemoveDatabaseFiles(const std::string& path) {
  // The side files go too: a journal left from an earlier run must not meet a new database. A
  // missing file is no error.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
}

RawBlobDatabase::RawBlobDatabase(const std::string& path) {
  RemoveDatabaseFiles(path);
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    Fail("cannot open the database");
    return;
  }
  sqlite3_busy_timeout(db_, 5000);
  // In WAL mode, synchronous = FULL syncs the log at each commit; NORMAL would leave that out. The
  // flag row is inserted here because an UPDATE that matches no row still succeeds.
  if (!Execute(db_, "PRAGMA journal_mode = WAL") || !Execute(db_, "PRAGMA synchronous = FULL") ||
      !Execute(db_, "CREATE TABLE blobs (id INTEGER PRIMARY KEY, data BLOB NOT NULL)") ||
      !Execute(db_, "CREATE TABLE flags (id INTEGER PRIMARY KEY, value INTEGER NOT NULL)") ||
      !Execute(db_, "INSERT INTO flags (id, value) VALUES (1, 0)")) {
    Fail("cannot set the database up");
    return;
  }
  // IMMEDIATE takes the write lock at the start, so a wait for another writer happens in BEGIN and
  // not in the change.
  if (!Prepare("BEGIN IMMEDIATE", begin_) || !Prepare("COMMIT", commit_) || !Prepare("ROLLBACK", rollback_) ||
      !Prepare("INSERT INTO blobs (data) VALUES (?1)", write_) ||
      !Prepare("SELECT data FROM blobs WHERE id = ?1", read_) ||
      !Prepare("UPDATE flags SET value = ?1 WHERE id = 1", flag_)) {
    Fail("cannot prepare the statements");
  }
}

RawBlobDatabase::~RawBlobDatabase() {
  // Statements go first, as sqlite3_close refuses a connection that still has some. Finalizing a
  // null statement does nothing.
  for (sqlite3_stmt* statement : {begin_, commit_, rollback_, write_, read_, flag_}) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

// Returns false so that callers can fail in one expression. It reads the connection's latest
// message, so it must run before another SQLite call replaces it.
bool RawBlobDatabase::Fail(const char* what) {
  error_ = what;
  if (db_ != nullptr) {
    error_ += ": ";
    error_ += sqlite3_errmsg(db_);
  }
  return false;
}

bool RawBlobDatabase::Prepare(const char* sql, sqlite3_stmt*& statement) {
  return sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK;
}

bool RawBlobDatabase::Run(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  // Reset makes the statement ready for its next run; its bindings stay.
  sqlite3_reset(statement);
  return rc == SQLITE_DONE;
}

bool RawBlobDatabase::InTransaction(sqlite3_stmt* change) {
  if (!Run(begin_)) return Fail("cannot begin");
  const bool changed = Run(change);
  // Drops the pointer to the caller's bytes that Write bound without a copy.
  sqlite3_clear_bindings(change);
  if (!changed) {
    // Comes before the rollback, which would replace the message.
    Fail("cannot change the row");
    Run(rollback_);
    return false;
  }
  return Run(commit_) || Fail("cannot commit");
}

bool RawBlobDatabase::Write(const std::string& bytes) {
  if (!Ok()) return false;
  // SQLITE_STATIC makes no copy, so bytes must stay unchanged until the insert has run, which
  // happens within this call.
  sqlite3_bind_blob64(write_, 1, bytes.data(), bytes.size(), SQLITE_STATIC);
  if (!InTransaction(write_)) return false;
  // Set after the commit, so a failed write leaves Read on the blob before it.
  last_ = sqlite3_last_insert_rowid(db_);
  return true;
}

bool RawBlobDatabase::UpdateFlag(std::int64_t value) {
  if (!Ok()) return false;
  sqlite3_bind_int64(flag_, 1, value);
  return InTransaction(flag_);
}

bool RawBlobDatabase::Read(std::string& bytes) {
  if (!Ok()) return false;
  sqlite3_bind_int64(read_, 1, last_);
  const int rc = sqlite3_step(read_);
  if (rc == SQLITE_ROW) {
    const void* data = sqlite3_column_blob(read_, 0);
    const int size = sqlite3_column_bytes(read_, 0);
    // Copied before the reset below, which ends the life of the data pointer.
    bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
  }
  sqlite3_reset(read_);
  return rc == SQLITE_ROW || Fail("cannot read the blob");
}

std::int64_t UsedDatabaseBytes(const std::string& path) {
  sqlite3* db = nullptr;
  std::int64_t used = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    const std::int64_t pages = PragmaNumber(db, "PRAGMA page_count");
    const std::int64_t free = PragmaNumber(db, "PRAGMA freelist_count");
    const std::int64_t size = PragmaNumber(db, "PRAGMA page_size");
    // Free pages stay in the file but hold no data: 100 pages, 20 of them free, at 4096 bytes give
    // 327680.
    if (pages >= 0 && free >= 0 && size > 0) used = (pages - free) * size;
  }
  // Also needed after a failed open, which can still leave a handle to release.
  sqlite3_close(db);
  return used;
}
