// VelPLMFaults: fault injection for the PLM session services.
//
// Each service call of the session asks Check(name) first; when a fault is
// armed for that name the call fails with the armed result instead of doing
// its work, and changes nothing. Tests and the designmap tool arm faults to
// drive failure paths for real. Names are those of the services ("Save",
// "RunDuplicateOperation", "GetValueAsString", ...), as each service's
// header says.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"

#include <string>

class DESIGNMAP_HOST_API VelPLMFaults {
 public:
  // The calls of service number skip+1 to skip+count fail with result; the
  // calls before them pass. count -1: every call from skip+1 on.
  static void Arm(const std::string& service, HRESULT result, int count = 1, int skip = 0);
  // Disarms every fault.
  static void Clear();
  // S_OK when the call may go on; else the armed failure (the fault counts
  // this call).
  static HRESULT Check(const std::string& service);
  // How many times Check(service) ran since the last Clear.
  static int Calls(const std::string& service);
};
