// VelIPLMCompConnectionService: hands out the connections of the PLM
// session to its repositories.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIPLMCompConnectionInstance.h"
#include "VelPLMRepositoryName.h"

class DESIGNMAP_HOST_API VelIPLMCompConnectionService : public virtual VelBaseUnknown {
 public:
  // The connections of the repository: for the default repository (the
  // empty name) one connection, to the session's database, whether it is
  // connected or not (ask its connected state). connections gets a new list
  // allocated with new; the caller releases every entry (each carries one
  // reference) and deletes the list.
  //
  // S_OK with the list; E_INVALIDARG, connections null, for any other
  // repository name. Fault injection name: "GetConnections" (connections
  // null).
  virtual HRESULT GetConnections(const VelPLMRepositoryName& repository,
                                 VelListPtrVelIPLMCompConnectionInstance*& connections) = 0;
};
VEL_DECLARE_VAR(VelIPLMCompConnectionService);
