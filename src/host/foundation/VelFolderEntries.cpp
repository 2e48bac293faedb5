/*
 * Walks one folder with readdir and passes each accepted name to a callback, closing the folder on
 * every way out, exceptions included.
 */
#include "VelFolderEntries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool VelReadFolderEntries(const std::string& native, bool (*keep)(mode_t),
                          const std::function<void(const char* name)>& found) {
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(native.c_str()));
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    const char* const name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (entry->d_type == DT_REG || entry->d_type == DT_DIR) {
      // Here keep gets only the file type bits, without permissions, so it can judge nothing but
      // the kind.
      if (keep(entry->d_type == DT_REG ? S_IFREG : S_IFDIR)) found(name);
      continue;
    }
    struct stat info;
    // An entry whose stat fails, such as a dangling link, is skipped.
    if (::stat((native + "/" + name).c_str(), &info) == 0 && keep(info.st_mode)) found(name);
  }
  return true;
}
