/*
 * Writes output lines straight to the descriptor, past stdio's buffer, and failure reasons through
 * stderr.
 */
#include "TeamWorkerOutput.h"

#include <unistd.h>

#include <cstdio>

void WorkerLine(const std::string& text) {
  const std::string line = text + "\n";
  for (std::size_t written = 0; written < line.size();) {
    // A partial write goes on from the first unwritten byte.
    const ssize_t step = write(STDOUT_FILENO, line.data() + written, line.size() - written);
    if (step <= 0) return;
    written += static_cast<std::size_t>(step);
  }
}

int WorkerFail(const std::string& why) {
  std::fprintf(stderr, "team_worker: %s\n", why.c_str());
  return 2;
}
