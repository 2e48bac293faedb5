// Progress on the terminal for work that takes more than a moment: a line
// on standard error with a spinner, the elapsed time and, when counted, how
// far the work is. It appears only when standard error is a terminal and
// the work has run longer than a short delay, and is wiped when the work
// ends, so that quick commands and scripts never see it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

class Progress {
 public:
  explicit Progress(std::string what);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // The work has done done of total steps.
  void Step(std::size_t done, std::size_t total);

 private:
  void Run();

  std::string what_;
  std::atomic<std::size_t> done_{0};
  std::atomic<std::size_t> total_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool shown_ = false;
  std::thread thread_;
};
