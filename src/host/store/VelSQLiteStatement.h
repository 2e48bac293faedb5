// VelSQLiteStatement: a prepared statement with typed binds and column reads.
//
// Prepared from a fixed SQL text on construction (or taken from the
// connection's kept statements of that text) and handed back to the
// connection, reset, when it goes.
// Parameters are numbered from 1 and columns from 0, as in SQLite. A failed
// prepare or bind is remembered and returned by the next Step, so a caller
// can bind everything and test once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class VelSQLiteDatabase;
struct sqlite3_stmt;

class VelSQLiteStatement {
 public:
  VelSQLiteStatement(VelSQLiteDatabase& db, const char* sql);
  ~VelSQLiteStatement();
  VelSQLiteStatement(const VelSQLiteStatement&) = delete;
  VelSQLiteStatement& operator=(const VelSQLiteStatement&) = delete;

  // Binds copy their value. Text is UTF-8; blobs are any bytes.
  VelSQLiteStatement& Bind(int index, const std::string& text);
  VelSQLiteStatement& Bind(int index, std::int64_t value);
  VelSQLiteStatement& BindBlob(int index, const void* bytes, std::size_t size);
  // Binds the bytes without copying them, for large contents: they must stay
  // valid and unchanged until the statement is finalised or bound anew.
  VelSQLiteStatement& BindBlobView(int index, const void* bytes, std::size_t size);

  // SQLITE_ROW when a row is ready, SQLITE_DONE at the end, or the failure
  // code (also a failed prepare or bind).
  int Step();
  // Steps once and expects the end: SQLITE_DONE, or the failure code (a
  // statement that yields a row gives SQLITE_MISUSE).
  int Run();
  // Ready to step again from the start; the binds stay.
  void Reset();

  std::string ColumnText(int column) const;
  std::int64_t ColumnInt(int column) const;
  // The blob's bytes (empty for NULL).
  std::string ColumnBlob(int column) const;
  bool ColumnIsNull(int column) const;

 private:
  void Note(int rc);

  VelSQLiteDatabase* db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::uint64_t connection_ = 0;
  int failure_ = 0;  // SQLITE_OK
};
