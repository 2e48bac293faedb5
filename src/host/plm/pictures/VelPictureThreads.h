// VelPictureThreads: the threads that make a picture (internal to the
// pictures family, not installed). A large part is placed and drawn by
// several threads, each on a share of the work that no other touches, so
// that the picture is the same whatever their number.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <new>
#include <thread>
#include <vector>

// The threads a picture may use: DESIGNMAP_PICTURE_THREADS when it is a
// whole number from 1 to kMostPictureThreads, else one per processor up to
// kDefaultPictureThreads.
constexpr int kDefaultPictureThreads = 8;
constexpr int kMostPictureThreads = 64;
int VelPictureThreads();

// The threads worth using for count items of work of which a thread should
// have at least least: at most threads, at least 1.
inline int VelThreadsFor(int threads, std::size_t count, std::size_t least) {
  return static_cast<int>(std::max<std::size_t>(
      1, std::min<std::size_t>(static_cast<std::size_t>(std::max(1, threads)), count / least)));
}

// Item range share of count items split in shares parts: [first, last).
inline std::size_t VelShareStart(std::size_t count, int share, int shares) {
  return count * static_cast<std::size_t>(share) / static_cast<std::size_t>(shares);
}

// Runs work(0) .. work(count - 1), each on a thread of its own, work(0) on
// the caller's; the works the system gives no thread for are done by the
// caller. Returns once all are done: false when one ran out of memory
// (std::bad_alloc), true otherwise.
template <typename Work>
bool VelOnThreads(int count, const Work& work) {
  std::atomic<bool> failed{false};
  const auto guarded = [&work, &failed](int i) {
    try {
      work(i);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
  };
  std::vector<std::thread> threads;
  int started = 1;
  try {
    threads.reserve(static_cast<std::size_t>(std::max(0, count - 1)));
    for (; started < count; ++started) threads.emplace_back(guarded, started);
  } catch (const std::exception&) {
    // No thread (std::system_error) or no memory for one: the caller does
    // the rest.
  }
  for (int i = started; i < count; ++i) guarded(i);
  guarded(0);
  for (std::thread& thread : threads) thread.join();
  return !failed;
}
