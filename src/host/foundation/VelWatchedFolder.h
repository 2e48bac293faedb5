// VelWatchedFolder: the names of the files in one folder, kept up to date
// from the system's change notices, so that a caller who asks for many names
// again and again (a picture folder of thousands of files, at every command)
// pays for one listing and then only for what changed.
//
// The first Update of a folder starts watching it and then lists it (in that
// order, so that nothing made while it is listed is missed); every later
// Update of the same folder reads only the notices that came since, without
// waiting. A file made (also by a rename into the folder, or a write that
// ends) adds its name; one deleted or renamed away removes it. When the
// notices cannot be trusted (the system dropped some, the folder itself was
// deleted, moved or unmounted, or reading them failed) the folder is
// watched and listed afresh. Another folder path ends the watch of the old
// one.
//
// Where the folder cannot be watched (the system has no such notices, it has
// run out of them, or the folder lies on a network file system whose
// changes by other machines it would not report), Update says so and keeps
// no names: the caller then looks on disk or lists the folder itself.
//
// Names are the file names as the system gives them (UTF-8 bytes), without
// the folder. Only plain files count, as VelListFiles counts them: folders
// and other entries are left out, links are followed.
//
// A name is as current as the last Update: a file made or deleted since is
// seen at the next one. So a caller that must not miss a file made a moment
// ago by another process looks on disk for a name the set lacks.
//
// The names are kept in one flat table (see Names below): a look-up hashes
// the name and compares it with the few entries of its probe run, without
// making a string, so that a pass may ask for thousands of names cheaply.
//
// An object is used by one thread at a time. It owns the system's watch
// handle and releases it when destroyed (the handle is not inherited by
// programs the process starts).
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelUnicodeString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DESIGNMAP_HOST_API VelWatchedFolder {
 public:
  // Watches nothing and knows no names.
  VelWatchedFolder();
  ~VelWatchedFolder();
  VelWatchedFolder(const VelWatchedFolder&) = delete;
  VelWatchedFolder& operator=(const VelWatchedFolder&) = delete;

  // Brings the names up to date with folder (a host path, see VelFilePath).
  // S_OK: they are, and notices keep them so; S_FALSE: the folder cannot be
  // watched here, no names are kept; E_FAIL: the folder is missing or cannot
  // be read (no names). Never throws.
  HRESULT Update(const VelUnicodeString& folder);

  // Whether the folder held a plain file of this name at the last Update
  // that gave S_OK; false after any other result. Allocates nothing.
  bool Contains(std::string_view name) const;
  // The number of such names.
  std::size_t Count() const { return names_.Count(); }
  // A count that rises whenever a name may have left the names (a file
  // gone, a fresh listing, another folder, a watch ended). While it stands
  // still, every name that Contains found since it last rose is still
  // there, so a caller may keep that answer instead of asking again.
  unsigned long long RemovalCount() const { return removals_; }

 private:
  // A set of names in one open-addressing table with linear probing. A
  // slot holds the name's hash and where the name lies in one buffer of all
  // names (its length, then its bytes), so that a probe compares hashes in
  // a small flat array and reads a name only when its hash matches: a
  // look-up reads the slots' memory and, mostly, one name. A removed name
  // leaves a mark in its slot (the run of probes goes on past it) and its
  // bytes in the buffer; both are dropped when the table is next rebuilt,
  // which happens when names and marks would fill three quarters of it, or
  // when the bytes of removed names outweigh those of the names held.
  class Names {
   public:
    bool Contains(std::string_view name) const;
    std::size_t Count() const { return count_; }
    // Adds name; false when it is there already.
    bool Insert(std::string_view name);
    // Removes name; false when it was not there.
    bool Erase(std::string_view name);
    void Clear();

   private:
    struct Slot {
      std::uint32_t hash;  // the name's hash (HashOf)
      std::uint32_t at;    // offset of the name in bytes_, or kFree / kRemoved
    };
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    static constexpr std::uint32_t kRemoved = 0xFFFFFFFEu;
    // The slot that holds name, or null.
    const Slot* Find(std::string_view name, std::uint32_t hash) const;
    bool Holds(const Slot& slot, std::string_view name, std::uint32_t hash) const;
    // The length of the name at offset at of bytes_.
    std::size_t SizeAt(std::uint32_t at) const;
    // Makes the table of capacity slots (a power of two) anew from the
    // names held, dropping removal marks and the bytes of removed names.
    void Rebuild(std::size_t capacity);

    std::vector<Slot> slots_;    // empty, or a power of two of them
    std::string bytes_;          // every name: its length, then its bytes
    std::size_t count_ = 0;      // names held
    std::size_t used_ = 0;       // slots not free: names and removal marks
    std::size_t heldBytes_ = 0;  // the bytes of the names held, lengths included
  };

  // What the notices read since the last Update ask for.
  enum class Next { Current, Relist, Rewatch, Restart };

  HRESULT UpdateWatched();
  HRESULT StartWatch();
  void EndWatch();
  void EndNotices();
  bool List();
  Next ReadNotices();
  // Whether name names a plain file in the folder now (links followed).
  bool IsPlainFile(const std::string& name) const;
  void ClearNames();

  std::string folder_;  // native form of the folder watched (or to watch)
  int notices_ = -1;    // the notice handle, or -1
  int watch_ = -1;      // the watch of folder_ on it, or -1
  bool listed_ = false; // names_ hold a listing made since watch_ began
  Names names_;
  unsigned long long removals_ = 1;
};
