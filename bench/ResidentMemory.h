// The resident memory of this process (Linux /proc/self), for the peak an
// operation reaches beside the bytes the allocation counter sees (memory
// that a library takes with malloc or mmap directly).
#pragma once

#include <cstddef>

namespace resident {

// The resident bytes now; 0 when they cannot be read.
std::size_t Current();
// The highest resident bytes since the last ResetPeak (or the start).
std::size_t Peak();
// Makes the peak the current resident bytes. False when the system does not
// let it be reset (the peak then stays the process's highest).
bool ResetPeak();

}  // namespace resident
