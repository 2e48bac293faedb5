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

  // Opens (creating when absent) the file at path for reading and writing.
  // Returns the SQLite result code: SQLITE_OK on success; on failure the
  // connection is closed and error says why.
  int Open(const std::string& path, std::string& error);
  void Close();
  sqlite3* Handle() const { return db_; }

  // Runs a fixed SQL text that takes no values (pragmas, transaction
  // control). Returns the SQLite result code.
  int Exec(const char* sql);

  // The connection's message for its last failed call.
  std::string ErrorMessage() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int Changes() const;
  // Whether a transaction is open on the connection.
  bool InTransaction() const;

 private:
  sqlite3* db_ = nullptr;
};
