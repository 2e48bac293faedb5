/*
 * Checks which saved state OpenIteration opens when it is given a time instead of a stamp, as a
 * UTC date-time or as seconds since 1970. TwoSaves saves a shape twice and reads both save times
 * back in microseconds; UtcText and SecondsText turn these times, often shifted a little, into the
 * texts to open. ExpectOpens runs its rows on one services object, so the opened state carries
 * over from row to row. The last test keeps the time later than both saves and varies only the
 * form of the text.
 */
#include "PLMSessionFixture.h"
#include "ShapeTestSupport.h"

#include "VelPLMIterationServices.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace shapes;

namespace {

// Whole microseconds keep the arithmetic exact, so a test can step to one microsecond before a
// save.
constexpr std::int64_t kMicros = 1000000;

// Microseconds since 1970 of a database date "YYYY-MM-DDTHH:MM:SS.uuuuuuZ".
std::int64_t MicrosOf(const std::string& date) {
  std::tm utc{};
  long fraction = 0;
  // The fraction is read as a plain number, which equals microseconds only because the database
  // date writes six digits: ".000250" gives 250.
  EXPECT_EQ(std::sscanf(date.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%6ldZ", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                        &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &fraction),
            7)
      << date;
  // std::tm counts years from 1900 and months from 0, so 2024-05 becomes 124 and 4.
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  // timegm reads the fields as UTC, where mktime would shift the result by the local time zone.
  return static_cast<std::int64_t>(timegm(&utc)) * kMicros + fraction;
}

// The UTC text of micros: with six digits of fraction, or to the second.
std::string UtcText(std::int64_t micros, bool fraction) {
  // The quotient gives the seconds and the remainder the fraction: 1500000 becomes second 1 with
  // 500000 left, written as 1970-01-01T00:00:01.500000Z.
  const std::time_t seconds = static_cast<std::time_t>(micros / kMicros);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  if (fraction) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long>(micros % kMicros));
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  }
  return text;
}

// Drops the fraction, so the text names the second in which the time lies.
std::string SecondsText(std::int64_t micros) { return std::to_string(micros / kMicros); }

// A shape saved twice: iteration `first` (the box) and the current state
// `second` (the cylinder), with the microsecond each was saved at.
struct TwoSaves {
  std::string shape, first, second;
  std::int64_t firstSaved = 0, secondSaved = 0;

  TwoSaves() {
    shape = MakeShape(MakeProduct("p"), "s", VelTriangleMesh::Box(1, 2, 3));
    // Has to be read before the second save, which gives the shape a new stamp.
    first = StoredStamp(Store(), shape);
    EXPECT_EQ(Store().SaveRepresentation(shape, VelToPLMMesh(VelTriangleMesh::Cylinder(1, 2, 12)), second), S_OK);
    std::vector<VelPLMIteration> iterations;
    EXPECT_EQ(Store().ListIterations(shape, iterations), S_OK);
    // Only the state replaced by the second save is listed as an iteration. The current one is
    // not, so its date comes from the object info below.
    EXPECT_EQ(iterations.size(), 1u);
    // A constructor cannot use the ASSERT macros, which return from the function, so the empty
    // case is guarded by hand.
    if (!iterations.empty()) firstSaved = MicrosOf(iterations[0].modified);
    VelPLMObjectInfo info;
    EXPECT_EQ(Store().GetObjectInfo(shape, info), S_OK);
    secondSaved = MicrosOf(info.modified);
  }
};

VelIAdpPLMIdentificator_var Identificator(const std::string& id) {
  // The handle takes over the reference of the new object, so callers have nothing to release.
  return VelIAdpPLMIdentificator_var::Adopt(new VelPLMIdentificator(id));
}

struct TimeCase {
  std::string what, text;
  HRESULT hr;
  // For a row that fails this is the stamp opened earlier, since a refused text must leave it in
  // place.
  std::string opened;  // stamp expected in GetOpenedIteration after the call
};

void ExpectOpens(VelPLMIterationServices& iterations, const std::string& shape, const std::vector<TimeCase>& cases) {
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.what + ": " + c.text);
    // Read anew in each row, so a change of the stored state is pinned to the text that caused it.
    const std::string current = StoredStamp(Store(), shape);
    EXPECT_EQ(iterations.OpenIteration(c.text.c_str()), c.hr);
    EXPECT_EQ(iterations.GetOpenedIteration(), c.opened);
    EXPECT_EQ(StoredStamp(Store(), shape), current);  // opening changes nothing
  }
}

}  // namespace

