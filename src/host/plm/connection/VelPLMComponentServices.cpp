#include "VelPLMComponentServices.h"

#include "VelPLMConnection.h"
#include "VelPLMFaults.h"

namespace {

class VelPLMConnectionService : public VelIPLMCompConnectionService {
 public:
  HRESULT GetConnections(const VelPLMRepositoryName& repository,
                         VelListPtrVelIPLMCompConnectionInstance*& connections) override {
    connections = nullptr;
    HRESULT fault = VelPLMFaults::Check("GetConnections");
    if (FAILED(fault)) return fault;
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
  HRESULT fault = VelPLMFaults::Check("GetConnectionService");
  if (FAILED(fault)) return fault;
  service = new VelPLMConnectionService();
  return S_OK;
}
