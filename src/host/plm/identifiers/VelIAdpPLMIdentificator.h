// VelIAdpPLMIdentificator: the identity of one PLM object in the database, as
// a component hands it out. A VelPLMID is made from it
// (VelPLMID::GetPLMIDFromAdpIdentificator).
#pragma once

#include "VelBaseUnknown.h"
#include "VelHostExport.h"

#include <string>

class DESIGNMAP_HOST_API VelIAdpPLMIdentificator : public virtual VelBaseUnknown {
 public:
  // The object's physical id: 32 lower-case hexadecimal characters.
  virtual const std::string& PhysicalId() const = 0;
};
VEL_DECLARE_VAR(VelIAdpPLMIdentificator);
