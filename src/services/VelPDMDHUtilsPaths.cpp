// The scratch folder and the names made in it: the scratch root, the design
// map folder and its web form, node image file names and unique names.
#include "VelPDMDHUtils.h"

#include "VelClock.h"
#include "VelEnvironment.h"

#include <cstdint>
#include <string>

#include <unistd.h>

namespace {

// A setting counts only when it holds text: a variable set to nothing would
// otherwise make the current folder the scratch root.
bool HasValue(const char* value) { return value != nullptr && value[0] != '\0'; }

bool IsAbsolute(const char* value) { return HasValue(value) && value[0] == '/'; }

// The scratch root when neither "HSK_PRB_TMP" nor "VelTemp" holds a value.
// The host leaves that case open; the library takes a per-user folder that
// exists, or can be made, on a fresh machine:
//   $XDG_CACHE_HOME/designmap  when XDG_CACHE_HOME is an absolute path,
//   else $HOME/.cache/designmap when HOME is set,
//   else <system temp folder>/designmap-<uid>, the system temp folder being
//   TMPDIR when it is an absolute path, else /tmp.
// The folder is made by the caller, with its parents.
VelUnicodeString DefaultScratchRoot() {
  const char* cache = VelGetEnv("XDG_CACHE_HOME");
  if (IsAbsolute(cache)) return VelUnicodeString((std::string(cache) + "/designmap").c_str());
  const char* home = VelGetEnv("HOME");
  if (HasValue(home)) return VelUnicodeString((std::string(home) + "/.cache/designmap").c_str());
  const char* temp = VelGetEnv("TMPDIR");
  const std::string folder = IsAbsolute(temp) ? std::string(temp) : std::string("/tmp");
  return VelUnicodeString((folder + "/designmap-" + std::to_string(static_cast<unsigned long>(getuid()))).c_str());
}

// "HSK_PRB_TMP" when it holds a value, else "VelTemp", else the default.
VelUnicodeString ScratchRoot() {
  const char* root = VelGetEnv("VelTemp");
  const char* alternative = VelGetEnv("HSK_PRB_TMP");
  if (HasValue(alternative)) root = alternative;
  if (!HasValue(root)) return DefaultScratchRoot();
  return VelUnicodeString(root);
}

}  // namespace

HRESULT VelPDMDHUtils::GetTempPathW(VelFilePath& folder) {
  folder = VelFilePath(ScratchRoot());
  // A folder that cannot be made is still handed out: the file operations
  // in it fail later and say so. One that exists is only looked at: every
  // command asks for the folder, many times.
  if (!folder.IsDirectory()) folder.CreateRecursiveDirectory();
  return S_OK;
}

VelUnicodeString VelPDMDHUtils::GetDesignMapFilePath() {
  VelFilePath folder;
  GetTempPathW(folder);
  folder += VelUnicodeString("DesignMap");
  if (!folder.IsDirectory()) folder.CreateRecursiveDirectory();
  return folder.ToUnicodeString();
}

VelUnicodeString VelPDMDHUtils::GetDesignMapFilePath_WebFormat() {
  VelUnicodeString path = GetDesignMapFilePath();
  path.ReplaceAll(VelUnicodeString("\\"), VelUnicodeString("/"));
  return VelUnicodeString("file:///") + path;
}

VelUnicodeString VelPDMDHUtils::GetDesignMapImageFileName(VelUnicodeString repId, VelUnicodeString repTime) {
  return repId + VelUnicodeString("_") + repTime + VelUnicodeString(".png");
}

VelUnicodeString VelPDMDHUtils::GetUniqueName(VelUnicodeString prefix) {
  int seconds = 0;
  int hours = 0;
  VelGetCurrentTime(seconds, hours);
  // seconds - 3600 x hours as a signed 32-bit number: computed wide and
  // wrapped, so that a clock past 2038 gives a number instead of an
  // overflow.
  const std::int64_t wide = static_cast<std::int64_t>(seconds) - 3600 * static_cast<std::int64_t>(hours);
  const int number = static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(wide)));
  VelUnicodeString digits;
  digits.BuildFromNum(number, "%d");
  return prefix + digits;
}
