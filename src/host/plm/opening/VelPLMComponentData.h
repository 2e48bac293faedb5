// VelPLMComponentData: the components that an opening opened
// (VelAdpProtectedOpener::CompleteAndOpen fills it), each with the PLM
// identifier it was opened by, in the order of the opening. A value owned by
// the caller; it holds one reference per component and releases them when it
// goes.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIPLMComponent.h"
#include "VelPLMID.h"
#include "VelPLMInterfaceIds.h"
#include "VelPLMLists.h"
#include "VelUuid.h"

#include <utility>
#include <vector>

class VelAdpProtectedOpener;

class DESIGNMAP_HOST_API VelPLMComponentData {
 public:
  VelPLMComponentData() = default;

  // Appends every component, in order, to list; each entry carries one
  // reference for the caller, who releases it.
  void GetList(VelListPtrVelIPLMComponent& list) const;

  // The component opened by id, as interface iid, with one reference for the
  // caller. S_OK; E_FAIL when no component was opened by id; E_NOINTERFACE
  // for an iid other than IID_VelIPLMComponent. On failure object is
  // untouched. With void*& the pointer is a VelIPLMComponent*. Fault
  // injection name "GetComponent": the armed failure, object untouched.
  HRESULT GetComponent(const VelPLMID& id, const VelUuid& iid, void*& object) const;
  HRESULT GetComponent(const VelPLMID& id, const VelUuid& iid, VelIPLMComponent*& component) const;

  // Number of components held.
  int Size() const { return static_cast<int>(components_.size()); }

 private:
  friend class VelAdpProtectedOpener;
  // Adds component under id unless id is there already.
  void Add(const VelPLMID& id, VelIPLMComponent* component);

  std::vector<std::pair<VelPLMID, VelIPLMComponent_var>> components_;
};
