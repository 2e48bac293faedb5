// VelPLMComponentServices: entry to the PLM session's component services.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIPLMCompConnectionService.h"

class DESIGNMAP_HOST_API VelPLMComponentServices {
 public:
  // The connection service, with one reference for the caller. S_OK with
  // the service (also without a database: its connection then answers "not
  // connected"). Fault injection name: "GetConnectionService" (service
  // null).
  static HRESULT GetConnectionService(VelIPLMCompConnectionService*& service);
};
