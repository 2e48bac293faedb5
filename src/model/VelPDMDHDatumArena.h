// VelPDMDHDatumArena: the block in which Parse keeps a text and the datums
// and child arrays it makes from it (internal to the model).
//
// The arena owns the text whole; the datums made from it hold byte ranges of
// it. Memory is handed out in chunks of growing size (a third of what it has
// so far, between 16 KB and 1 MB), so a tree of any size costs a handful of
// allocations and wastes at most a quarter of its memory. Nothing is freed
// before the arena goes, and the arena frees memory only: the datums in it
// must have been destroyed first.
#pragma once

#include "VelPDMDHString.h"

#include <cstddef>

class VelPDMDHDatumArena {
 public:
  // Takes the bytes of text, which becomes empty.
  explicit VelPDMDHDatumArena(VelPDMDHString& text);
  ~VelPDMDHDatumArena();
  VelPDMDHDatumArena(const VelPDMDHDatumArena&) = delete;
  VelPDMDHDatumArena& operator=(const VelPDMDHDatumArena&) = delete;

  const char* Text() const { return text_.ToCharString(); }
  unsigned int TextSize() const { return text_.Size(); }

  // bytes of memory aligned for a datum, a pointer or an integer.
  void* Allocate(std::size_t bytes) {
    bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (bytes > static_cast<std::size_t>(end_ - next_)) Grow(bytes);
    void* memory = next_;
    next_ += bytes;
    return memory;
  }

  // Another arena that goes with this one (a datum parsed twice).
  VelPDMDHDatumArena* next = nullptr;

 private:
  static constexpr std::size_t kAlign = alignof(void*);
  struct Chunk;

  void Grow(std::size_t bytes);

  VelPDMDHString text_;
  Chunk* chunks_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t total_ = 0;
};
