// The summary of design_bench: the operations alone, the commands with each
// step's share of their time, and the design point's target, from the
// medians of this run. Rows whose benchmarks did not run (a filter left
// them out) are left out.
#pragma once

#include <vector>

namespace designsummary {

void Print(const std::vector<unsigned int>& nodes, const std::vector<unsigned int>& shapes);

}  // namespace designsummary
