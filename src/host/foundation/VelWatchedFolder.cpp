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
#include <stdexcept>
#include <unordered_set>

namespace {

std::uint64_t Word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Folds the high half of a product back into its low half.
std::uint64_t Spread(std::uint64_t value) { return value ^ (value >> 32); }

// The hash of a name: sixteen bytes at a time in two independent lanes
// (each word multiplied into its lane), the last bytes as two words that
// may overlap, then a final mix so that every byte reaches the 32 bits a
// slot keeps.
std::uint32_t HashOf(std::string_view name) {
  constexpr std::uint64_t kOne = 0x9E3779B97F4A7C15ull;
  constexpr std::uint64_t kTwo = 0xC2B2AE3D27D4EB4Full;
  const char* bytes = name.data();
  std::size_t left = name.size();
  std::uint64_t one = 0x243F6A8885A308D3ull ^ left;
  std::uint64_t two = 0x13198A2E03707344ull;
  while (left > 16) {
    one = Spread((one ^ Word(bytes)) * kOne);
    two = Spread((two ^ Word(bytes + 8)) * kTwo);
    bytes += 16;
    left -= 16;
  }
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  if (left >= 8) {
    first = Word(bytes);
    last = Word(bytes + left - 8);
  } else {
    std::memcpy(&first, bytes, left);
  }
  one = Spread((one ^ first) * kOne);
  two = Spread((two ^ last) * kTwo);
  std::uint64_t state = one ^ (two * kOne);
  state ^= state >> 33;
  state *= 0xFF51AFD7ED558CCDull;
  state ^= state >> 33;
  return static_cast<std::uint32_t>(Spread(state));
}

// The table's smallest size, in slots.
constexpr std::size_t kLeastSlots = 16;

// Each name's bytes follow its length, as these bytes.
constexpr std::size_t kSizeBytes = sizeof(std::uint32_t);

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
      names_.Insert(name);
    } else {
      if (names_.Erase(name)) ++removals_;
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
      folder_, [](mode_t mode) { return S_ISREG(mode); }, [this](const char* name) { names_.Insert(name); });
}

void VelWatchedFolder::ClearNames() {
  names_.Clear();
  ++removals_;
}

std::size_t VelWatchedFolder::Names::SizeAt(std::uint32_t at) const {
  std::uint32_t size;
  std::memcpy(&size, bytes_.data() + at, sizeof size);
  return size;
}

bool VelWatchedFolder::Names::Holds(const Slot& slot, std::string_view name, std::uint32_t hash) const {
  return slot.hash == hash && slot.at < kRemoved && SizeAt(slot.at) == name.size() &&
         std::memcmp(bytes_.data() + slot.at + kSizeBytes, name.data(), name.size()) == 0;
}

const VelWatchedFolder::Names::Slot* VelWatchedFolder::Names::Find(std::string_view name, std::uint32_t hash) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  // Some slots are always free: one ends every run.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.at == kFree) return nullptr;
    if (Holds(slot, name, hash)) return &slot;
  }
}

bool VelWatchedFolder::Names::Contains(std::string_view name) const { return Find(name, HashOf(name)) != nullptr; }

bool VelWatchedFolder::Contains(std::string_view name) const { return names_.Contains(name); }

bool VelWatchedFolder::Names::Insert(std::string_view name) {
  const std::uint32_t hash = HashOf(name);
  if (Find(name, hash)) return false;
  // Rebuilt when names and marks would fill more than three quarters of
  // the slots, or when the bytes of removed names outweigh those held (a
  // name removed and added again and again reuses its slot, not its bytes).
  if (4 * (used_ + 1) > 3 * slots_.size() || bytes_.size() > 2 * heldBytes_ + kLeastSlots * 64) {
    // At most half full after, so that the next rebuild is at least a
    // quarter of the table's changes away.
    std::size_t slots = kLeastSlots;
    while (slots < 2 * (count_ + 1)) slots *= 2;
    Rebuild(slots);
  }
  // The offsets are 32-bit: beyond them the caller starts over (Update
  // takes the failure as one of memory).
  if (bytes_.size() + kSizeBytes + name.size() >= kRemoved) throw std::length_error("too many names");
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  // The first mark of the run is taken over: the name is not further on.
  while (slots_[i].at != kFree && slots_[i].at != kRemoved) i = (i + 1) & mask;
  if (slots_[i].at == kFree) ++used_;
  slots_[i] = Slot{hash, static_cast<std::uint32_t>(bytes_.size())};
  const auto size = static_cast<std::uint32_t>(name.size());
  bytes_.append(reinterpret_cast<const char*>(&size), kSizeBytes);
  bytes_.append(name.data(), name.size());
  ++count_;
  heldBytes_ += kSizeBytes + name.size();
  return true;
}

bool VelWatchedFolder::Names::Erase(std::string_view name) {
  const Slot* found = Find(name, HashOf(name));
  if (!found) return false;
  slots_[static_cast<std::size_t>(found - slots_.data())].at = kRemoved;
  --count_;
  heldBytes_ -= kSizeBytes + name.size();
  return true;
}

void VelWatchedFolder::Names::Clear() {
  slots_.clear();
  bytes_.clear();
  count_ = 0;
  used_ = 0;
  heldBytes_ = 0;
}

void VelWatchedFolder::Names::Rebuild(std::size_t capacity) {
  std::vector<Slot> slots(capacity, Slot{0, kFree});
  std::string bytes;
  bytes.reserve(heldBytes_);
  const std::size_t mask = capacity - 1;
  for (const Slot& slot : slots_) {
    if (slot.at >= kRemoved) continue;
    std::size_t i = slot.hash & mask;
    while (slots[i].at != kFree) i = (i + 1) & mask;
    slots[i] = Slot{slot.hash, static_cast<std::uint32_t>(bytes.size())};
    bytes.append(bytes_, slot.at, kSizeBytes + SizeAt(slot.at));
  }
  slots_.swap(slots);
  bytes_.swap(bytes);
  used_ = count_;
}

bool VelWatchedFolder::IsPlainFile(const std::string& name) const {
  struct stat info {};
  return ::stat((folder_ + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
