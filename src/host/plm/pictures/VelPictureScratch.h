// VelPictureScratch: the working arrays of a picture (internal to the
// pictures family, not installed), kept by each thread from one picture to
// the next.
//
// A picture of 1200 by 960 pixels needs a depth buffer of 4.6 MB, and the
// placed vertices of a large part take several more. Memory fresh from the
// system costs a page fault per 4 KB on first touch, which for such arrays
// costs as much as drawing a part of a million triangles; the allocator
// hands large blocks back to the system when they are freed, so without
// keeping them every picture pays again. A scratch array takes the thread's
// spare array of its kind (or an empty one) and gives it back when it goes,
// unless it has grown past kKeptBytes: a picture of the largest size does
// not pin its memory. Two scratch arrays of one kind alive at once on a
// thread each work; the second simply starts empty.
//
// The content of an array taken is unspecified: the user sizes and fills
// it (std::vector::assign, resize, clear) before reading it.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

template <typename T, typename Kind>
class VelPictureScratch {
 public:
  static constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

  VelPictureScratch() : held_(std::move(Spare())) { Spare().clear(); }
  ~VelPictureScratch() {
    if (held_.capacity() * sizeof(T) <= kKeptBytes && held_.capacity() > Spare().capacity()) {
      Spare() = std::move(held_);
    }
  }
  VelPictureScratch(const VelPictureScratch&) = delete;
  VelPictureScratch& operator=(const VelPictureScratch&) = delete;

  std::vector<T>& operator*() { return held_; }
  std::vector<T>* operator->() { return &held_; }

 private:
  static std::vector<T>& Spare() {
    thread_local std::vector<T> spare;
    return spare;
  }

  std::vector<T> held_;
};
