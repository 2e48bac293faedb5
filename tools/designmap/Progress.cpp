/*
 * Draws a status line on standard error from a thread that lives as long as the object. The
 * constructor starts Run if Out() shows progress, Step passes it counts through atomics, and the
 * destructor stops and joins it. mutex_ guards stop_, and wake_ cuts the waits short.
 */
#include "Progress.h"

#include "Terminal.h"

#include <chrono>
#include <cstdio>

namespace {

// Work that ends within this time shows nothing.
constexpr std::chrono::milliseconds kDelay(400);
constexpr std::chrono::milliseconds kTick(100);
const char* const kSpinner[] = {"|", "/", "-", "\\"};

}  // namespace

Progress::Progress(std::string what) : what_(std::move(what)) {
  if (Out().ShowsProgress()) thread_ = std::thread([this] { Run(); });
}

Progress::~Progress() {
  if (!thread_.joinable()) return;
  {
    // Setting stop_ under the lock keeps the wake-up from falling between the thread's test of
    // stop_ and its sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Progress::Step(std::size_t done, std::size_t total) {
  done_ = done;
  total_ = total;
}

void Progress::Run() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(mutex_);
  // True means the work ended within the delay: nothing was drawn, so nothing needs wiping.
  if (wake_.wait_for(lock, kDelay, [this] { return stop_; })) return;
  for (unsigned tick = 0;; ++tick) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char counted[48] = "";
    if (total_ > 0) std::snprintf(counted, sizeof counted, " %zu/%zu", done_.load(), total_.load());
    std::fprintf(stderr, "\r\033[K%s %s%s (%.1f s)", kSpinner[tick % 4], what_.c_str(), counted, seconds);
    std::fflush(stderr);
    shown_ = true;
    if (wake_.wait_for(lock, kTick, [this] { return stop_; })) break;
  }
  if (shown_) {
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
  }
}
