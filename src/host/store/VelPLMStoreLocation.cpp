/*
 * Picks the database location from the environment, the first usable setting winning, and makes
 * the folder above a given path without creating the file itself.
 */
#include "VelPLMStoreLocation.h"

#include "VelEnvironment.h"

#include <filesystem>
#include <system_error>

namespace {

bool IsSet(const char* value) { return value != nullptr && value[0] != '\0'; }

}  // namespace

bool VelPLMStorePathIsChosen() { return IsSet(VelGetEnv("DESIGNMAP_DB")); }

HRESULT VelPLMStorePath(std::string& path, std::string& error) {
  if (VelPLMStorePathIsChosen()) {
    path = VelGetEnv("DESIGNMAP_DB");
    return S_OK;
  }
  const char* data = VelGetEnv("XDG_DATA_HOME");
  // A relative value falls through to HOME; used as it stands, it would name a different file for
  // each working directory.
  if (IsSet(data) && data[0] == '/') {
    path = std::string(data) + "/designmap/plm.db";
    return S_OK;
  }
  const char* home = VelGetEnv("HOME");
  if (IsSet(home)) {
    path = std::string(home) + "/.local/share/designmap/plm.db";
    return S_OK;
  }
  error = "PLM database: set DESIGNMAP_DB, XDG_DATA_HOME or HOME to say where the database lives";
  return E_FAIL;
}

HRESULT VelPLMMakeStoreFolder(const std::string& path, std::string& error) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return S_OK;
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  // A folder that exists already is no error; when something other than a folder has that name,
  // code may be clear and the message then carries no reason.
  if (!code && std::filesystem::is_directory(folder, code)) return S_OK;
  error = "cannot make the folder " + folder.string() + (code ? ": " + code.message() : std::string());
  return E_FAIL;
}
