// VelPLMID_Simple: the simple form of a PLM identifier: one physical object.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelPLMID_Any.h"

#include <string>

class DESIGNMAP_HOST_API VelPLMID_Simple {
 public:
  VelPLMID_Simple() = default;
  explicit VelPLMID_Simple(std::string physicalId) : physicalId_(std::move(physicalId)) {}
  // S_OK with the physical identifier; E_FAIL for an empty one.
  HRESULT GetPhysicalId(VelPLMID_Any& any) const;

 private:
  std::string physicalId_;
};
