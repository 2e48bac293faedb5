/*
 * Keeps memory chunks in a linked list, newest first: Grow links in a new one when Allocate runs
 * out of room, and the destructor frees them all.
 */
#include "VelPDMDHDatumArena.h"

#include <algorithm>
#include <new>

struct VelPDMDHDatumArena::Chunk {
  Chunk* previous;
};

VelPDMDHDatumArena::VelPDMDHDatumArena(VelPDMDHString& text) { text_.Swap(text); }

VelPDMDHDatumArena::~VelPDMDHDatumArena() {
  while (chunks_) {
    // The link lies inside the chunk, so it is read before the chunk is freed.
    Chunk* previous = chunks_->previous;
    ::operator delete(chunks_);
    chunks_ = previous;
  }
}

void VelPDMDHDatumArena::Grow(std::size_t bytes) {
  constexpr std::size_t kMin = 16 * 1024;
  constexpr std::size_t kMax = 1024 * 1024;
  constexpr std::size_t kHeader = (sizeof(Chunk) + kAlign - 1) & ~(kAlign - 1);
  // An oversized request gets a chunk that just fits: with 8-byte pointers, a first request of
  // 100000 bytes makes 100008, and the next chunk has at least 33336.
  const std::size_t size = std::max(bytes + kHeader, std::min(std::max(total_ / 3, kMin), kMax));
  char* memory = static_cast<char*>(::operator new(size));
  Chunk* chunk = new (memory) Chunk{chunks_};
  chunks_ = chunk;
  // The unused tail of the previous chunk is given up here.
  next_ = memory + kHeader;
  end_ = memory + size;
  total_ += size;
}
