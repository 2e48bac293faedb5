/*
 * Fills the caller's list with the session's loaded components.
 */
#include "VelPLMComponentInterfacesServices.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"

HRESULT VelPLMComponentInterfacesServices::GetPLMComponentsInSession(VelListValVelBaseUnknown_var& components) {
  VEL_PLM_FAULT_POINT(GetPLMComponentsInSession);
  components.RemoveAll();
  // LoadedComponents returns a copy of the list, so the walk does not depend on the session's own.
  for (const VelIPLMComponent_var& component : VelPLMSession::Get().LoadedComponents()) {
    components.Append(VelBaseUnknown_var(component.Get()));
  }
  return components.Size() > 0 ? S_OK : S_FALSE;
}
