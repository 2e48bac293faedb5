// VelPLMAttrModifEventManager: the publisher of attribute modifications of
// PLM components in the session. One per process, handed out by
// VelPLMGenericServices::GetAttrModifEventManager; its callback manager
// holds the listeners.
//
// Counted: the process keeps one reference (see
// VelPLMGenericServices::ResetAttrModifEventManager), each caller that got
// it from GetAttrModifEventManager holds another and releases it.
#pragma once

#include "VelBaseUnknown.h"
#include "VelCallbackManager.h"
#include "VelHostExport.h"

class DESIGNMAP_HOST_API VelPLMAttrModifEventManager : public VelBaseUnknown {
 public:
  VelPLMAttrModifEventManager();

  // The callback manager of this publisher: the same object on every call,
  // without an added reference (valid while the caller holds the event
  // manager; AddRef to keep it longer). Never null. No fault injection.
  VelCallbackManager* GetCallbackManager() const { return callbacks_.Get(); }

 protected:
  ~VelPLMAttrModifEventManager() override;

 private:
  VelCallbackManager_var callbacks_;
};
VEL_DECLARE_VAR(VelPLMAttrModifEventManager);
