// VelCallbackManager: the listeners of one kind of event and their calling.
//
// The attribute-modification event manager (VelPLMAttrModifEventManager)
// has one; listeners register with it (the tool, tests, session code that
// must follow attribute changes) and DispatchCallbacks calls each of them
// with a notification. Counted; used from the session's thread only.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"

#include <functional>
#include <map>
#include <memory>

class VelPLMAttrModifNotif;
class VelPLMAttrModifEventManager;

// Names a registration; 0 names none.
typedef unsigned long VelCallbackToken;

class DESIGNMAP_HOST_API VelCallbackManager : public VelBaseUnknown {
 public:
  typedef std::function<void(const VelPLMAttrModifNotif&)> Listener;

  VelCallbackManager();

  // Registers listener after the others. The token that removes it (never
  // 0, never given twice by this manager); 0, nothing registered, for an
  // empty listener. No fault injection.
  VelCallbackToken AddListener(Listener listener);
  // Removes the registration token. S_OK; S_FALSE when no listener is
  // registered under it (0, unknown, or removed already). A listener removed
  // while a dispatch runs is not called by it any more. No fault injection.
  HRESULT RemoveListener(VelCallbackToken token);
  // Number of listeners registered.
  int ListenerCount() const { return static_cast<int>(listeners_.size()); }

  // Calls every listener registered with callbackManager, in the order they
  // were registered, with notification; eventManager is the publisher, whose
  // callback manager callbackManager must be (it may be null). Listeners
  // registered while the dispatch runs are called from the next one on. A
  // listener that throws does not stop the others. S_OK when every listener
  // returned (also when there is none); E_FAIL when one threw; E_POINTER,
  // nobody called, for a null callback manager or notification;
  // E_INVALIDARG, nobody called, when eventManager is given and
  // callbackManager is not its own; the armed failure of service
  // "DispatchCallbacks", nobody called.
  static HRESULT DispatchCallbacks(VelCallbackManager* callbackManager, VelPLMAttrModifNotif* notification,
                                   VelPLMAttrModifEventManager* eventManager);

 protected:
  ~VelCallbackManager() override;

 private:
  // By token, so that iteration follows the order of registration; shared so
  // that a dispatch keeps a listener alive while it runs even if it is
  // removed meanwhile.
  std::map<VelCallbackToken, std::shared_ptr<Listener>> listeners_;
  VelCallbackToken lastToken_ = 0;
};
VEL_DECLARE_VAR(VelCallbackManager);
