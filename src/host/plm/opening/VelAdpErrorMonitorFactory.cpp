/*
 * Makes monitors on the heap, after the check for an armed failure.
 */
#include "VelAdpErrorMonitorFactory.h"

#include "VelPLMFaults.h"

HRESULT VelAdpErrorMonitorFactory::CreateErrorMonitor(const VelUuid& id, VelAdpErrorMonitor*& monitor) {
  VEL_PLM_FAULT_POINT(CreateErrorMonitor);
  monitor = new VelAdpErrorMonitor(id);
  return S_OK;
}
