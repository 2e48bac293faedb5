// VelZebNavConnectionServices: who is working in this session.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API VelZebNavConnectionServices {
 public:
  // The login of the current user of this process (VelPLMSession::
  // CurrentUser: the login set in the session, else DESIGNMAP_USER, else
  // the system login; never one that another process named). The login is
  // compared with the reserved-by attribute of reserved objects and is the
  // key of the person query.
  //
  // S_OK with the login; E_FAIL, login untouched, when there is no database
  // (none open and none can be opened). Fault injection name:
  // "GetCurrentUserId".
  static HRESULT GetCurrentUserId(VelUnicodeString& login);
};
