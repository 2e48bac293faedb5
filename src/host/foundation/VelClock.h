// The host's clock.
#pragma once

#include "VelHostExport.h"

// The current time as two numbers:
//   hours   the offset of the local time zone from UTC in whole hours, east of
//           UTC positive (a zone at UTC+5:30 gives 5, one at UTC-3:30 gives -3);
//   seconds the local wall-clock time in seconds since 1970-01-01 00:00,
//           counted with that whole-hour offset,
// so that seconds - 3600 * hours is always the UTC time in seconds since
// 1970 (the Unix time). seconds is a 32-bit number and wraps past 2038.
// The clock can be set for tests and tools (VelClockControl.h); a set clock
// answers the values it was given.
DESIGNMAP_HOST_API void VelGetCurrentTime(int& seconds, int& hours);
