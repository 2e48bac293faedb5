// Export marker of the designmap_host library. Every symbol of the library is
// hidden unless it is marked with DESIGNMAP_HOST_API.
#pragma once

#if defined(_WIN32)
#  if defined(DESIGNMAP_HOST_BUILDING)
#    define DESIGNMAP_HOST_API __declspec(dllexport)
#  else
#    define DESIGNMAP_HOST_API __declspec(dllimport)
#  endif
#else
#  define DESIGNMAP_HOST_API __attribute__((visibility("default")))
#endif
