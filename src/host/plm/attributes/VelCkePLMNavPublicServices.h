// VelCkePLMNavPublicServices: the names of the attributes that the PLM
// database gives per type or per object.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHostExport.h"
#include "VelIType.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API VelCkePLMNavPublicServices {
 public:
  // The attribute holding the modification stamp (the same for every type).
  static VelUnicodeString GetModificationAttributeName(const VelIType_var& type);
  // The attribute naming the collaborative project of an object.
  static VelUnicodeString GetProjectAttributeName(const VelIType_var& type);
  // The attribute holding the login that reserves the object (empty when it
  // is free); only documents can be reserved.
  static VelUnicodeString GetReservedByAttributeNameFromObject(const VelBaseUnknown_var& object);
};
