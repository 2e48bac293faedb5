// Export marker of the designmap library. Every symbol of the library is
// hidden unless it is marked with DESIGNMAP_API.
#pragma once

#if defined(_WIN32)
#  if defined(DESIGNMAP_BUILDING)
#    define DESIGNMAP_API __declspec(dllexport)
#  else
#    define DESIGNMAP_API __declspec(dllimport)
#  endif
#else
#  define DESIGNMAP_API __attribute__((visibility("default")))
#endif
