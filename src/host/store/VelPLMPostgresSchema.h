// The schema of the PLM database on a PostgreSQL server (internal to
// host/store): one migration per version, as the SQLite schema has
// (VelPLMSQLiteSchema.h), with the same version numbers, so that a version
// stands for the same tables, columns and rules on either backend. The
// server backend came with version 4: its first migration makes that
// version's schema at once, and later versions follow the SQLite ones step
// for step.
//
// The tables live in the connection's current schema (the first schema of
// its search_path that exists, "public" unless the server or the URI says
// otherwise); table schema_version holds the version.
#pragma once

#include <vector>

// A migration is a list of fixed statements; its last one records its
// version in schema_version. tables are the tables the schema has once it
// ran. Never edit a released migration: add the next one.
struct VelPLMPostgresMigration {
  int version;
  std::vector<const char*> statements;
  std::vector<const char*> tables;
};

// Every migration, by version; the last one's version is the schema version
// this program writes.
const std::vector<VelPLMPostgresMigration>& VelPLMPostgresMigrations();
