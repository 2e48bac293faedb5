// Counts the bytes held through operator new in this process, so a benchmark
// can report the peak memory of an operation.
#pragma once

#include <cstddef>

namespace allocation {

std::size_t Current();
// Forgets the peak: the next Peak() is the highest Current() from now on.
void ResetPeak();
std::size_t Peak();

}  // namespace allocation
