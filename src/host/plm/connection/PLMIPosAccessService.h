// PLMIPosAccessService: the PLM people directory (logins, names, pictures
// of the persons of the database). GetPosAccessService hands it out.
#pragma once

#include "PLMIPosPersonQueryService.h"
#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"

class DESIGNMAP_HOST_API PLMIPosAccessService : public virtual VelBaseUnknown {
 public:
  // The person query service, with one reference for the caller. S_OK with
  // the service. Fault injection name: "GetPersonQueryService" (query
  // null).
  virtual HRESULT GetPersonQueryService(PLMIPosPersonQueryService*& query) = 0;
};
VEL_DECLARE_VAR(PLMIPosAccessService);

// The people access service, with one reference for the caller. S_OK with
// the service (a database is needed only when persons are queried). Fault
// injection name: "GetPosAccessService" (service null).
DESIGNMAP_HOST_API HRESULT GetPosAccessService(PLMIPosAccessService*& service);
