/*
 * Wraps an SQLite connection, its prepared statements, transactions and incremental blob reads in
 * objects that release what they hold. The database keeps finished statements by SQL text: a
 * VelSQLiteStatement takes one or prepares it, binds and steps it, and gives it back when
 * destroyed. A connection number, changed by each open and close, tells whether a returned
 * statement still belongs to the current connection. Results are SQLite's own codes, and a
 * statement holds on to its first failure until it is stepped. Statements and transactions refer
 * to the database, so it must outlive them.
 */
#include "VelSQLiteBlob.h"
#include "VelSQLiteDatabase.h"
#include "VelSQLiteStatement.h"
#include "VelSQLiteTransaction.h"

#include <sqlite3.h>

#include <climits>
#include <filesystem>
#include <string>
#include <system_error>

// ---- VelSQLiteDatabase ----

VelSQLiteDatabase::~VelSQLiteDatabase() { Close(); }

namespace {

// path as an SQLite file URI: "file://" and the absolute path with every
// byte outside the unreserved characters percent-encoded, so that no "?",
// "#" or "%" of a file name is read as part of the URI.
std::string FileUri(const std::string& path) {
  std::error_code code;
  std::filesystem::path absolute = std::filesystem::absolute(path, code);
  const std::string full = code ? path : absolute.string();
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : full) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(hex[c >> 4]);
      uri.push_back(hex[c & 0xF]);
    }
  }
  return uri;
}

}  // namespace

int VelSQLiteDatabase::Open(const std::string& path, Mode mode, std::string& error) {
  Close();
  std::string name = path;
  // Without the create flag, opening a missing file fails instead of making an empty database.
  int flags = SQLITE_OPEN_READWRITE;
  switch (mode) {
    case Mode::Create:
      flags |= SQLITE_OPEN_CREATE;
      break;
    case Mode::ReadWrite:
      break;
    case Mode::ReadOnly:
      flags = SQLITE_OPEN_READONLY;
      break;
    case Mode::Immutable:
      flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
      // With immutable set, SQLite takes no locks and looks for no changes, so the file must not
      // change while it is open.
      name = FileUri(path) + "?immutable=1";
      break;
  }
  const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually leaves a handle even when opening fails; the message is read from it before
    // Close releases it.
    error = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    Close();
    return rc;
  }
  // Extended codes tell a read-only file from a locked one in messages.
  sqlite3_extended_result_codes(db_, 1);
  ++connection_;
  return SQLITE_OK;
}

void VelSQLiteDatabase::Close() {
  // Idle statements are finalised first, as each would otherwise keep the closed connection alive.
  for (auto& entry : kept_) {
    for (sqlite3_stmt* statement : entry.second) sqlite3_finalize(statement);
  }
  kept_.clear();
  if (db_ != nullptr) {
    // A statement still in use keeps the connection until it is finalised.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    ++connection_;
  }
}

// A statement leaves the list while in use, so two live users of the same text each get their own.
sqlite3_stmt* VelSQLiteDatabase::Take(const char* sql, int& rc, std::uint64_t& connection) {
  connection = connection_;
  const auto kept = kept_.find(sql);
  if (kept != kept_.end() && !kept->second.empty()) {
    sqlite3_stmt* statement = kept->second.back();
    kept->second.pop_back();
    rc = SQLITE_OK;
    return statement;
  }
  sqlite3_stmt* statement = nullptr;
  rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
  return statement;
}

void VelSQLiteDatabase::Give(sqlite3_stmt* statement, std::uint64_t connection) {
  constexpr std::size_t kKeptPerText = 4;
  if (statement == nullptr) return;
  // A statement from an earlier connection cannot serve the current one; finalising it lets that
  // closed connection go.
  if (connection != connection_ || db_ == nullptr) {
    sqlite3_finalize(statement);
    return;
  }
  sqlite3_reset(statement);
  // Blobs bound as views must not be held past the statement's use.
  sqlite3_clear_bindings(statement);
  std::vector<sqlite3_stmt*>& kept = kept_[sqlite3_sql(statement)];
  // At most four idle statements stay per text; a fifth given back is finalised.
  if (kept.size() >= kKeptPerText) {
    sqlite3_finalize(statement);
    return;
  }
  kept.push_back(statement);
}

int VelSQLiteDatabase::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

std::string VelSQLiteDatabase::ErrorMessage() const {
  return db_ != nullptr ? sqlite3_errmsg(db_) : "the database is not open";
}

int VelSQLiteDatabase::Changes() const { return sqlite3_changes(db_); }

long long VelSQLiteDatabase::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

// SQLite switches autocommit off between BEGIN, or an outermost SAVEPOINT, and its end.
bool VelSQLiteDatabase::InTransaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

// ---- VelSQLiteStatement ----

VelSQLiteStatement::VelSQLiteStatement(VelSQLiteDatabase& db, const char* sql) : db_(&db) {
  int rc = SQLITE_OK;
  stmt_ = db.Take(sql, rc, connection_);
  Note(rc);
  // A text with no statement in it, such as a lone comment, prepares without error but yields
  // null; this turns it into a failure so that Step does not run on null.
  if (stmt_ == nullptr && failure_ == SQLITE_OK) failure_ = SQLITE_MISUSE;
}

VelSQLiteStatement::~VelSQLiteStatement() { db_->Give(stmt_, connection_); }

