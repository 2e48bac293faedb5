// The components of an opening, by the identifier they were opened by.
#include "VelPLMComponentData.h"
#include "VelPLMFaults.h"

#include <algorithm>

void VelPLMComponentData::GetList(VelListPtrVelIPLMComponent& list) const {
  for (const auto& entry : components_) {
    // The list takes a raw pointer, so the caller's reference is added here by hand, one per
    // entry.
    entry.second->AddRef();
    list.Append(entry.second.Get());
  }
}

HRESULT VelPLMComponentData::GetComponent(const VelPLMID& id, const VelUuid& iid,
                                          VelIPLMComponent*& component) const {
  VEL_PLM_FAULT_POINT(GetComponent);
  // Tested before the lookup, so a wrong iid gives E_NOINTERFACE even for an unknown id.
  if (iid.Bytes() != IID_VelIPLMComponent.Bytes()) return E_NOINTERFACE;
  auto found = std::find_if(components_.begin(), components_.end(),
                            [&](const std::pair<VelPLMID, VelIPLMComponent_var>& e) { return e.first == id; });
  if (found == components_.end()) return E_FAIL;
  found->second->AddRef();
  component = found->second.Get();
  return S_OK;
}

HRESULT VelPLMComponentData::GetComponent(const VelPLMID& id, const VelUuid& iid, void*& object) const {
  // The typed overload does the lookup and adds the reference. Its typed pointer is then what
  // object receives, so casting the void* back to VelIPLMComponent* is valid.
  VelIPLMComponent* component = nullptr;
  const HRESULT hr = GetComponent(id, iid, component);
  if (SUCCEEDED(hr)) object = component;
  return hr;
}

void VelPLMComponentData::Add(const VelPLMID& id, VelIPLMComponent* component) {
  for (const auto& entry : components_) {
    // The first component added under an id stays, so opening the same identifiers again adds no
    // second entry.
    if (entry.first == id) return;
  }
  components_.emplace_back(id, VelIPLMComponent_var(component));
}
