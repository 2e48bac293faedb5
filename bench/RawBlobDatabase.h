// The yardstick of the store rows: the same bytes written and read as a
// blob with the plain SQLite C API, in a database file of its own made fresh
// in WAL mode with synchronous FULL (what the PLM database runs with), every
// statement prepared once with bound values.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

class RawBlobDatabase {
 public:
  // Removes whatever path and its -wal and -shm companions hold, then makes
  // the database there: one table of blobs, one of a metadata flag (its one
  // row made). Ok() tells whether it worked, Error() why not.
  explicit RawBlobDatabase(const std::string& path);
  ~RawBlobDatabase();
  RawBlobDatabase(const RawBlobDatabase&) = delete;
  RawBlobDatabase& operator=(const RawBlobDatabase&) = delete;

  bool Ok() const { return db_ != nullptr && error_.empty(); }
  const std::string& Error() const { return error_; }

  // Stores bytes as a new blob: one INSERT of one row in one IMMEDIATE
  // transaction, committed. A new row, not an UPDATE of the last one: SQLite
  // writes an UPDATE of a blob of the same size in place, only the pages
  // that differ, and a yardstick of writing the bytes must write them all.
  bool Write(const std::string& bytes);
  // The bytes of the blob written last, copied out.
  bool Read(std::string& bytes);
  // Sets the metadata flag: one UPDATE of one row in one IMMEDIATE
  // transaction, committed.
  bool UpdateFlag(std::int64_t value);

 private:
  bool Prepare(const char* sql, sqlite3_stmt*& statement);
  bool Run(sqlite3_stmt* statement);
  bool InTransaction(sqlite3_stmt* change);
  bool Fail(const char* what);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* write_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
  sqlite3_stmt* flag_ = nullptr;
  std::int64_t last_ = 0;  // rowid of the blob written last
  std::string error_;
};

// The bytes of the pages of the SQLite database at path that hold data
// (page_count less freelist_count, times page_size), read through a
// read-only connection of its own; -1 when it cannot be read. What a change
// adds to it is what the change keeps, whatever table it went to.
std::int64_t UsedDatabaseBytes(const std::string& path);

// Removes the database at path with its -wal and -shm companions.
void RemoveDatabaseFiles(const std::string& path);