void VelSQLiteStatement::Note(int rc) {
  // The first failure is kept, so a chain of Bind calls needs no checks: Step returns that code
  // without running anything.
  if (rc != SQLITE_OK && failure_ == SQLITE_OK) failure_ = rc;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go at once. Indexes
// start at 1.
VelSQLiteStatement& VelSQLiteStatement::Bind(int index, const std::string& text) {
  if (stmt_ != nullptr)
    Note(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

VelSQLiteStatement& VelSQLiteStatement::Bind(int index, std::int64_t value) {
  if (stmt_ != nullptr) Note(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

VelSQLiteStatement& VelSQLiteStatement::BindBlob(int index, const void* bytes, std::size_t size) {
  // A zero-length blob must still be a blob, not NULL: NOT NULL columns hold
  // empty files.
  static const char empty = 0;
  if (stmt_ != nullptr)
    Note(sqlite3_bind_blob64(stmt_, index, size == 0 ? &empty : bytes, size, SQLITE_TRANSIENT));
  return *this;
}

// SQLITE_STATIC makes no copy: the bytes must stay alive and unchanged until the parameter is
// bound again or this object is destroyed. Reset does not end that.
VelSQLiteStatement& VelSQLiteStatement::BindBlobView(int index, const void* bytes, std::size_t size) {
  static const char empty = 0;
  if (stmt_ != nullptr)
    Note(sqlite3_bind_blob64(stmt_, index, size == 0 ? &empty : bytes, size, SQLITE_STATIC));
  return *this;
}

int VelSQLiteStatement::Step() {
  if (failure_ != SQLITE_OK) return failure_;
  return sqlite3_step(stmt_);
}

// For statements that return no rows. Success is SQLITE_DONE, not SQLITE_OK, and an unexpected row
// becomes SQLITE_MISUSE.
int VelSQLiteStatement::Run() {
  const int rc = Step();
  return rc == SQLITE_ROW ? SQLITE_MISUSE : rc;
}

// Allows another run; bindings stay as they were, and so does a noted failure.
void VelSQLiteStatement::Reset() {
  if (stmt_ != nullptr) sqlite3_reset(stmt_);
}

std::string VelSQLiteStatement::ColumnText(int column) const {
  // The text is fetched before its length, because fetching may convert the value and the length
  // must be that of the converted form.
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (text == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t VelSQLiteStatement::ColumnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string VelSQLiteStatement::ColumnBlob(int column) const {
  const void* bytes = sqlite3_column_blob(stmt_, column);
  // SQLite returns null for an empty blob as well as for NULL; ColumnIsNull tells them apart.
  if (bytes == nullptr) return std::string();
  return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool VelSQLiteStatement::ColumnIsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// ---- VelSQLiteTransaction ----

VelSQLiteTransaction::VelSQLiteTransaction(VelSQLiteDatabase& db) : db_(db), nested_(db.InTransaction()) {
  // BEGIN IMMEDIATE takes the write lock at once, so a busy database shows here rather than at the
  // first write.
  begin_ = db_.Exec(nested_ ? "SAVEPOINT designmap_work" : "BEGIN IMMEDIATE");
  if (begin_ != SQLITE_OK) done_ = true;
}

VelSQLiteTransaction::~VelSQLiteTransaction() {
  if (done_) return;
  if (nested_) {
    // ROLLBACK TO undoes the work but keeps the savepoint, so RELEASE must follow. The shared name
    // means the innermost one.
    db_.Exec("ROLLBACK TO designmap_work");
    db_.Exec("RELEASE designmap_work");
  } else if (db_.InTransaction()) {
    db_.Exec("ROLLBACK");
  }
}

int VelSQLiteTransaction::Commit() {
  if (done_) return begin_ != SQLITE_OK ? begin_ : SQLITE_MISUSE;
  const int rc = db_.Exec(nested_ ? "RELEASE designmap_work" : "COMMIT");
  // After a failed commit, such as a busy one, done_ stays false: Commit may be called again, or
  // the destructor rolls back.
  if (rc == SQLITE_OK) done_ = true;
  return rc;
}

// ---- VelSQLiteBlob ----

VelSQLiteBlob::~VelSQLiteBlob() { sqlite3_blob_close(blob_); }

// Opens the value for reading only (the 0 flag), after closing any earlier one, so one object can
// go from row to row.
int VelSQLiteBlob::Open(VelSQLiteDatabase& db, const char* table, const char* column, std::int64_t rowid) {
  sqlite3_blob_close(blob_);
  blob_ = nullptr;
  const int rc = sqlite3_blob_open(db.Handle(), "main", table, column, rowid, 0, &blob_);
  if (rc != SQLITE_OK) {
    sqlite3_blob_close(blob_);
    blob_ = nullptr;
  }
  return rc;
}

std::size_t VelSQLiteBlob::Size() const {
  return blob_ == nullptr ? 0 : static_cast<std::size_t>(sqlite3_blob_bytes(blob_));
}

int VelSQLiteBlob::Read(void* buffer, std::size_t size, std::size_t offset) {
  if (blob_ == nullptr) return SQLITE_MISUSE;
  // SQLite takes both as int. A range past the end fails as a whole: 4 bytes at offset 8 of a
  // 10-byte blob reads nothing.
  if (size > INT_MAX || offset > INT_MAX) return SQLITE_TOOBIG;
  return sqlite3_blob_read(blob_, buffer, static_cast<int>(size), static_cast<int>(offset));
}
