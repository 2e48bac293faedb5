// Opening the PLM database, whichever backend keeps it.
//
// A location is either a connection URI of a PostgreSQL server
// (postgresql://... or postgres://...: VelPLMPostgresStore), which a team
// shares across machines, or the path of a database file (VelPLMSQLiteStore),
// which the processes of one machine share. Everything above the store opens
// it here and sees only VelPLMStore.
#pragma once

#include "VelHRESULT.h"
#include "VelPLMStore.h"

#include <memory>
#include <string>

// True when location names a database on a server rather than a file.
bool VelPLMStoreIsOnServer(const std::string& location);

// Opens the database at location. S_OK with the store; E_FAIL with one line
// in error that names the database (a file's path, or a server's database,
// host and port, never a password) and says what is wrong.
HRESULT VelPLMOpenStore(const std::string& location, std::unique_ptr<VelPLMStore>& store, std::string& error);

// Opens the database of the setting DESIGNMAP_DB (VelPLMStoreLocation.h):
// a server URI or a file; a file at the default location when the setting
// is unset or empty (its folders are made first). Results as
// VelPLMOpenStore.
HRESULT VelPLMOpenDefaultStore(std::unique_ptr<VelPLMStore>& store, std::string& error);
