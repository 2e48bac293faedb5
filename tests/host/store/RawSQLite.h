// Reads and writes of an SQLite file with a connection of its own, past the
// store under test: to look at what the store wrote, and to make the files
// (older schemas, other programs' databases, aged reservations) that it must
// cope with.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The first column of the first row of sql as an integer; -1 when the file
// cannot be opened or sql gives no row.
inline long long RawInt(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  long long value = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

// The same as text; empty when there is none.
inline std::string RawText(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
        sqlite3_column_text(stmt, 0) != nullptr)
      value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

// A value bound by RawRun: text, or with Blob any bytes as a blob.
struct RawValue {
  RawValue(std::string text) : bytes(std::move(text)) {}
  RawValue(const char* text) : bytes(text) {}
  std::string bytes;
  bool blob = false;
};

inline RawValue Blob(std::string bytes) {
  RawValue value(std::move(bytes));
  value.blob = true;
  return value;
}

// Runs sql, each statement in turn, with the values bound to ?1, ?2, ...
// of every statement, on a connection that may create the file. The SQLite
// result of the first failure, else SQLITE_OK.
inline int RawRun(const std::string& path, const std::vector<const char*>& sql,
                  const std::vector<RawValue>& values = {}) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open(path.c_str(), &db);
  for (const char* statement : sql) {
    if (rc != SQLITE_OK) break;
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, statement, -1, &stmt, nullptr);
    const int parameters = stmt != nullptr ? sqlite3_bind_parameter_count(stmt) : 0;
    for (int i = 0; rc == SQLITE_OK && i < parameters && i < static_cast<int>(values.size()); ++i) {
      const std::string& bytes = values[i].bytes;
      rc = values[i].blob ? sqlite3_bind_blob64(stmt, i + 1, bytes.data(), bytes.size(), SQLITE_TRANSIENT)
                          : sqlite3_bind_text64(stmt, i + 1, bytes.data(), bytes.size(), SQLITE_TRANSIENT,
                                                SQLITE_UTF8);
    }
    if (rc == SQLITE_OK) {
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rc;
}
