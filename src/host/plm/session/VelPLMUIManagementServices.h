// VelPLMUIManagementServices: how the editor shows a component.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIPLMComponent.h"

class DESIGNMAP_HOST_API VelPLMUIManagementServices {
 public:
  // Window statuses of CheckObjectWindow.
  static constexpr int kNotInSession = 0;  // neither loaded nor shown
  static constexpr int kLoaded = 1;        // loaded in the session, shown in no editor window
  static constexpr int kShown = 3;         // shown in an editor window (and so loaded)

  // status becomes the component's window status (kShown, kLoaded or
  // kNotInSession). S_OK; E_FAIL for an empty handle, or the component's
  // failure when it has no identificator (its object left the database);
  // status untouched on failure. Fault injection name "CheckObjectWindow".
  static HRESULT CheckObjectWindow(const VelIPLMComponent_var& component, int& status);

 private:
  VelPLMUIManagementServices() = delete;
};
