// VelAdpProtectedCompletionParameters: how an opening completes the set of
// objects it is asked for (VelAdpProtectedOpener). Made by
// VelAdpProtectedCompletionParametersFactory; a value, copyable.
#pragma once

#include "VelHostExport.h"

class DESIGNMAP_HOST_API VelAdpProtectedCompletionParameters {
 public:
  enum Kind {
    // Authoring completion: the objects named are opened as they are, for
    // authoring; the session brings in nothing else with them (a product's
    // representations are reached through the product when needed).
    kAuthoring,
  };

  Kind GetKind() const { return kind_; }

 private:
  friend class VelAdpProtectedCompletionParametersFactory;
  explicit VelAdpProtectedCompletionParameters(Kind kind) : kind_(kind) {}

  Kind kind_;
};
