/*
 * Makes the folder of one run, points the settings at it and swaps PLM databases inside it. Two
 * strings hold the state: the root folder, empty until Prepare has made it, and the path of the
 * open database, empty when there is none. Prepare must come first, since File builds each path
 * from the root.
 */
#include "BenchWorkspace.h"

#include "RawBlobDatabase.h"

#include "VelPLMSession.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace workspace {

namespace {

std::string& RootFolder() {
  static std::string root;
  return root;
}

std::string& OpenDatabase() {
  static std::string path;
  return path;
}

void RemoveRoot() {
  if (RootFolder().empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(RootFolder(), ignored);
}

}  // namespace

bool Prepare(std::string& error) {
  if (!RootFolder().empty()) return true;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/command_bench.XXXXXX";
  // mkdtemp overwrites the X characters in place, so from here on pattern holds the real folder
  // name.
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a temporary folder from " + pattern;
    return false;
  }
  RootFolder() = pattern;
  // The root string was constructed before this call, so at exit the handler runs before that
  // string is destroyed.
  std::atexit(RemoveRoot);
  std::error_code made;
  std::filesystem::create_directories(File("scratch"), made);
  std::filesystem::create_directories(File("drive"), made);
  if (made) {
    error = "cannot make the folders of " + pattern;
    return false;
  }
  setenv("HSK_PRB_TMP", File("scratch").c_str(), 1);
  setenv("DESIGNMAP_DB", File("default.db").c_str(), 1);
  setenv("DESIGNMAP_DRIVE_ROOT", File("drive").c_str(), 1);
  // The last argument 0 keeps a catalog already set in the environment; the 1 in the calls above
  // replaces whatever was there.
  setenv("DESIGNMAP_CATALOG", DESIGNMAP_BENCH_CATALOG, 0);
  unsetenv("DESIGNMAP_STATE_LOG");
  return true;
}

const std::string& Root() { return RootFolder(); }

std::string File(const std::string& name) { return RootFolder() + "/" + name; }

bool OpenFreshSession(const std::string& name, std::string& error) {
  CloseSession();
  const std::string path = File(name + ".db");
  RemoveDatabaseFiles(path);
  setenv("DESIGNMAP_DB", path.c_str(), 1);
  VelPLMSession& session = VelPLMSession::Get();
  if (session.Open(path) != S_OK) {
    error = "cannot open the PLM database " + path + ": " + session.LastError();
    return false;
  }
  if (session.SetCurrentUser(kUser) != S_OK) {
    error = "cannot set the current user";
    return false;
  }
  OpenDatabase() = path;
  return true;
}

const std::string& SessionDatabase() { return OpenDatabase(); }

void CloseSession() {
  VelPLMSession::Get().Close();
  // With no path stored there are no files to remove, so a repeated call is harmless here.
  if (OpenDatabase().empty()) return;
  RemoveDatabaseFiles(OpenDatabase());
  OpenDatabase().clear();
}

}  // namespace workspace
