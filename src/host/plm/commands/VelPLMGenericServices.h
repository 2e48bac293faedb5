// VelPLMGenericServices: the session's process-wide services that belong
// to no PLM object; today the publisher of attribute modifications.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelPLMAttrModifEventManager.h"

class DESIGNMAP_HOST_API VelPLMGenericServices {
 public:
  // The process's attribute-modification event manager, made on the first
  // request, with one reference for the caller, who releases it. Every
  // request gives the same object until ResetAttrModifEventManager. Null on
  // the armed failure of service "GetAttrModifEventManager" (nothing made).
  static VelPLMAttrModifEventManager* GetAttrModifEventManager();
  // The same, as a result: S_OK with the manager (one reference for the
  // caller); the armed failure of service "GetAttrModifEventManager" with
  // manager null.
  static HRESULT GetAttrModifEventManager(VelPLMAttrModifEventManager*& manager);

  // The process lets go of its event manager, as at the end of a session of
  // the tool: the next request makes a new one, with no listener. Holders of
  // the former one keep a valid object. No fault injection.
  static void ResetAttrModifEventManager();
};
