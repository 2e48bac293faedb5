// VelPLMID_Any: the physical identifier of a PLM object, as a UUID.
#pragma once

#include "VelDbBinary.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"

#include <string>

class DESIGNMAP_HOST_API VelPLMID_Any {
 public:
  VelPLMID_Any() = default;
  explicit VelPLMID_Any(std::string physicalId) : physicalId_(std::move(physicalId)) {}
  // The UUID's 16 bytes. S_OK; E_FAIL when the identifier is empty or not 32
  // hexadecimal characters (bytes untouched).
  HRESULT GetVelUuid(VelDbBinary& bytes) const;

 private:
  std::string physicalId_;
};
