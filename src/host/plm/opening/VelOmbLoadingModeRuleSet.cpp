/*
 * Accepts a rule set when its default mode equals kAuthoringVisuMode exactly.
 */
#include "VelOmbLoadingModeRuleSet.h"

bool VelOmbLoadingModeRuleSet::IsSupported() const {
  return default_.Mode() == VelUnicodeString(VelOmbDefaultLoadingModeRule::kAuthoringVisuMode);
}
