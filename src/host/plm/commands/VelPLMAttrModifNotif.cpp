/*
 * Takes a counted reference to each listed component, so the notification does not depend on the
 * caller's list, and matches components by physical id.
 */
#include "VelPLMAttrModifNotif.h"

#include "VelPLMSession.h"

VelPLMAttrModifNotif::VelPLMAttrModifNotif(const VelListPtrVelIPLMComponent& components) {
  for (VelIPLMComponent* component : components) {
    if (component) components_.Append(VelIPLMComponent_var(component));
  }
}

VelPLMAttrModifNotif::~VelPLMAttrModifNotif() = default;

bool VelPLMAttrModifNotif::Concerns(const std::string& physicalId) const {
  // Keeps the empty text from matching a component that has no physical id.
  if (physicalId.empty()) return false;
  for (int position = 1; position <= components_.Size(); ++position) {
    if (VelPLMSession::PhysicalIdOf(components_[position].Get()) == physicalId) return true;
  }
  return false;
}
