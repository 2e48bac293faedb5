/*
 * Answers the time from a stored pair while one is set, otherwise from the system clock and the
 * local zone. One mutex guards the pair, so a reader never gets seconds from one setting with
 * hours from another.
 */
#include "VelClock.h"
#include "VelClockControl.h"

#include <cstdint>
#include <ctime>
#include <mutex>

namespace {

struct SetClock {
  bool set = false;
  int seconds = 0;
  int hours = 0;
};

std::mutex& ClockMutex() {
  static std::mutex mutex;
  return mutex;
}

SetClock& TheSetClock() {
  static SetClock clock;
  return clock;
}

// Two's complement wrap to 32 bits, so that the formula stays exact in 32-bit
// arithmetic even past 2038.
int Wrap32(std::int64_t value) {
  // For example 2147483648, one past the largest int, becomes -2147483648.
  return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace

void VelGetCurrentTime(int& seconds, int& hours) {
  {
    std::lock_guard<std::mutex> lock(ClockMutex());
    const SetClock& clock = TheSetClock();
    if (clock.set) {
      seconds = clock.seconds;
      hours = clock.hours;
      return;
    }
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Stays 0, which means UTC, when localtime_r fails.
  long offset = 0;
  if (localtime_r(&now, &local) != nullptr) offset = local.tm_gmtoff;
  // Division truncates toward zero: whole hours of the offset.
  const long wholeHours = offset / 3600;
  hours = static_cast<int>(wholeHours);
  // At UTC+5:30 the offset 19800 gives 5 hours, so 18000 seconds are added, not 19800.
  seconds = Wrap32(static_cast<std::int64_t>(now) + 3600 * static_cast<std::int64_t>(wholeHours));
}

void VelSetClock(int seconds, int hours) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  TheSetClock() = SetClock{true, seconds, hours};
}

void VelResetClock() {
  std::lock_guard<std::mutex> lock(ClockMutex());
  TheSetClock() = SetClock{};
}
