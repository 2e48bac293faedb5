// The names of the attributes that identifiers are read from and found
// objects are matched by, as host texts made once instead of at every read
// (internal to the services, not installed).
#pragma once

#include "VelCkePLMDefinitions.h"
#include "VelUnicodeString.h"

struct VelPDMDHAttributeNames {
  const VelUnicodeString name{VelCkePLMDefinitions::Attribute_name};
  const VelUnicodeString externalId{VelCkePLMDefinitions::Attribute_PLM_ExternalID};
  const VelUnicodeString revision{VelCkePLMDefinitions::Attribute_revision};
  const VelUnicodeString title{VelCkePLMDefinitions::Attribute_Title};
  const VelUnicodeString vName{VelCkePLMDefinitions::Attribute_V_Name};

  static const VelPDMDHAttributeNames& Get() {
    static const VelPDMDHAttributeNames names;
    return names;
  }
};
