/*
 * Looks up the dictionary type of a PLM type name; the other overloads forward to the
 * VelUnicodeString one, where the fault check sits.
 */
#include "VelZebNavMetadataServices.h"

#include "VelPLMFaults.h"
#include "VelPLMTypeH.h"

VelIType_var VelZebNavMetadataServices::GetKweTypeFromType(const VelUnicodeString& typeName) {
  if (FAILED(VelPLMFaults::Check(VelPLMFaultPoint::GetKweTypeFromType))) return VelIType_var();
  return VelPLMTypeH(VelString(typeName)).GetIType();
}

VelIType_var VelZebNavMetadataServices::GetKweTypeFromType(const VelString& typeName) {
  return GetKweTypeFromType(typeName.ToUnicode());
}

VelIType_var VelZebNavMetadataServices::GetKweTypeFromType(const char* typeName) {
  // A null pointer counts as the empty name.
  return GetKweTypeFromType(VelUnicodeString(typeName ? typeName : ""));
}
