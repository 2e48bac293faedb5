// The components of an opening, by the identifier they were opened by.
#include "VelPLMComponentData.h"
#include "VelPLMFaults.h"

#include <algorithm>

// Fixed bytes of our own; any non-nil value that no other interface uses.
const VelUuid IID_VelIPLMComponent({0x6d, 0x61, 0x70, 0x2d, 0x70, 0x6c, 0x6d, 0x2d,
                                    0x63, 0x6f, 0x6d, 0x70, 0x6f, 0x6e, 0x65, 0x01});

void VelPLMComponentData::GetList(VelListPtrVelIPLMComponent& list) const {
  for (const auto& entry : components_) {
    entry.second->AddRef();
    list.Append(entry.second.Get());
  }
}

HRESULT VelPLMComponentData::GetComponent(const VelPLMID& id, const VelUuid& iid,
                                          VelIPLMComponent*& component) const {
  HRESULT fault = VelPLMFaults::Check("GetComponent");
  if (FAILED(fault)) return fault;
  if (iid.Bytes() != IID_VelIPLMComponent.Bytes()) return E_NOINTERFACE;
  auto found = std::find_if(components_.begin(), components_.end(),
                            [&](const std::pair<VelPLMID, VelIPLMComponent_var>& e) { return e.first == id; });
  if (found == components_.end()) return E_FAIL;
  found->second->AddRef();
  component = found->second.Get();
  return S_OK;
}

HRESULT VelPLMComponentData::GetComponent(const VelPLMID& id, const VelUuid& iid, void*& object) const {
  VelIPLMComponent* component = nullptr;
  const HRESULT hr = GetComponent(id, iid, component);
  if (SUCCEEDED(hr)) object = component;
  return hr;
}

void VelPLMComponentData::Add(const VelPLMID& id, VelIPLMComponent* component) {
  for (const auto& entry : components_) {
    if (entry.first == id) return;
  }
  components_.emplace_back(id, VelIPLMComponent_var(component));
}
