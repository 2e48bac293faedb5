// PLMPSISessionHelpers: the PLM session's services object, which hands out
// the session's current environment: the context (connection user and
// collaborative space) in which documents are attached to products
// (VelIPLMDocumentedReference::AttachDocument).
//
// There is one services object per process; it is never deleted and is not
// counted (callers do not release it). Environments are counted objects.
//
// Service names for fault injection (VelPLMFaults): "GetSessionHelpers",
// "GetCurrentEnvironment".
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"

#include <string>

// The session's environment at the time it was asked for.
class DESIGNMAP_HOST_API PLMPSIEnvironment : public VelBaseUnknown {
 public:
  PLMPSIEnvironment(std::string user, std::string space) : user_(std::move(user)), space_(std::move(space)) {}
  // The login of the connection's user.
  const std::string& User() const { return user_; }
  // The connection's collaborative space; empty when none is set.
  const std::string& CollaborativeSpace() const { return space_; }

 private:
  std::string user_;
  std::string space_;
};

class DESIGNMAP_HOST_API PLMPSISessionHelpers {
 public:
  // helpers receives the process's services object (not to be released).
  // S_OK; a failure leaves helpers null.
  static HRESULT GetSessionHelpers(PLMPSISessionHelpers*& helpers);

  // environment receives a new environment of the session, with one
  // reference for the caller. S_OK; E_FAIL when there is no database (then
  // environment is null).
  HRESULT GetCurrentEnvironment(VelBaseUnknown*& environment);

 private:
  PLMPSISessionHelpers() = default;
};
