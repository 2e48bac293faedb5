// VelAdpErrorMonitorFactory: makes the error monitors of openings.
#pragma once

#include "VelAdpErrorMonitor.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelUuid.h"

class DESIGNMAP_HOST_API VelAdpErrorMonitorFactory {
 public:
  // A new, empty monitor with the identifier id (any value; the default
  // VelUuid() will do). S_OK, and monitor holds one reference for the
  // caller, who releases it. Fault injection name "CreateErrorMonitor": the
  // armed failure, monitor untouched.
  static HRESULT CreateErrorMonitor(const VelUuid& id, VelAdpErrorMonitor*& monitor);

 private:
  VelAdpErrorMonitorFactory() = delete;
};
