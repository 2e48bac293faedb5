/*
 * Turns microseconds since 1970 into UTC text: both public functions split the count with
 * SplitMicros, print the parts zero-padded at fixed widths, and give the empty text when the split
 * fails.
 */
#include "VelPLMStampText.h"

#include <cstdio>
#include <ctime>

namespace {

// 1500000 gives second 1 and fraction 500000. Negative counts are refused, as their remainder
// would be negative, and years past 9999 would outgrow the four digits that keep text order equal
// to time order.
bool SplitMicros(std::int64_t micros, std::tm& utc, long& fraction) {
  if (micros < 0) return false;
  const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  fraction = static_cast<long>(micros % 1000000);
  return gmtime_r(&seconds, &utc) != nullptr && utc.tm_year + 1900 <= 9999;
}

}  // namespace

std::string VelPLMDateText(std::int64_t micros) {
  std::tm utc{};
  long fraction = 0;
  if (!SplitMicros(micros, utc, fraction)) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
  return text;
}

std::string VelPLMStampText(std::int64_t micros, std::int64_t counter) {
  std::tm utc{};
  long fraction = 0;
  if (!SplitMicros(micros, utc, fraction)) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%06ld-%010lld", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction, static_cast<long long>(counter));
  return text;
}
