#include "VelFile.h"

#include "VelFilePath.h"
#include "VelFolderEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// An open file. For "wb" and "wbn", fd is a new file beside target, named
// temp, that replaces target when the handle closes cleanly; flush says
// whether the replacement is made durable first.
struct VelFileHandle {
  enum class Mode { Read, Replace, Append };
  int fd = -1;
  Mode mode = Mode::Read;
  bool flush = true;
  std::string target;
  std::string temp;
  bool writeFailed = false;
};

namespace {

bool ParseMode(const char* mode, VelFileHandle::Mode& parsed, bool& flush) {
  if (mode == nullptr) return false;
  const std::string text(mode);
  flush = true;
  if (text == "rb" || text == "r") {
    parsed = VelFileHandle::Mode::Read;
  } else if (text == "wb" || text == "w") {
    parsed = VelFileHandle::Mode::Replace;
  } else if (text == "wbn") {
    parsed = VelFileHandle::Mode::Replace;
    flush = false;
  } else if (text == "ab" || text == "a") {
    parsed = VelFileHandle::Mode::Append;
  } else {
    return false;
  }
  return true;
}

int OpenRetrying(const char* path, int flags, mode_t permissions) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, permissions);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool IsRegularFile(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Creates a new file beside target whose name no other writer uses: the
// process id and a counter make it unique within the machine, O_EXCL makes
// sure. Permissions are those of an ordinary new file (0666 less the umask).
int CreateTempBeside(const std::string& target, std::string& temp) {
  static std::atomic<unsigned long> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    const int fd = OpenRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool CloseFd(int fd) {
  // On Linux the descriptor is released even when close reports EINTR, so
  // it is never retried.
  return ::close(fd) == 0;
}

// Makes a rename durable: the folder's entry is flushed too. A failure here
// does not undo the rename, so it is not reported; nor is it raised, so that
// closing never throws.
void SyncFolderOf(const std::string& path) noexcept {
  try {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return;
    ::fsync(fd);
    CloseFd(fd);
  } catch (...) {
  }
}

bool WriteAll(int fd, const char* bytes, std::size_t size, std::size_t& written) {
  written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Puts temp in place of target in one step, for a replace that is not
// flushed. Renaming over an existing file makes ext4 (auto_da_alloc) start
// writing the new data out at once, the very flush this replace leaves to
// the system; exchanging the two names and then removing the old content
// is the same one step for every reader, without it. A file system that
// cannot exchange names, or a target that is gone meanwhile, gets the
// plain rename.
bool PutInPlaceUnflushed(const std::string& temp, const std::string& target) {
  struct stat info {};
  const bool replacesFile = ::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  if (replacesFile && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    // temp now names the old content; a failure to remove it leaves a
    // temporary file, which the target's owner clears like any other.
    ::unlink(temp.c_str());
    return true;
  }
  return ::rename(temp.c_str(), target.c_str()) == 0;
}

HRESULT OpenFile(const VelUnicodeString& path, const char* mode, VelFile* file) {
  if (file == nullptr) return E_FAIL;
  *file = nullptr;
  VelFileHandle::Mode parsed;
  bool flush = true;
  if (!ParseMode(mode, parsed, flush)) return E_FAIL;
  auto handle = std::make_unique<VelFileHandle>();
  handle->mode = parsed;
  handle->flush = flush;
  handle->target = VelFilePath::NativeForm(path);
  if (handle->target.empty()) return E_FAIL;
  // Nothing below allocates once a descriptor is open, so no exception can
  // leave it behind.
  switch (parsed) {
    case VelFileHandle::Mode::Read:
      handle->fd = OpenRetrying(handle->target.c_str(), O_RDONLY, 0);
      break;
    case VelFileHandle::Mode::Append:
      handle->fd = OpenRetrying(handle->target.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
      break;
    case VelFileHandle::Mode::Replace: {
      // A target that exists must be a file: the rename at close would
      // otherwise fail after all the writing, or replace a link. The new
      // content keeps the permissions of the file it replaces.
      struct stat info {};
      const bool exists = ::lstat(handle->target.c_str(), &info) == 0;
      if (exists && !S_ISREG(info.st_mode)) return E_FAIL;
      handle->fd = CreateTempBeside(handle->target, handle->temp);
      if (handle->fd >= 0 && exists) ::fchmod(handle->fd, info.st_mode & 07777);
      break;
    }
  }
  if (handle->fd < 0) return E_FAIL;
  if (!IsRegularFile(handle->fd)) {
    CloseFd(handle->fd);
    if (!handle->temp.empty()) ::unlink(handle->temp.c_str());
    return E_FAIL;
  }
  *file = handle.release();
  return S_OK;
}

// Never throws: the handle is released on every path.
HRESULT CloseFile(VelFile file) noexcept {
  if (file == nullptr) return E_FAIL;
  const std::unique_ptr<VelFileHandle> handle(file);
  if (handle->mode != VelFileHandle::Mode::Replace) {
    const bool closed = CloseFd(handle->fd);
    return closed && !handle->writeFailed ? S_OK : E_FAIL;
  }
  // The rename alone keeps the replacement whole for every reader; the
  // flushes only make it survive a crash of the machine.
  bool stored = !handle->writeFailed && (!handle->flush || ::fsync(handle->fd) == 0);
  stored = CloseFd(handle->fd) && stored;
  if (stored) {
    stored = handle->flush ? ::rename(handle->temp.c_str(), handle->target.c_str()) == 0
                           : PutInPlaceUnflushed(handle->temp, handle->target);
  }
  if (!stored) {
    ::unlink(handle->temp.c_str());
    return E_FAIL;
  }
  if (handle->flush) SyncFolderOf(handle->target);
  return S_OK;
}
}  // namespace

// The calls below catch everything: a host file call reports failure through
// its result only (allocation failure included).

HRESULT VelFOpen(const VelUnicodeString& path, const char* mode, VelFile* file) {
  try {
    return OpenFile(path, mode, file);
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT VelFSize(VelFile file, std::uint64_t* size) {
  if (file == nullptr || size == nullptr) return E_FAIL;
  struct stat info {};
  if (::fstat(file->fd, &info) != 0) return E_FAIL;
  *size = static_cast<std::uint64_t>(info.st_size);
  return S_OK;
}

HRESULT VelFRead(VelFile file, void* buffer, std::size_t size, std::size_t* read) {
  if (read != nullptr) *read = 0;
  if (file == nullptr || file->mode != VelFileHandle::Mode::Read || (buffer == nullptr && size > 0)) {
    return E_FAIL;
  }
  std::size_t total = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (total < size) {
    const ssize_t n = ::read(file->fd, bytes + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return E_FAIL;
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  if (read != nullptr) *read = total;
  return S_OK;
}

HRESULT VelFWrite(VelFile file, const void* buffer, std::size_t size, std::size_t* written) {
  if (written != nullptr) *written = 0;
  if (file == nullptr || file->mode == VelFileHandle::Mode::Read || (buffer == nullptr && size > 0)) {
    return E_FAIL;
  }
  std::size_t count = 0;
  const bool complete = WriteAll(file->fd, static_cast<const char*>(buffer), size, count);
  if (written != nullptr) *written = count;
  if (!complete) {
    file->writeFailed = true;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT VelFClose(VelFile file) { return CloseFile(file); }

HRESULT VelFDiscard(VelFile file) {
  if (file == nullptr || file->mode != VelFileHandle::Mode::Replace) return CloseFile(file);
  // A failed write is what makes closing discard the new content.
  file->writeFailed = true;
  CloseFile(file);
  return S_OK;
}

HRESULT VelFCopy(const wchar_t* source, const wchar_t* target, int flags) {
  if (source == nullptr || target == nullptr || flags != 0) return E_FAIL;
  VelFile in = nullptr;
  VelFile out = nullptr;
  try {
    if (FAILED(OpenFile(VelUnicodeString(source), "rb", &in))) return E_FAIL;
    if (FAILED(OpenFile(VelUnicodeString(target), "wb", &out))) {
      CloseFile(in);
      return E_FAIL;
    }
    // The target is written through "wb", so it appears whole or not at all.
    std::vector<char> chunk(64 * 1024);
    HRESULT hr = S_OK;
    for (;;) {
      std::size_t got = 0;
      hr = VelFRead(in, chunk.data(), chunk.size(), &got);
      if (FAILED(hr) || got == 0) break;
      hr = VelFWrite(out, chunk.data(), got, nullptr);
      if (FAILED(hr)) break;
    }
    if (FAILED(hr)) out->writeFailed = true;  // discards the new file at close
    const HRESULT closedIn = CloseFile(in);
    const HRESULT closedOut = CloseFile(out);
    return FAILED(hr) || FAILED(closedIn) || FAILED(closedOut) ? E_FAIL : S_OK;
  } catch (...) {
    // Only the buffer can fail to allocate, before any copying.
    if (out != nullptr) {
      out->writeFailed = true;
      CloseFile(out);
    }
    if (in != nullptr) CloseFile(in);
    return E_FAIL;
  }
}

HRESULT _VelDeleteFile(const VelUnicodeString& path) {
  try {
    const std::string native = VelFilePath::NativeForm(path);
    if (native.empty()) return E_FAIL;
    return ::unlink(native.c_str()) == 0 ? S_OK : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

namespace {

// The names in folder (sorted) whose entries are of the kind that keep
// accepts.
HRESULT ListEntries(const VelUnicodeString& folder, bool (*keep)(mode_t), std::vector<VelUnicodeString>& names) {
  names.clear();
  try {
    const std::string native = VelFilePath::NativeForm(folder);
    if (native.empty()) return E_FAIL;
    std::vector<std::string> found;
    if (!VelReadFolderEntries(native, keep, [&found](const char* name) { found.emplace_back(name); })) return E_FAIL;
    std::sort(found.begin(), found.end());
    for (const std::string& name : found) {
      VelUnicodeString text;
      if (text.BuildFromUTF8(name.data(), name.size()) >= 0) names.push_back(text);
    }
    return S_OK;
  } catch (...) {
    names.clear();
    return E_FAIL;
  }
}

bool IsPlainFile(mode_t mode) { return S_ISREG(mode); }
bool IsFolder(mode_t mode) { return S_ISDIR(mode); }

}  // namespace

HRESULT VelListFiles(const VelUnicodeString& folder, std::vector<VelUnicodeString>& names) {
  return ListEntries(folder, IsPlainFile, names);
}

HRESULT VelListFolders(const VelUnicodeString& folder, std::vector<VelUnicodeString>& names) {
  return ListEntries(folder, IsFolder, names);
}

HRESULT VelRemoveEmptyFolder(const VelUnicodeString& folder) {
  try {
    const std::string native = VelFilePath::NativeForm(folder);
    if (native.empty()) return E_FAIL;
    return ::rmdir(native.c_str()) == 0 ? S_OK : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}
