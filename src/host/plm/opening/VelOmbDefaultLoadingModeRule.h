// VelOmbDefaultLoadingModeRule: the loading mode an opening uses for every
// component that no more specific rule names. A value; copyable.
#pragma once

#include "VelHostExport.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API VelOmbDefaultLoadingModeRule {
 public:
  // The authoring visualisation mode: components open for authoring, with
  // their visualisation. The only mode the session opens in.
  static constexpr const char* kAuthoringVisuMode = "AuthoringVisu_Mode";

  // The rule for mode (kept as given; CompleteAndOpen checks it).
  explicit VelOmbDefaultLoadingModeRule(const VelUnicodeString& mode) : mode_(mode) {}

  const VelUnicodeString& Mode() const { return mode_; }

 private:
  VelUnicodeString mode_;
};
