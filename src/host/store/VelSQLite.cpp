#include "VelSQLiteDatabase.h"
#include "VelSQLiteStatement.h"
#include "VelSQLiteTransaction.h"

#include <sqlite3.h>

// ---- VelSQLiteDatabase ----

VelSQLiteDatabase::~VelSQLiteDatabase() { Close(); }

int VelSQLiteDatabase::Open(const std::string& path, std::string& error) {
  Close();
  const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    error = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    Close();
    return rc;
  }
  // Extended codes tell a read-only file from a locked one in messages.
  sqlite3_extended_result_codes(db_, 1);
  return SQLITE_OK;
}

void VelSQLiteDatabase::Close() {
  if (db_ != nullptr) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

int VelSQLiteDatabase::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

std::string VelSQLiteDatabase::ErrorMessage() const {
  return db_ != nullptr ? sqlite3_errmsg(db_) : "the database is not open";
}

int VelSQLiteDatabase::Changes() const { return sqlite3_changes(db_); }

bool VelSQLiteDatabase::InTransaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

// ---- VelSQLiteStatement ----

VelSQLiteStatement::VelSQLiteStatement(VelSQLiteDatabase& db, const char* sql) {
  Note(sqlite3_prepare_v2(db.Handle(), sql, -1, &stmt_, nullptr));
  if (stmt_ == nullptr && failure_ == SQLITE_OK) failure_ = SQLITE_MISUSE;
}

VelSQLiteStatement::~VelSQLiteStatement() { sqlite3_finalize(stmt_); }

void VelSQLiteStatement::Note(int rc) {
  if (rc != SQLITE_OK && failure_ == SQLITE_OK) failure_ = rc;
}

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

int VelSQLiteStatement::Step() {
  if (failure_ != SQLITE_OK) return failure_;
  return sqlite3_step(stmt_);
}

int VelSQLiteStatement::Run() {
  const int rc = Step();
  return rc == SQLITE_ROW ? SQLITE_MISUSE : rc;
}

void VelSQLiteStatement::Reset() {
  if (stmt_ != nullptr) sqlite3_reset(stmt_);
}

std::string VelSQLiteStatement::ColumnText(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (text == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t VelSQLiteStatement::ColumnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string VelSQLiteStatement::ColumnBlob(int column) const {
  const void* bytes = sqlite3_column_blob(stmt_, column);
  if (bytes == nullptr) return std::string();
  return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool VelSQLiteStatement::ColumnIsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// ---- VelSQLiteTransaction ----

VelSQLiteTransaction::VelSQLiteTransaction(VelSQLiteDatabase& db) : db_(db), nested_(db.InTransaction()) {
  begin_ = db_.Exec(nested_ ? "SAVEPOINT designmap_work" : "BEGIN IMMEDIATE");
  if (begin_ != SQLITE_OK) done_ = true;
}

VelSQLiteTransaction::~VelSQLiteTransaction() {
  if (done_) return;
  if (nested_) {
    db_.Exec("ROLLBACK TO designmap_work");
    db_.Exec("RELEASE designmap_work");
  } else if (db_.InTransaction()) {
    db_.Exec("ROLLBACK");
  }
}

int VelSQLiteTransaction::Commit() {
  if (done_) return begin_ != SQLITE_OK ? begin_ : SQLITE_MISUSE;
  const int rc = db_.Exec(nested_ ? "RELEASE designmap_work" : "COMMIT");
  if (rc == SQLITE_OK) done_ = true;
  return rc;
}
