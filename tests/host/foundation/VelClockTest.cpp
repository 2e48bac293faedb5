#include "ScopedEnv.h"
#include "VelClock.h"
#include "VelClockControl.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Puts the system clock back after each test, and makes the C library read
// the time zone again once a test has set TZ back.
class VelClockTest : public ::testing::Test {
 protected:
  void TearDown() override {
    VelResetClock();
    tzset();
  }
};

}  // namespace

TEST_F(VelClockTest, SecondsLessTheOffsetAreTheUTCTime) {
  // Guards against a reversed sign: east of UTC is a positive offset.
  struct Case {
    const char* zone;
    int hours;
  };
  const Case cases[] = {{"UTC0", 0}, {"XST-5", 5}, {"YST+8", -8}, {"IST-5:30", 5}, {"NST+3:30", -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    const ScopedEnv zone("TZ", c.zone);
    tzset();
    int seconds = 0;
    int hours = 99;
    const long long before = static_cast<long long>(std::time(nullptr));
    VelGetCurrentTime(seconds, hours);
    const long long after = static_cast<long long>(std::time(nullptr));
    EXPECT_EQ(hours, c.hours);
    const long long utc = static_cast<long long>(seconds) - 3600LL * hours;
    EXPECT_GE(utc, before);
    EXPECT_LE(utc, after);
  }
}

TEST_F(VelClockTest, ASetClockAnswersItsValuesUntilReset) {
  VelSetClock(1700003600, 1);
  int seconds = 0;
  int hours = 0;
  VelGetCurrentTime(seconds, hours);
  EXPECT_EQ(seconds, 1700003600);
  EXPECT_EQ(hours, 1);
  VelGetCurrentTime(seconds, hours);
  EXPECT_EQ(seconds, 1700003600);  // a set clock stands still
  VelResetClock();
  VelGetCurrentTime(seconds, hours);
  EXPECT_GE(static_cast<long long>(seconds) - 3600LL * hours, static_cast<long long>(std::time(nullptr)) - 2);
}
