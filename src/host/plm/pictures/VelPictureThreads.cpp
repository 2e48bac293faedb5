/*
 * Works out the thread count afresh at each call, a usable setting winning over the processor
 * count.
 */
#include "VelPictureThreads.h"

#include "VelEnvironment.h"

#include <cstdlib>

int VelPictureThreads() {
  const char* setting = VelGetEnv("DESIGNMAP_PICTURE_THREADS");
  if (setting != nullptr && *setting != '\0') {
    char* end = nullptr;
    const long threads = std::strtol(setting, &end, 10);
    // Trailing text voids the whole setting: "8x" falls through to the processor count, as does
    // 65.
    if (*end == '\0' && threads >= 1 && threads <= kMostPictureThreads) return static_cast<int>(threads);
  }
  const unsigned processors = std::thread::hardware_concurrency();
  // The system reports 0 when it cannot tell.
  return processors == 0 ? 1 : static_cast<int>(std::min<unsigned>(processors, kDefaultPictureThreads));
}
