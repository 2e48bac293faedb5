// VelAdpProtectedCompletionParametersFactory: the completion parameters of
// openings.
#pragma once

#include "VelAdpProtectedCompletionParameters.h"
#include "VelHostExport.h"

class DESIGNMAP_HOST_API VelAdpProtectedCompletionParametersFactory {
 public:
  // The authoring completion (see VelAdpProtectedCompletionParameters).
  static VelAdpProtectedCompletionParameters Authoring();

 private:
  VelAdpProtectedCompletionParametersFactory() = delete;
};
