// VelSQLiteDatabase: one open connection to an SQLite database file.
//
// Owns the connection and closes it when it goes. Used only inside
// host/store. Every statement run through it is a fixed SQL text; values
// always travel as bound parameters (VelSQLiteStatement).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class VelSQLiteDatabase {
 public:
  VelSQLiteDatabase() = default;
  ~VelSQLiteDatabase();
  VelSQLiteDatabase(const VelSQLiteDatabase&) = delete;
  VelSQLiteDatabase& operator=(const VelSQLiteDatabase&) = delete;

  // How Open reaches the file.
  enum class Mode {
    Create,     // reading and writing; a missing file is made
    ReadWrite,  // reading and writing an existing file
    ReadOnly,   // reading with the usual locks; writes nothing, makes no file
    Immutable,  // reading the file alone, without locks and without its
                // -wal, -shm or -journal companions: for a file that no
                // process writes, read without making or changing any file
  };

  // Opens the file at path in mode. Returns the SQLite result code:
  // SQLITE_OK on success; on failure the connection is closed and error says
  // why.
  int Open(const std::string& path, Mode mode, std::string& error);
  void Close();
  sqlite3* Handle() const { return db_; }

  // Runs a fixed SQL text that takes no values (pragmas, transaction
  // control). Returns the SQLite result code.
  int Exec(const char* sql);

  // The connection's message for its last failed call.
  std::string ErrorMessage() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int Changes() const;
  // The rowid of the row that the last successful INSERT made.
  long long LastInsertRowId() const;
  // Whether a transaction is open on the connection.
  bool InTransaction() const;

  // Prepared statements are kept for reuse: a statement prepared from an
  // SQL text goes back, reset and with its binds cleared, when its
  // VelSQLiteStatement goes, and the next statement of the same text takes
  // it instead of parsing the text again. Close finalises them.
  // Take gives a statement of sql (prepared now unless one is kept) and rc
  // the result of the prepare; Give hands it back (a statement of an
  // earlier connection is finalised). Used by VelSQLiteStatement only.
  sqlite3_stmt* Take(const char* sql, int& rc, std::uint64_t& connection);
  void Give(sqlite3_stmt* statement, std::uint64_t connection);

 private:
  sqlite3* db_ = nullptr;
  // Counts the connections opened, so that a statement knows whether the
  // one it came from is still the open one.
  std::uint64_t connection_ = 0;
  // Statements ready for reuse, by SQL text; a few per text, as a text is
  // seldom in use twice at once.
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> kept_;
};
