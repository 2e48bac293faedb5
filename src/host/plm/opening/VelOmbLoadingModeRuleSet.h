// VelOmbLoadingModeRuleSet: the loading rules of one opening
// (VelAdpProtectedOpener::CompleteAndOpen): a default rule, which every
// component of the opening follows. A value; copyable.
#pragma once

#include "VelHostExport.h"
#include "VelOmbDefaultLoadingModeRule.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API VelOmbLoadingModeRuleSet {
 public:
  explicit VelOmbLoadingModeRuleSet(const VelOmbDefaultLoadingModeRule& defaultRule) : default_(defaultRule) {}
  // The set whose default rule is defaultMode, e.g. "AuthoringVisu_Mode".
  explicit VelOmbLoadingModeRuleSet(const VelUnicodeString& defaultMode) : default_(defaultMode) {}

  const VelOmbDefaultLoadingModeRule& DefaultRule() const { return default_; }
  // true when the session can open in the default rule's mode (only
  // VelOmbDefaultLoadingModeRule::kAuthoringVisuMode, compared exactly).
  bool IsSupported() const;

 private:
  VelOmbDefaultLoadingModeRule default_;
};
