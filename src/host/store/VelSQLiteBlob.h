// VelSQLiteBlob: one blob of one row, read in pieces (SQLite's incremental
// blob I/O), so that a large value never needs to be in memory whole.
//
// Opened on a connection and closed when it goes. Opened while a statement
// of the same connection is still on its row, it reads in that statement's
// snapshot (outside a write transaction, the connection's read transaction
// lasts while any statement is open). Used only inside host/store; the
// table and column are fixed names of the schema, never values.
#pragma once

#include <cstddef>
#include <cstdint>

class VelSQLiteDatabase;
struct sqlite3_blob;

class VelSQLiteBlob {
 public:
  VelSQLiteBlob() = default;
  ~VelSQLiteBlob();
  VelSQLiteBlob(const VelSQLiteBlob&) = delete;
  VelSQLiteBlob& operator=(const VelSQLiteBlob&) = delete;

  // Opens column of the row rowid of table for reading. SQLITE_OK or the
  // failure code (the database's message says why).
  int Open(VelSQLiteDatabase& db, const char* table, const char* column, std::int64_t rowid);
  // The blob's size in bytes (0 when not open).
  std::size_t Size() const;
  // Reads size bytes from offset into buffer. SQLITE_OK or the failure code
  // (SQLITE_ERROR past the end).
  int Read(void* buffer, std::size_t size, std::size_t offset);

 private:
  sqlite3_blob* blob_ = nullptr;
};
