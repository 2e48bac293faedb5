#include "VelPLMGenericServices.h"

#include "VelPLMFaults.h"

#include <utility>

namespace {

// The process's reference to its event manager; empty until first asked.
VelPLMAttrModifEventManager_var& ProcessEventManager() {
  static VelPLMAttrModifEventManager_var manager;
  return manager;
}

}  // namespace

VelPLMAttrModifEventManager* VelPLMGenericServices::GetAttrModifEventManager() {
  VelPLMAttrModifEventManager* manager = nullptr;
  GetAttrModifEventManager(manager);
  return manager;
}

HRESULT VelPLMGenericServices::GetAttrModifEventManager(VelPLMAttrModifEventManager*& manager) {
  manager = nullptr;
  VEL_PLM_FAULT_POINT(GetAttrModifEventManager);
  VelPLMAttrModifEventManager_var& process = ProcessEventManager();
  if (!process.Get()) process = VelNewCounted<VelPLMAttrModifEventManager>();
  process->AddRef();
  manager = process.Get();
  return S_OK;
}

void VelPLMGenericServices::ResetAttrModifEventManager() {
  // Released after the slot is empty, so that a release that runs code
  // meets a consistent process state.
  VelPLMAttrModifEventManager_var gone;
  std::swap(gone, ProcessEventManager());
}
