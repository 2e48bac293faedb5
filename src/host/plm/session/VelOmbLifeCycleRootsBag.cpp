// The roots bag: the references it keeps, and the unloading when it goes.
#include "VelOmbLifeCycleRootsBag.h"

#include "VelPLMSession.h"

#include <algorithm>
#include <map>

namespace {

// Per physical id, across the living bags: how many hold the component, and
// whether a bag's opening loaded it (then the last bag to go unloads it).
struct Holding {
  int bags = 0;
  bool loadedByOpening = false;
};

std::map<std::string, Holding>& Holdings() {
  static std::map<std::string, Holding>* holdings = new std::map<std::string, Holding>();
  return *holdings;
}

}  // namespace

HRESULT VelOmbLifeCycleRootsBag::Keep(VelIPLMComponent* component) {
  if (!component) return E_FAIL;
  if (Holds(component)) return S_FALSE;
  VelIAdpPLMIdentificator* identificator = nullptr;
  const HRESULT hr = component->GetAdpIdentificator(identificator);
  if (FAILED(hr) || !identificator) return FAILED(hr) ? hr : E_FAIL;
  const std::string id = identificator->PhysicalId();
  identificator->Release();

  VelPLMSession& session = VelPLMSession::Get();
  Holding& holding = Holdings()[id];
  if (holding.bags == 0) holding.loadedByOpening = !session.IsLoaded(id);
  ++holding.bags;
  session.Load(component);
  held_.emplace_back(id, VelIPLMComponent_var(component));
  return S_OK;
}

bool VelOmbLifeCycleRootsBag::Holds(const VelIPLMComponent* component) const {
  return std::any_of(held_.begin(), held_.end(),
                     [&](const std::pair<std::string, VelIPLMComponent_var>& h) { return h.second.Get() == component; });
}

VelOmbLifeCycleRootsBag::~VelOmbLifeCycleRootsBag() {
  VelPLMSession& session = VelPLMSession::Get();
  std::map<std::string, Holding>& holdings = Holdings();
  // Last kept first, the reverse of the opening.
  while (!held_.empty()) {
    const std::string id = held_.back().first;
    auto holding = holdings.find(id);
    if (holding != holdings.end() && --holding->second.bags <= 0) {
      const bool unload = holding->second.loadedByOpening && !session.IsShown(id);
      holdings.erase(holding);
      if (unload) session.Unload(id);
    }
    held_.pop_back();
  }
}
