// VelSQLiteDatabase: one open connection to an SQLite database file.
//
// Owns the connection and closes it when it goes. Used only inside
// host/store. Every statement run through it is a fixed SQL text; values
// always travel as bound parameters (VelSQLiteStatement).
#pragma once

#include <string>

struct sqlite3;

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

 private:
  sqlite3* db_ = nullptr;
};
