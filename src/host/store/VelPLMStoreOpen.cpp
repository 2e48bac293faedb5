/*
 * Chooses the backend by the form of the location alone: a server URI goes to the PostgreSQL
 * store, and anything else is taken as a SQLite file.
 */
#include "VelPLMStoreOpen.h"

#include "VelEnvironment.h"
#include "VelPLMPostgresStore.h"
#include "VelPLMSQLiteStore.h"
#include "VelPLMStoreLocation.h"
#include "VelPostgresConnection.h"

bool VelPLMStoreIsOnServer(const std::string& location) { return VelPostgresConnection::IsServerUri(location); }

HRESULT VelPLMOpenStore(const std::string& location, std::unique_ptr<VelPLMStore>& store, std::string& error) {
  if (VelPLMStoreIsOnServer(location)) return VelPLMPostgresStore::Open(location, store, error);
  return VelPLMSQLiteStore::Open(location, store, error);
}

HRESULT VelPLMOpenDefaultStore(std::unique_ptr<VelPLMStore>& store, std::string& error) {
  const char* setting = VelGetEnv("DESIGNMAP_DB");
  // The null test must come first, since the call builds a std::string from setting.
  if (setting != nullptr && VelPLMStoreIsOnServer(setting)) return VelPLMPostgresStore::Open(setting, store, error);
  return VelPLMSQLiteStore::OpenDefault(store, error);
}
