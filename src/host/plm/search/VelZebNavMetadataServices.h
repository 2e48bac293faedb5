// VelZebNavMetadataServices: the knowledge types that searches are made on.
#pragma once

#include "VelHostExport.h"
#include "VelIType.h"
#include "VelString.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API VelZebNavMetadataServices {
 public:
  // The knowledge type of the PLM type typeName (for example "DmProduct" or
  // "VelPart", as VelPLMTypeH::GetIType names them): a dictionary type whose
  // GetName gives typeName back. An empty handle for an empty name. Fault
  // injection name "GetKweTypeFromType": an empty handle.
  static VelIType_var GetKweTypeFromType(const VelUnicodeString& typeName);
  static VelIType_var GetKweTypeFromType(const VelString& typeName);
  static VelIType_var GetKweTypeFromType(const char* typeName);

 private:
  VelZebNavMetadataServices() = delete;
};
