#include "VelCallbackManager.h"

#include "VelPLMAttrModifEventManager.h"
#include "VelPLMAttrModifNotif.h"
#include "VelPLMFaults.h"

#include <utility>
#include <vector>

VelCallbackManager::VelCallbackManager() = default;
VelCallbackManager::~VelCallbackManager() = default;

VelCallbackToken VelCallbackManager::AddListener(Listener listener) {
  if (!listener) return 0;
  const VelCallbackToken token = ++lastToken_;
  listeners_.emplace(token, std::make_shared<Listener>(std::move(listener)));
  return token;
}

HRESULT VelCallbackManager::RemoveListener(VelCallbackToken token) {
  return listeners_.erase(token) == 1 ? S_OK : S_FALSE;
}

HRESULT VelCallbackManager::DispatchCallbacks(VelCallbackManager* callbackManager,
                                              VelPLMAttrModifNotif* notification,
                                              VelPLMAttrModifEventManager* eventManager) {
  VEL_PLM_FAULT_POINT(DispatchCallbacks);
  if (!callbackManager || !notification) return E_POINTER;
  if (eventManager && eventManager->GetCallbackManager() != callbackManager) return E_INVALIDARG;

  // Held for the whole dispatch: a listener may release the caller's last
  // reference to any of them (by dropping the process's event manager).
  const VelCallbackManager_var heldCallbacks(callbackManager);
  const VelPLMAttrModifNotif_var heldNotification(notification);
  const VelVar<VelPLMAttrModifEventManager> heldEvents(eventManager);

  // The registrations as the dispatch starts; each is looked up again
  // before its call, as an earlier listener may have removed it.
  std::vector<std::pair<VelCallbackToken, std::shared_ptr<Listener>>> snapshot(callbackManager->listeners_.begin(),
                                                                               callbackManager->listeners_.end());
  HRESULT result = S_OK;
  for (const auto& registration : snapshot) {
    if (callbackManager->listeners_.count(registration.first) == 0) continue;
    try {
      (*registration.second)(*notification);
    } catch (...) {
      // One faulty listener must not keep the news from the others.
      result = E_FAIL;
    }
  }
  return result;
}
