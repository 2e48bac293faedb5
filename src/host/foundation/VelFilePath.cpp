/*
 * Joins path elements and turns host path text into the form handed to the system calls. The text
 * stays as built in path_; NativeForm converts it on demand, and IsFile, IsDirectory and
 * CreateRecursiveDirectory each start from a fresh conversion. A changed drive root setting
 * therefore affects existing objects at their next query.
 */
#include "VelFilePath.h"

#include "VelEnvironment.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

constexpr char32_t kBackslash = U'\\';
constexpr char32_t kSlash = U'/';

bool IsSeparator(char32_t c) { return c == kBackslash || c == kSlash; }

// The separators are ASCII, and an ASCII byte of UTF-8 is never part of
// another character, so the bytes are searched as they are.
bool HoldsBackslash(const VelUnicodeString& text) { return text.Bytes().find('\\') != std::string::npos; }

bool HoldsSeparator(const VelUnicodeString& text) { return text.Bytes().find_first_of("\\/") != std::string::npos; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The folder that stands for the root of the current drive, without trailing
// slashes ("" for "/", so that root + "/rest" has one slash).
std::string DriveRoot() {
  const char* setting = VelGetEnv("DESIGNMAP_DRIVE_ROOT");
  std::string root = setting != nullptr && *setting != '\0' ? setting : "/";
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

bool StatMode(const std::string& native, mode_t& mode) {
  struct stat info {};
  if (native.empty() || ::stat(native.c_str(), &info) != 0) return false;
  mode = info.st_mode;
  return true;
}

}  // namespace

VelFilePath::VelFilePath() = default;
VelFilePath::VelFilePath(const VelUnicodeString& path) : path_(path) {}

VelFilePath& VelFilePath::operator+=(const VelUnicodeString& element) {
  if (path_.IsEmpty()) {
    path_ = element;
    return *this;
  }
  if (element.IsEmpty()) return *this;
  // A backslash anywhere in the path wins, even beside slashes. The element decides only when the
  // path has no separator: "a" plus "b\c" gives "a\b\c", but "a/b" plus "c\d" gives "a/b/c\d".
  const bool backslash = HoldsSeparator(path_) ? HoldsBackslash(path_) : HoldsBackslash(element);
  const bool pathEnds = IsSeparator(path_[path_.GetLengthInChar() - 1]);
  const bool elementStarts = IsSeparator(element[0]);
  if (pathEnds && elementStarts) {
    // Drops the element's first character, so the path's own separator stays: "a\" plus "/b" gives
    // "a\b".
    path_ += element.SubString(1, element.GetLengthInChar() - 1);
  } else if (pathEnds || elementStarts) {
    path_ += element;
  } else {
    path_ += VelUnicodeString(backslash ? "\\" : "/");
    path_ += element;
  }
  return *this;
}

VelFilePath VelFilePath::operator+(const VelUnicodeString& element) const {
  VelFilePath result(*this);
  result += element;
  return result;
}

bool VelFilePath::IsFile() const {
  mode_t mode = 0;
  return StatMode(NativePath(), mode) && S_ISREG(mode);
}

bool VelFilePath::IsDirectory() const {
  mode_t mode = 0;
  return StatMode(NativePath(), mode) && S_ISDIR(mode);
}

HRESULT VelFilePath::CreateRecursiveDirectory() const {
  const std::string native = NativePath();
  if (native.empty()) return E_FAIL;
  std::error_code error;
  std::filesystem::create_directories(native, error);
  // The folder's state afterwards decides the result; error is passed only so that file system
  // failures do not throw.
  return IsDirectory() ? S_OK : E_FAIL;
}

std::string VelFilePath::NativePath() const { return NativeForm(path_); }

std::string VelFilePath::NativeForm(const VelUnicodeString& path) {
  std::string text = path.ToUTF8();
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  std::string rest;  // the part below the drive root, when the path names it
  if (text.size() >= 2 && IsDriveLetter(text[0]) && text[1] == ':') {
    rest = text.substr(2);
  } else if (path[0] == kBackslash && path[1] != kBackslash) {
    // The test reads path because text has already lost its backslashes: "\Temp" goes below the
    // drive root, "/Temp" keeps its place, and "\\srv\a" becomes "//srv/a".
    rest = text;
  } else {
    return text;
  }
  std::size_t first = 0;
  while (first < rest.size() && rest[first] == '/') ++first;
  const std::string root = DriveRoot();
  if (first == rest.size()) return root.empty() ? "/" : root;
  // With the setting "/data/", "C:\Temp\a" leaves the rest "/Temp/a" and gives "/data/Temp/a".
  return root + "/" + rest.substr(first);
}
