// VelIPLMCompConnectionInstance: one connection of the PLM session to a
// repository (here: to the PLM database).
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIPLMSecurityContext.h"
#include "VelListPtr.h"

class DESIGNMAP_HOST_API VelIPLMCompConnectionInstance : public virtual VelBaseUnknown {
 public:
  // 0 when connected: the session's database is open (or opens now, on
  // first use); 1 when it is not and cannot be opened. Fault injection name:
  // "GetConnectedState" (an armed fault makes it answer 1).
  virtual int GetConnectedState() = 0;
  // The connection's security context, with one reference for the caller.
  // S_OK with the object; E_FAIL, context null, when not connected. Fault
  // injection name: "GetSecurityContext" (context null).
  virtual HRESULT GetSecurityContext(VelIPLMSecurityContext*& context) = 0;
};
VEL_DECLARE_VAR(VelIPLMCompConnectionInstance);

// Raw connection pointers; whoever fills such a list says who releases them.
typedef VelListPtr<VelIPLMCompConnectionInstance> VelListPtrVelIPLMCompConnectionInstance;
