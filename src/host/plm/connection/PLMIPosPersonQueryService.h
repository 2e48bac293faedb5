// PLMIPosPersonQueryService: finds persons of the PLM people directory by
// login.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelLists.h"

class VelOmbLifeCycleRootsBag;

class DESIGNMAP_HOST_API PLMIPosPersonQueryService : public virtual VelBaseUnknown {
 public:
  // For each login, in order, appends the person of that login (a
  // PLMIPosPerson) to answers; a login that no person has (the empty one
  // included) gives no answer. The entries already in answers stay. bag
  // takes the call's loaded objects in the host's call shape; persons are
  // not components, so nothing is put into it.
  //
  // S_OK, also when no login is known; E_FAIL, answers untouched, without a
  // database or when the directory cannot be read. Fault injection name:
  // "QueryPersons".
  virtual HRESULT QueryPersons(const VelListValVelUnicodeString& logins, VelListValVelBaseUnknown_var& answers,
                               VelOmbLifeCycleRootsBag& bag) = 0;
};
VEL_DECLARE_VAR(PLMIPosPersonQueryService);
