/*
 * Makes the completion value, whose private constructor is open to this factory as a friend.
 */
#include "VelAdpProtectedCompletionParametersFactory.h"

VelAdpProtectedCompletionParameters VelAdpProtectedCompletionParametersFactory::Authoring() {
  return VelAdpProtectedCompletionParameters();
}
