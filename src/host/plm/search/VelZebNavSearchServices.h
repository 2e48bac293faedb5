// VelZebNavSearchServices: makes the settings (metadata environments) of
// searches of the PLM database.
#pragma once

#include "VelHostExport.h"
#include "VelImmMetadataEnv.h"

class DESIGNMAP_HOST_API VelZebNavSearchServices {
 public:
  // Search kinds of BuildPLMSearchMetadataEnv.
  static constexpr int kPLMSearch = 0;  // PLM objects of the database by their attributes

  // A new environment with the defaults of VelImmMetadataEnv, with one
  // reference for the caller, who releases it. Null for a kind other than
  // kPLMSearch. Fault injection name "BuildPLMSearchMetadataEnv": null.
  static VelImmMetadataEnv* BuildPLMSearchMetadataEnv(int kind);

 private:
  VelZebNavSearchServices() = delete;
};