// A text without a fraction covers its whole second. If the second save fell at 10:00:00.250000,
// 10:00:00Z must still open it, while 10:00:00.249999Z must open the first state. To miss the
// first save, the rows without a fraction therefore go back a full second, not a microsecond.
TEST_F(PLMSessionTest, DateTimeOpensTheLatestStateSavedAtOrBeforeIt) {
  TwoSaves s;
  // With equal dates, one microsecond before the second save would also lie before the first, and
  // the row expecting the first state could not hold.
  ASSERT_LT(s.firstSaved, s.secondSaved);
  VelPLMIterationServices iterations;
  ASSERT_EQ(iterations.SetRepresentation(Identificator(s.shape)), S_OK);
  // Each case starts from the state the one before it left.
  ExpectOpens(iterations, s.shape,
              {{"exactly the first save", UtcText(s.firstSaved, true), S_OK, s.first},
               {"just before the first save", UtcText(s.firstSaved - 1, true), E_INVALIDARG, s.first},
               {"exactly the second save", UtcText(s.secondSaved, true), S_OK, s.second},
               {"just before the second save", UtcText(s.secondSaved - 1, true), S_OK, s.first},
               {"the second of the second save", UtcText(s.secondSaved, false), S_OK, s.second},
               {"the second before the first save", UtcText(s.firstSaved - kMicros, false), E_INVALIDARG, s.second},
               {"seconds of the second save", SecondsText(s.secondSaved), S_OK, s.second},
               {"seconds before the first save", SecondsText(s.firstSaved - kMicros), E_INVALIDARG, s.second},
               {"one fraction digit, long before", "2001-09-09T01:46:40.5Z", E_INVALIDARG, s.second},
               {"far later, one fraction digit", "2999-01-01T00:00:00.5Z", S_OK, s.second},
               {"the stamp of the first state still", s.first, S_OK, s.first},
               {"far later, in seconds", "32503680000", S_OK, s.second}});
}

TEST_F(PLMSessionTest, DateTimeGoesByTheSaveOfEachStateNotByWhichIsCurrent) {
  // Guards against taking the current state for the latest one: a restored
  // state is current again but keeps the date of its own save.
  TwoSaves s;
  VelPLMIterationServices iterations;
  ASSERT_EQ(iterations.SetRepresentation(Identificator(s.shape)), S_OK);
  // The first state is now the current one and the second an iteration. For a time after both
  // saves the second state is still expected, which an implementation that tries the current state
  // first would miss.
  ASSERT_EQ(iterations.RestoreIteration(s.first.c_str()), S_OK);
  ASSERT_EQ(StoredStamp(Store(), s.shape), s.first);
  ExpectOpens(iterations, s.shape,
              {{"after both saves", "2999-01-01T00:00:00Z", S_OK, s.second},
               {"between the saves", UtcText(s.secondSaved - 1, true), S_OK, s.first},
               {"exactly the second save", UtcText(s.secondSaved, true), S_OK, s.second}});
}

TEST_F(PLMSessionTest, DateTimeTextsMustBeRealTimes) {
  TwoSaves s;
  VelPLMIterationServices iterations;
  // Without a representation a time names no state.
  EXPECT_EQ(iterations.OpenIteration("2999-01-01T00:00:00Z"), E_INVALIDARG);
  // The refused text leaves no state opened, as before the call.
  EXPECT_EQ(iterations.GetOpenedIteration(), "");
  ASSERT_EQ(iterations.SetRepresentation(Identificator(s.shape)), S_OK);
  // All later than every save: a text that reads as a time opens the
  // current state, any other leaves the opened one as it was.
  struct Case {
    const char* text;
    HRESULT hr;
  };
  // The February rows follow the Gregorian rule: 2996 is divisible by 4 and 2400 by 400, so both
  // have a 29th, while 2100 and 2999 do not. Six fraction digits pass and seven do not, and a
  // point needs at least one digit after it. Among plain numbers, a sign, an exponent, a trailing
  // blank and thirteen digits are refused.
  const Case cases[] = {{"2996-02-29T00:00:00Z", S_OK},           {"2400-02-29T12:00:00Z", S_OK},
                        {"2999-12-31T23:59:59Z", S_OK},           {"2999-12-31T23:59:59.999999Z", S_OK},
                        {"2999-02-29T00:00:00Z", E_INVALIDARG},   {"2100-02-29T00:00:00Z", E_INVALIDARG},
                        {"2999-04-31T00:00:00Z", E_INVALIDARG},   {"2999-13-01T00:00:00Z", E_INVALIDARG},
                        {"2999-00-01T00:00:00Z", E_INVALIDARG},   {"2999-12-31T24:00:00Z", E_INVALIDARG},
                        {"2999-12-31T23:60:00Z", E_INVALIDARG},   {"2999-12-31T23:59:60Z", E_INVALIDARG},
                        {"2999-12-31T23:59:59", E_INVALIDARG},    {"2999-12-31 23:59:59Z", E_INVALIDARG},
                        {"2999-12-31T23:59:59.Z", E_INVALIDARG},  {"2999-12-31T23:59:59.1234567Z", E_INVALIDARG},
                        {"2999-12-31T23:59:5xZ", E_INVALIDARG},   {"+2999-12-31T23:59:59Z", E_INVALIDARG},
                        {"32503680000 ", E_INVALIDARG},           {"-1", E_INVALIDARG},
                        {"1e12", E_INVALIDARG},                   {"1234567890123", E_INVALIDARG},
                        {"", E_INVALIDARG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Opening the first state by its stamp gives each row the same start. Success then shows as
    // the second stamp and refusal as the first, so the two cannot be confused.
    ASSERT_EQ(iterations.OpenIteration(s.first.c_str()), S_OK);
    EXPECT_EQ(iterations.OpenIteration(c.text), c.hr);
    EXPECT_EQ(iterations.GetOpenedIteration(), c.hr == S_OK ? s.second : s.first);
  }
}
