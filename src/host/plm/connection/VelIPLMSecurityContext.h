// VelIPLMSecurityContext: the security context of a PLM connection: under
// which role, for which organization, in which collaborative space and
// security context the current user works. These are names, not secrets.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelString.h"

class DESIGNMAP_HOST_API VelIPLMSecurityContext : public virtual VelBaseUnknown {
 public:
  // The four security texts, in this order: role, organization,
  // collaborative space (the third), context. Each is read from the
  // database when asked; unset texts take their defaults (see
  // VelPLMConnection). S_OK with all four; E_FAIL, every output untouched,
  // without a database or when the settings cannot be read. Fault injection
  // name: "GetSecurityTexts".
  virtual HRESULT GetSecurityTexts(VelString& role, VelString& organization, VelString& space,
                                   VelString& context) = 0;
};
VEL_DECLARE_VAR(VelIPLMSecurityContext);
