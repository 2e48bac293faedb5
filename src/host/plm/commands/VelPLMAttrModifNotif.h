// VelPLMAttrModifNotif: the news that attributes of some PLM components
// changed (a representation's content and stamp after a restore, its
// attributes after a save), handed to the listeners of attribute
// modifications by VelCallbackManager::DispatchCallbacks.
//
// Counted: made with new, holding one reference for its maker, who releases
// it. It keeps one reference to each component it names, so a listener may
// use them for as long as it holds the notification.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHostExport.h"
#include "VelIPLMComponent.h"
#include "VelPLMLists.h"

#include <string>

class DESIGNMAP_HOST_API VelPLMAttrModifNotif : public VelBaseUnknown {
 public:
  // A notification about the components of the list, in its order; null
  // entries are left out. The list itself is not kept. No fault injection.
  explicit VelPLMAttrModifNotif(const VelListPtrVelIPLMComponent& components);

  // Number of components named.
  int GetComponentCount() const { return components_.Size(); }
  // The component at position 1..GetComponentCount(), without an added
  // reference (valid while the notification lives); raises VelError
  // (E_BOUNDS) outside that range.
  VelIPLMComponent* GetComponent(int position) const { return components_[position].Get(); }
  // True when one of the components is the PLM object of that physical id
  // (VelPLMSession::PhysicalIdOf); false for the empty text.
  bool Concerns(const std::string& physicalId) const;

 protected:
  ~VelPLMAttrModifNotif() override;

 private:
  VelListValVelIPLMComponent_var components_;
};
VEL_DECLARE_VAR(VelPLMAttrModifNotif);
