// VelPLMFaults: fault injection for the PLM session services.
//
// Each service call of the session checks its fault point
// (VelPLMFaultPoints.h) before it does any work; when the point is armed the
// call fails with the armed result instead and changes nothing. Tests and the
// designmap tool arm points to drive failure paths for real.
//
// The registry is process-wide and guarded, so a point may be armed while
// another thread runs session calls.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelPLMFaultPoints.h"

#include <string>
#include <vector>

class DESIGNMAP_HOST_API VelPLMFaults {
 public:
  // The calls of point number skip+1 to skip+count fail with result; the
  // calls before them pass. count -1: every call from skip+1 on. Arming a
  // point again replaces what it had.
  static void Arm(VelPLMFaultPoint point, HRESULT result, int count = 1, int skip = 0);
  // The same for the point named name (its enumerator's name, as Name gives
  // it). S_OK when armed; E_INVALIDARG, arming nothing, when no point has
  // that name.
  [[nodiscard]] static HRESULT Arm(const std::string& name, HRESULT result, int count = 1, int skip = 0);
  // Disarms every point and forgets the call counts.
  static void Clear();

  // S_OK when the call at point may go on; else the armed failure (the
  // fault counts this call).
  static HRESULT Check(VelPLMFaultPoint point);
  // How many times point was checked since the last Clear.
  static int Calls(VelPLMFaultPoint point);
  // Whether some point has a failure still to give: work that would skip
  // calls because their answers cannot have changed makes them instead.
  static bool AnyArmed();

  // Every point, in the order of the list.
  static const std::vector<VelPLMFaultPoint>& AllPoints();
  // The point's name ("Save") and its one-line meaning.
  static const char* Name(VelPLMFaultPoint point);
  static const char* Meaning(VelPLMFaultPoint point);
  // The point named name. true with point; false when no point has that name.
  static bool FromName(const std::string& name, VelPLMFaultPoint& point);
};

// Ends the enclosing function, which returns HRESULT, with the armed failure
// when the fault point Name fails: the first statement of every service call
// of the session that returns HRESULT.
#define VEL_PLM_FAULT_POINT(Name)                                                    \
  do {                                                                               \
    const HRESULT velPlmFault = VelPLMFaults::Check(VelPLMFaultPoint::Name);         \
    if (FAILED(velPlmFault)) return velPlmFault;                                     \
  } while (false)
