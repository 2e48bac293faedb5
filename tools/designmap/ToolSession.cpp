/*
 * Holds what one run of the tool shares: the options, the authoring object and the path already
 * opened, each a function-local static made on first use. The options must be filled in before
 * OpenSession, which turns them into a location, checks it, opens the host session and then sets
 * the user. The lookups of persons and products work on that session and so come after it. What
 * cannot be found or is ambiguous ends the command through Fail or FailUsage, except in
 * FindPerson, which answers false for an unknown login.
 */
#include "ToolSession.h"

#include "ToolText.h"

#include "VelPLMSession.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// An unset variable and an empty one look the same to the callers, so both fall through to the
// next choice.
std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// A relative XDG_DATA_HOME is passed over, since it would make the database depend on the working
// folder.
std::string DefaultPath() {
  const std::string data = Setting("XDG_DATA_HOME");
  if (!data.empty() && data[0] == '/') return data + "/designmap/plm.db";
  const std::string home = Setting("HOME");
  if (home.empty()) return std::string();
  return home + "/.local/share/designmap/plm.db";
}

// A server's connection URI rather than a file path.
bool IsServerLocation(const std::string& location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

// A server location is returned untouched: normalizing it as a path would fold its double slash
// into one. A file path is only tidied as text, without resolving links: "../a.db" in /work/maps
// becomes /work/a.db.
std::string Absolute(const std::string& path) {
  if (IsServerLocation(path)) return path;
  std::error_code error;
  const fs::path absolute = fs::absolute(fs::path(path), error);
  return error ? path : absolute.lexically_normal().string();
}

}  // namespace

GlobalOptions& Options() {
  static GlobalOptions options;
  return options;
}

bool DatabaseIsDefault() { return Options().database.empty() && Setting("DESIGNMAP_DB").empty(); }

std::string DatabasePath() {
  if (!Options().database.empty()) return Absolute(Options().database);
  const std::string setting = Setting("DESIGNMAP_DB");
  if (!setting.empty()) return Absolute(setting);
  return DefaultPath();
}

VelPLMFixture& Authoring() {
  static VelPLMFixture fixture;
  return fixture;
}

std::string UserPath(const std::string& path) {
  if (path.empty()) FailUsage("EmptyPath");
  // The host's file calls read a backslash as a separator: such a name
  // would be taken for another file.
  if (path.find('\\') != std::string::npos) Fail("BackslashInPath", {path});
  return Absolute(path);
}

void OpenSession(bool create) {
  // Steps of one run (the demo's) share the session opened first.
  static std::string opened;
  const std::string path = DatabasePath();
  // A second call for the same path returns here and does not set the user again. The path is
  // stored only at the very end, so a call that failed halfway is tried afresh.
  if (!opened.empty() && opened == path) return;
  if (path.empty()) Fail("NoDatabaseLocation", {}, "NameDatabase");
  if (path.find('\\') != std::string::npos) Fail("BackslashInPath", {path});
  std::error_code error;
  // A server is set up by its administrator; the session checks it.
  const fs::file_status status =
      IsServerLocation(path) ? fs::file_status(fs::file_type::regular) : fs::status(path, error);
  // A server location was given the status of a regular file, so it skips these checks and goes
  // straight to Open.
  if (!fs::exists(status)) {
    if (!create) Fail("NoDatabase", {path}, "RunInit");
    const fs::path folder = fs::path(path).parent_path();
    // Folders are made for the default location only; a mistyped path of the user's leaves no new
    // folders behind.
    if (DatabaseIsDefault()) {
      fs::create_directories(folder, error);
      if (error) Fail("CannotMakeFolder", {folder.string(), error.message()});
    } else if (!fs::is_directory(folder, error)) {
      Fail("NoDatabaseFolder", {folder.string()}, "MakeFolderFirst");
    }
  } else if (fs::is_directory(status)) {
    Fail("DatabaseIsFolder", {path}, "NameDatabase");
  }
  VelPLMSession& session = VelPLMSession::Get();
  if (FAILED(session.Open(path))) Fail("DatabaseUnusable", {session.LastError()}, "CheckDatabase");
  if (!Options().user.empty()) {
    if (FAILED(Authoring().SetUser(Options().user))) FailUsage("BadLogin", {Options().user});
  }
  opened = path;
}

std::string CurrentLogin() { return VelPLMSession::Get().CurrentUser(); }

// Goes through the whole list for an exact match, upper and lower case told apart. When there is
// none, person is left as it was.
bool FindPerson(const std::string& login, VelPLMPersonInfo& person) {
  std::vector<VelPLMPersonInfo> persons;
  if (FAILED(Authoring().ListPersons(persons))) Fail("DatabaseUnusable", {Authoring().LastError()}, "CheckDatabase");
  for (VelPLMPersonInfo& candidate : persons) {
    if (candidate.login == login) {
      person = std::move(candidate);
      return true;
    }
  }
  return false;
}

VelPLMPersonInfo CurrentPerson() {
  const std::string login = CurrentLogin();
  VelPLMPersonInfo person;
  if (!FindPerson(login, person)) Fail("UnknownPerson", {login}, "AddPerson", {login});
  return person;
}

VelPLMProductInfo FindProduct(const std::string& reference) {
  if (reference.empty()) FailUsage("EmptyProduct");
  // The first '@' splits the reference: "arm@B" is the name "arm" and the revision "B". Both "arm"
  // and "arm@" leave the revision empty, which lets every product found pass the filter below.
  const std::size_t at = reference.find('@');
  const std::string name = reference.substr(0, at);
  const std::string revision = at == std::string::npos ? std::string() : reference.substr(at + 1);
  std::vector<VelPLMProductInfo> found;
  if (FAILED(Authoring().FindProducts(name, found))) {
    Fail("DatabaseUnusable", {Authoring().LastError()}, "CheckDatabase");
  }
  std::vector<VelPLMProductInfo> matching;
  for (VelPLMProductInfo& product : found) {
    if (revision.empty() || product.revision == revision) matching.push_back(std::move(product));
  }
  if (matching.empty()) Fail("UnknownProduct", {reference}, "ListProducts");
  // Several matches are never settled by picking one: with revisions A and B the message lists "A,
  // B" and the hint uses the last, B, as its example.
  if (matching.size() > 1) {
    std::string revisions;
    for (const VelPLMProductInfo& product : matching) {
      if (!revisions.empty()) revisions += ", ";
      revisions += product.revision;
    }
    Fail("AmbiguousProduct", {name, revisions}, "NameRevision", {name, matching.back().revision});
  }
  return matching.front();
}

std::string ProductLabel(const VelPLMProductInfo& product) {
  return product.revision == "A" ? product.name : product.name + "@" + product.revision;
}

// At most nine digits, since 999999999 fits a 32-bit unsigned and a ten-digit number may not.
// Signs, blanks and zero are refused: "007" gives 7, while "+7" and "0" fail.
unsigned ParseNumber(const std::string& text, const char* what) {
  const std::string word = ToolText((std::string("Tool.Word.") + what).c_str());
  bool digits = !text.empty() && text.size() <= 9;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  if (!digits) FailUsage("NotANumber", {word, text});
  const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
  if (value == 0) FailUsage("NotANumber", {word, text});
  return static_cast<unsigned>(value);
}
