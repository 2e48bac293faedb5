// Export marker of the designmap_authoring library. Every symbol of the
// library is hidden unless it is marked with DESIGNMAP_AUTHORING_API.
#pragma once

#if defined(_WIN32)
#  if defined(DESIGNMAP_AUTHORING_BUILDING)
#    define DESIGNMAP_AUTHORING_API __declspec(dllexport)
#  else
#    define DESIGNMAP_AUTHORING_API __declspec(dllimport)
#  endif
#else
#  define DESIGNMAP_AUTHORING_API __attribute__((visibility("default")))
#endif
