/*
 * Leads a caller from the session's services to its database connection: a new service object
 * answers with a new one-entry list holding a new connection object. Neither step touches the
 * database, so a missing one shows only when the connection itself is asked.
 */
#include "VelPLMComponentServices.h"

#include "VelPLMConnection.h"
#include "VelPLMFaults.h"

namespace {

class VelPLMConnectionService : public VelIPLMCompConnectionService {
 public:
  HRESULT GetConnections(const VelPLMRepositoryName& repository,
                         VelListPtrVelIPLMCompConnectionInstance*& connections) override {
    // Cleared ahead of the fault point, so an injected failure also leaves null.
    connections = nullptr;
    VEL_PLM_FAULT_POINT(GetConnections);
    if (!repository.IsDefault()) return E_INVALIDARG;
    connections = new VelListPtrVelIPLMCompConnectionInstance();
    connections->Append(new VelPLMConnection());  // its one reference goes to the caller
    return S_OK;
  }

 protected:
  ~VelPLMConnectionService() override = default;
};

}  // namespace

HRESULT VelPLMComponentServices::GetConnectionService(VelIPLMCompConnectionService*& service) {
  service = nullptr;
  VEL_PLM_FAULT_POINT(GetConnectionService);
  service = new VelPLMConnectionService();
  return S_OK;
}
