// VelCkePLMDefinitions: the names of the PLM attributes that every PLM
// object may carry, as the database stores them. Name, external id,
// revision, title and description are standard: every object has them
// from its creation, the empty text when unset, so reading them never
// fails for want of a value. The others exist once set.
#pragma once

#include "VelHostExport.h"

class DESIGNMAP_HOST_API VelCkePLMDefinitions {
 public:
  static constexpr const char* Attribute_name = "name";
  static constexpr const char* Attribute_PLM_ExternalID = "external_id";
  static constexpr const char* Attribute_revision = "revision";
  static constexpr const char* Attribute_Title = "title";
  static constexpr const char* Attribute_description = "description";
  static constexpr const char* Attribute_V_Name = "V_Name";
  static constexpr const char* Attribute_maturity = "maturity";
  static constexpr const char* Attribute_V_maturity = "V_maturity";
  static constexpr const char* Attribute_project = "project";
  static constexpr const char* Attribute_V_project = "V_project";
  // Read-only attributes that the database keeps for every object.
  static constexpr const char* Attribute_modified = "modified";      // date of the last save (UTC)
  static constexpr const char* Attribute_C_modified = "C_modified";  // the same
  static constexpr const char* Attribute_C_created = "C_created";    // creation date (UTC)
  // The modification stamp: a new text on every save of the object.
  static constexpr const char* Attribute_ModificationStamp = "modification_stamp";
};
