// GetPosAccessService and the people directory behind it, over the persons
// of the database. Holds the three classes that implement the directory's
// interfaces: PLMPosAccessService (PLMIPosAccessService),
// PLMPosPersonQueryService (PLMIPosPersonQueryService) and PLMPosPerson
// (PLMIPosPerson). Callers reach them only through GetPosAccessService, so
// they stay private to this file.
#include "PLMIPosAccessService.h"

#include "PLMIPosPerson.h"
#include "PLMIPosPersonQueryService.h"
#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <vector>

namespace {

class PLMPosPerson : public PLMIPosPerson {
 public:
  explicit PLMPosPerson(const VelPLMPerson& person)
      : login_(person.login.c_str()),
        name_(person.name.c_str()),
        image_(VelString(person.picture)) {}

  const VelUnicodeString& Login() const override { return login_; }

  HRESULT GetImage(VelUnicodeString& image) override {
    VEL_PLM_FAULT_POINT(GetPersonImage);
    image = image_;
    return S_OK;
  }

  HRESULT GetName(VelUnicodeString& name) override {
    VEL_PLM_FAULT_POINT(GetPersonName);
    name = name_;
    return S_OK;
  }

 protected:
  ~PLMPosPerson() override = default;

 private:
  VelUnicodeString login_;
  VelUnicodeString name_;
  VelUnicodeString image_;
};

class PLMPosPersonQueryService : public PLMIPosPersonQueryService {
 public:
  HRESULT QueryPersons(const VelListValVelUnicodeString& logins, VelListValVelBaseUnknown_var& answers,
                       VelOmbLifeCycleRootsBag&) override {
    VEL_PLM_FAULT_POINT(QueryPersons);
    VelPLMStore* store = VelPLMSession::Get().Store();
    if (!store) return E_FAIL;
    // Collected first so that a failure part-way leaves answers as they were.
    std::vector<VelBaseUnknown_var> found;
    for (const VelUnicodeString& login : logins) {
      if (login.IsEmpty()) continue;
      VelPLMPerson person;
      const HRESULT hr = store->GetPerson(login.ToUTF8(), person);
      if (hr == E_INVALIDARG) continue;  // no person has that login
      if (FAILED(hr)) return E_FAIL;
      found.push_back(VelBaseUnknown_var::Adopt(static_cast<PLMIPosPerson*>(new PLMPosPerson(person))));
    }
    for (const VelBaseUnknown_var& person : found) answers.Append(person);
    return S_OK;
  }

 protected:
  ~PLMPosPersonQueryService() override = default;
};

class PLMPosAccessService : public PLMIPosAccessService {
 public:
  HRESULT GetPersonQueryService(PLMIPosPersonQueryService*& query) override {
    query = nullptr;
    VEL_PLM_FAULT_POINT(GetPersonQueryService);
    query = new PLMPosPersonQueryService();
    return S_OK;
  }

 protected:
  ~PLMPosAccessService() override = default;
};

}  // namespace

HRESULT GetPosAccessService(PLMIPosAccessService*& service) {
  service = nullptr;
  VEL_PLM_FAULT_POINT(GetPosAccessService);
  service = new PLMPosAccessService();
  return S_OK;
}
