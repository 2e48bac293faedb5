// What the team worker's modes that work through the branch manager write:
// whole lines on the standard output, and the reason on the standard error
// when a mode cannot start.
#pragma once

#include <string>

// One line on the standard output in one write, so that a reader never
// sees half a line.
void WorkerLine(const std::string& text);

// Says why on the standard error; the worker's exit code for a mode that
// could not start (2).
int WorkerFail(const std::string& why);
