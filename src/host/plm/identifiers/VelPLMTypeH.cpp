/*
 * Wraps a non-empty type name in a new dictionary type per call.
 */
#include "VelPLMTypeH.h"

#include "VelPLMDictionaryType.h"

VelIType_var VelPLMTypeH::GetIType() const {
  if (name_.IsEmpty()) return VelIType_var();
  return VelVar<VelIType>::Adopt(new VelPLMDictionaryType(name_));
}
