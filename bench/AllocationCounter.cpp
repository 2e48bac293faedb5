/*
 * Replaces the global new and delete operators with versions over malloc and free that keep two
 * atomic counters, the bytes held now and their highest value. A block counts at its
 * malloc_usable_size both when taken and when freed, so no size has to be stored.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> current{0};
std::atomic<std::size_t> peak{0};

void* Allocate(std::size_t size) {
  // malloc(0) may return null, which the next line would take for failure.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  const std::size_t now = current.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  std::size_t high = peak.load();
  // A failed exchange reloads high, so the loop also ends when another thread has stored a peak as
  // high.
  while (now > high && !peak.compare_exchange_weak(high, now)) {
  }
  return p;
}

void Release(void* p) {
  if (!p) return;
  current.fetch_sub(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace allocation {

std::size_t Current() { return current.load(); }
void ResetPeak() { peak.store(current.load()); }
std::size_t Peak() { return peak.load(); }

}  // namespace allocation
