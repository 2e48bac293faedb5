// VelAdpProtectedCompletionParameters: how an opening completes the set of
// objects it is asked for (VelAdpProtectedOpener). Made by
// VelAdpProtectedCompletionParametersFactory; a value, copyable.
//
// The session completes in one way only, for authoring: the objects named
// are opened as they are, for authoring; the session brings in nothing else
// with them (a product's representations are reached through the product
// when needed). The value therefore carries nothing of its own.
#pragma once

#include "VelHostExport.h"

class DESIGNMAP_HOST_API VelAdpProtectedCompletionParameters {
 private:
  friend class VelAdpProtectedCompletionParametersFactory;
  VelAdpProtectedCompletionParameters() = default;
};
