// PLM databases as earlier versions of the program left them, for the
// upgrade tests: the schema of a given version, made by the migrations up to
// it, in WAL mode as the store leaves a file. The tests fill in the rows
// with RawRun, in that version's layout.
#pragma once

#include "VelPLMContentKey.h"
#include "VelPLMSQLiteSchema.h"

#include <sqlite3.h>

#include <string>

// Makes the database of schema version at path (a missing file). The SQLite
// result of the first failure, else SQLITE_OK.
inline int MakeDatabaseOfVersion(const std::string& path, int version) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open(path.c_str(), &db);
  if (rc == SQLITE_OK) rc = VelPLMRegisterContentKey(db);
  for (const VelPLMSQLiteMigration& migration : VelPLMSQLiteMigrations()) {
    if (migration.version > version) break;
    for (const char* sql : migration.statements) {
      if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}
