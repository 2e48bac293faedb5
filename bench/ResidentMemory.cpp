#include "ResidentMemory.h"

#include <cstdio>
#include <cstring>

namespace {

// The value of a "<field>:   <n> kB" line of /proc/self/status, in bytes.
std::size_t StatusBytes(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  std::size_t bytes = 0;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      unsigned long long kb = 0;
      if (std::sscanf(line + length + 1, "%llu", &kb) == 1) bytes = static_cast<std::size_t>(kb) * 1024;
      break;
    }
  }
  std::fclose(status);
  return bytes;
}

}  // namespace

namespace resident {

std::size_t Current() { return StatusBytes("VmRSS"); }
std::size_t Peak() { return StatusBytes("VmHWM"); }

bool ResetPeak() {
  // Writing 5 to clear_refs resets the high-water mark to the current size.
  std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
  if (file == nullptr) return false;
  const bool written = std::fputs("5", file) >= 0;
  return std::fclose(file) == 0 && written;
}

}  // namespace resident
