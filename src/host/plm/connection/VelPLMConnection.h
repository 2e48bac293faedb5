// VelPLMConnection: the PLM session's connection to its database, and the
// security texts of that connection.
//
// The connection service (VelPLMComponentServices::GetConnectionService)
// hands out one of these per request; they hold no state of their own: the
// connected state is the session's (is its database open?) and the security
// texts live in the database settings (VelPLMSettings), so every process
// sharing the database sees the same ones.
//
// Security texts and their defaults, used when a setting is unset or empty:
//   role                  connection.role           "Author"
//   organization          connection.organization   "Local"
//   collaborative space   connection.space          "Default" (when unset,
//                         the project setting connection.project stands in)
//   context               connection.context        role + "." + organization
//                                                   + "." + space, of the
//                                                   texts in force
// They are names, not secrets; nothing here stores a password.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIPLMCompConnectionInstance.h"
#include "VelString.h"

class DESIGNMAP_HOST_API VelPLMConnection : public VelIPLMCompConnectionInstance {
 public:
  static constexpr const char* kDefaultRole = "Author";
  static constexpr const char* kDefaultOrganization = "Local";
  static constexpr const char* kDefaultSpace = "Default";

  VelPLMConnection() = default;

  // VelIPLMCompConnectionInstance (see there for results and fault names).
  int GetConnectedState() override;
  HRESULT GetSecurityContext(VelIPLMSecurityContext*& context) override;

  // Stores the four security texts in the database in one transaction (an
  // empty text brings its default back). For the tool and for tests. S_OK;
  // E_FAIL without a database; the store's failure otherwise (nothing
  // stored).
  static HRESULT SetSecurityTexts(const VelString& role, const VelString& organization, const VelString& space,
                                  const VelString& context);
  // The four texts in force, defaults applied. S_OK; E_FAIL, outputs
  // untouched, without a database or when a setting cannot be read.
  static HRESULT ReadSecurityTexts(VelString& role, VelString& organization, VelString& space, VelString& context);

 protected:
  ~VelPLMConnection() override = default;
};
