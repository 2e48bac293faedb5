#include "VelPLMReservationTimeout.h"

#include "VelEnvironment.h"

namespace {

constexpr long long kLongest = 1000000000;

}  // namespace

int VelPLMReservationTimeoutSeconds() {
  const char* text = VelGetEnv("DESIGNMAP_RESERVATION_TIMEOUT");
  if (text == nullptr || *text == '\0') return kVelPLMReservationTimeoutDefault;
  long long seconds = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    // A sign, a blank or a unit is a mistake in the setting, not a shorter
    // or longer timeout than the one meant: use the default.
    if (*c < '0' || *c > '9') return kVelPLMReservationTimeoutDefault;
    seconds = seconds * 10 + (*c - '0');
    if (seconds > kLongest) return kVelPLMReservationTimeoutDefault;
  }
  return static_cast<int>(seconds);
}
