// The schema of the PLM database in SQLite (internal to host/store): one
// migration per version, in order from version 1. A database of version N
// is one on which the migrations 1 to N have run; opening
// (VelPLMSQLiteStore::Open) runs the missing ones.
#pragma once

#include <vector>

// A migration is a list of fixed statements; its last one records its
// version (PRAGMA user_version). Some call designmap_content_key, which
// VelPLMRegisterContentKey (VelPLMContentKey.h) adds to a connection.
// Never edit a released migration: add the next one.
struct VelPLMSQLiteMigration {
  int version;
  std::vector<const char*> statements;
};

// Every migration, by version from 1; the last one's version is the schema
// version this program writes.
const std::vector<VelPLMSQLiteMigration>& VelPLMSQLiteMigrations();
