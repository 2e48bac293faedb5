// The summary table of command_bench: one line per row of the road of a
// design command, the project's median beside its yardstick's median
// measured in the same run, their ratio, the target and whether it is met.
// Rows whose benchmarks did not run (a filter left them out) are left out.
#pragma once

namespace summary {

void Print();

}  // namespace summary
