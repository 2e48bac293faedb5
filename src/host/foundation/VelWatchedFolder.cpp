#include "VelWatchedFolder.h"

#include "VelFilePath.h"
#include "VelFolderEntries.h"

#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/inotify.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

#if defined(__linux__)

// What is watched: the entries made, written, deleted and renamed in the
// folder, and the folder itself going away. The system adds the notices of
// lost notices, of a watch that ended and of an unmount by itself.
constexpr std::uint32_t kWatched = IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Notices after which the watch says nothing more of the folder at the path.
constexpr std::uint32_t kWatchEnded = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

// File systems whose changes made by other machines reach this one without
// notices: a folder on one is listed by the caller instead.
bool IsNetworkFileSystem(long type) {
  static const long kTypes[] = {
      0x6969,                           // NFS
      0x517B,                           // SMB
      static_cast<long>(0xFF534D42u),   // CIFS
      static_cast<long>(0xFE534D42u),   // SMB2
      0x65735546,                       // FUSE
      0x01021997,                       // 9P
      0x00C36400,                       // Ceph
      0x5346414F, 0x6B414653,           // AFS
  };
  for (const long known : kTypes) {
    if (type == known) return true;
  }
  return false;
}

// Watching, listing and reading start over at most this many times in one
// Update; a folder whose notices overflow every time stays unwatched for
// that call.
constexpr int kRounds = 4;

#endif

}  // namespace

VelWatchedFolder::VelWatchedFolder() = default;

VelWatchedFolder::~VelWatchedFolder() { EndNotices(); }

HRESULT VelWatchedFolder::Update(const VelUnicodeString& folder) {
  try {
    const std::string native = VelFilePath::NativeForm(folder);
    if (native != folder_) {
      EndWatch();
      folder_ = native;
    }
    if (folder_.empty()) return E_FAIL;
    return UpdateWatched();
  } catch (...) {
    // Out of memory while listing or reading: what was read is lost, so the
    // next Update starts afresh.
    EndNotices();
    return E_FAIL;
  }
}

#if defined(__linux__)

HRESULT VelWatchedFolder::UpdateWatched() {
  for (int round = 0; round < kRounds; ++round) {
    if (notices_ < 0) {
      notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      if (notices_ < 0) return S_FALSE;
    }
    if (watch_ < 0) {
      const HRESULT started = StartWatch();
      if (started != S_OK) return started;
    }
    // Watched first, then listed: what changes during the listing comes as
    // a notice too, and applying it after the listing gives the folder as
    // it is.
    if (!listed_) {
      if (!List()) {
        EndWatch();
        return E_FAIL;
      }
      listed_ = true;
    }
    switch (ReadNotices()) {
      case Next::Current:
        return S_OK;
      case Next::Relist:
        listed_ = false;
        ClearNames();
        break;
      case Next::Rewatch:
        EndWatch();
        break;
      case Next::Restart:
        EndNotices();
        break;
    }
  }
  return S_FALSE;
}

HRESULT VelWatchedFolder::StartWatch() {
  ClearNames();
  listed_ = false;
  watch_ = ::inotify_add_watch(notices_, folder_.c_str(), kWatched);
  if (watch_ < 0) {
    // Out of watches (or kernel memory) is the system's limit; anything else
    // is the folder: missing, not a folder, or not readable.
    return errno == ENOSPC || errno == ENOMEM ? S_FALSE : E_FAIL;
  }
  struct statfs info {};
  if (::statfs(folder_.c_str(), &info) == 0 && IsNetworkFileSystem(static_cast<long>(info.f_type))) {
    EndWatch();
    return S_FALSE;
  }
  return S_OK;
}

void VelWatchedFolder::EndWatch() {
  // A watch that the system ended already (folder deleted) is refused here,
  // which changes nothing.
  if (watch_ >= 0 && notices_ >= 0) ::inotify_rm_watch(notices_, watch_);
  watch_ = -1;
  listed_ = false;
  ClearNames();
}

void VelWatchedFolder::EndNotices() {
  if (notices_ >= 0) ::close(notices_);
  notices_ = -1;
  watch_ = -1;
  listed_ = false;
  ClearNames();
}

VelWatchedFolder::Next VelWatchedFolder::ReadNotices() {
  alignas(struct inotify_event) char buffer[16 * 1024];
  Next next = Next::Current;
  // The names the notices speak of, each looked at once when all are read:
  // what a name is then is what the folder holds. A picture's temporary
  // file is made and renamed away in one burst, and a replace that swaps
  // two names says of the kept one that it was renamed away; neither has
  // to be followed notice by notice.
  std::unordered_set<std::string> touched;
  for (;;) {
    const ssize_t got = ::read(notices_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got <= 0) return Next::Restart;
    for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      inotify_event event;
      std::memcpy(&event, buffer + offset, sizeof event);
      const char* const text = buffer + offset + sizeof event;
      offset += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & IN_Q_OVERFLOW) {
        if (next < Next::Relist) next = Next::Relist;
        continue;
      }
      // Notices of a watch ended earlier are still in the queue.
      if (event.wd != watch_) continue;
      if (event.mask & kWatchEnded) {
        if (next < Next::Rewatch) next = Next::Rewatch;
        continue;
      }
      if (event.len != 0) touched.emplace(text, ::strnlen(text, event.len));
    }
  }
  if (next != Next::Current) return next;
  for (const std::string& name : touched) {
    if (IsPlainFile(name)) {
      names_.insert(name);
    } else {
      if (names_.erase(name) != 0) ++removals_;
    }
  }
  return Next::Current;
}

#else

// No change notices on this system: the caller lists the folder.
HRESULT VelWatchedFolder::UpdateWatched() {
  ClearNames();
  return S_FALSE;
}

void VelWatchedFolder::EndWatch() { ClearNames(); }

void VelWatchedFolder::EndNotices() { ClearNames(); }

#endif

bool VelWatchedFolder::List() {
  ClearNames();
  return VelReadFolderEntries(
      folder_, [](mode_t mode) { return S_ISREG(mode); }, [this](const char* name) { names_.emplace(name); });
}

void VelWatchedFolder::ClearNames() {
  names_.clear();
  ++removals_;
}

bool VelWatchedFolder::IsPlainFile(const std::string& name) const {
  struct stat info {};
  return ::stat((folder_ + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
