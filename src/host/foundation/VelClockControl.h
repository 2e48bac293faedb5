// Setting the host clock, for tests and the command-line tool. Not part of
// the installed interface.
#pragma once

#include "VelHostExport.h"

// From now on VelGetCurrentTime answers exactly seconds and hours, in every
// thread, until VelResetClock or the next VelSetClock.
DESIGNMAP_HOST_API void VelSetClock(int seconds, int hours);

// Back to the system clock.
DESIGNMAP_HOST_API void VelResetClock();
