/*
 * Answers with fixed attribute names: no method looks at its argument, so a null type or object
 * gets the same text as a real one.
 */
#include "VelCkePLMNavPublicServices.h"

#include "VelCkePLMDefinitions.h"

VelUnicodeString VelCkePLMNavPublicServices::GetModificationAttributeName(const VelIType_var&) {
  return VelUnicodeString(VelCkePLMDefinitions::Attribute_ModificationStamp);
}

VelUnicodeString VelCkePLMNavPublicServices::GetProjectAttributeName(const VelIType_var&) {
  return VelUnicodeString(VelCkePLMDefinitions::Attribute_project);
}

VelUnicodeString VelCkePLMNavPublicServices::GetReservedByAttributeNameFromObject(const VelBaseUnknown_var&) {
  return VelUnicodeString("V_CheckedOutUser");
}
