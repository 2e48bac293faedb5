/*
 * Answers the connected state and the security texts from the session's store at each call, so the
 * objects handed out carry no copy that could go stale. SetSecurityTexts stores the texts as
 * given, empty ones included, and ReadSecurityTexts fills the gaps with defaults. The security
 * context only forwards to that reader, and so fails like it once the store cannot be had.
 */
#include "VelPLMConnection.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <string>
#include <utility>

namespace {

// The security context reads the texts each time it is asked, so that a
// change made after it was handed out is seen.
class VelPLMSecurityContext : public VelIPLMSecurityContext {
 public:
  HRESULT GetSecurityTexts(VelString& role, VelString& organization, VelString& space,
                           VelString& context) override {
    VEL_PLM_FAULT_POINT(GetSecurityTexts);
    return VelPLMConnection::ReadSecurityTexts(role, organization, space, context);
  }

 protected:
  ~VelPLMSecurityContext() override = default;
};

// The stored value of key, or the empty text when it is unset.
HRESULT ReadSetting(VelPLMStore& store, const char* key, std::string& value) {
  return FAILED(store.GetSetting(key, value)) ? E_FAIL : S_OK;
}

}  // namespace

int VelPLMConnection::GetConnectedState() {
  // The answer is a plain int, in which a failure code would have no meaning, so the fault is
  // checked by hand and turned into 1.
  if (FAILED(VelPLMFaults::Check(VelPLMFaultPoint::GetConnectedState))) return 1;
  return VelPLMSession::Get().Store() ? 0 : 1;
}

HRESULT VelPLMConnection::GetSecurityContext(VelIPLMSecurityContext*& context) {
  context = nullptr;
  VEL_PLM_FAULT_POINT(GetSecurityContext);
  if (!VelPLMSession::Get().Store()) return E_FAIL;
  context = new VelPLMSecurityContext();
  return S_OK;
}

// The project setting is not written here: after an empty space is stored, a stored project stands
// in for it before "Default" does.
HRESULT VelPLMConnection::SetSecurityTexts(const VelString& role, const VelString& organization,
                                           const VelString& space, const VelString& context) {
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  return store->Atomically([&]() -> HRESULT {
    const std::pair<const char*, const VelString*> settings[] = {
        {VelPLMSettings::kSecurityRole, &role},
        {VelPLMSettings::kSecurityOrganization, &organization},
        {VelPLMSettings::kCollaborativeSpace, &space},
        {VelPLMSettings::kSecurityContext, &context},
    };
    // Leaving at the first failure makes the transaction fail as a whole; otherwise a new role
    // could end up beside an old organization.
    for (const auto& setting : settings) {
      const HRESULT hr = store->SetSetting(setting.first, setting.second->Bytes());
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  });
}

HRESULT VelPLMConnection::ReadSecurityTexts(VelString& role, VelString& organization, VelString& space,
                                            VelString& context) {
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  // The reads go into locals, so that a failure at the last one still leaves the caller's outputs
  // untouched.
  std::string r, o, s, project, c;
  if (FAILED(ReadSetting(*store, VelPLMSettings::kSecurityRole, r)) ||
      FAILED(ReadSetting(*store, VelPLMSettings::kSecurityOrganization, o)) ||
      FAILED(ReadSetting(*store, VelPLMSettings::kCollaborativeSpace, s)) ||
      FAILED(ReadSetting(*store, VelPLMSettings::kSecurityProject, project)) ||
      FAILED(ReadSetting(*store, VelPLMSettings::kSecurityContext, c))) {
    return E_FAIL;
  }
  // The order matters, because the context is joined from texts that already have their defaults.
  // With only the role "Editor" stored, the context becomes "Editor.Local.Default"; with the
  // project "P1" stored as well, "Editor.Local.P1". A stored context is taken as it is, even when
  // it does not match the other three.
  if (r.empty()) r = kDefaultRole;
  if (o.empty()) o = kDefaultOrganization;
  if (s.empty()) s = project.empty() ? std::string(kDefaultSpace) : project;
  if (c.empty()) c = r + "." + o + "." + s;
  role = VelString(r);
  organization = VelString(o);
  space = VelString(s);
  context = VelString(c);
  return S_OK;
}
