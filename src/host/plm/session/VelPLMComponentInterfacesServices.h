// VelPLMComponentInterfacesServices: the components of the PLM session.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelLists.h"

class DESIGNMAP_HOST_API VelPLMComponentInterfacesServices {
 public:
  // The components loaded in the session, in the order they were loaded
  // (each entry a VelIPLMComponent, holding one reference). components is
  // emptied first. S_OK with at least one component; S_FALSE with the empty
  // list when the session holds none. Fault injection name
  // "GetPLMComponentsInSession": the armed failure, components untouched.
  static HRESULT GetPLMComponentsInSession(VelListValVelBaseUnknown_var& components);

 private:
  VelPLMComponentInterfacesServices() = delete;
};
