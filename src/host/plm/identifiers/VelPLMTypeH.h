// VelPLMTypeH: a handle on a PLM type, made from a component's adaptor type.
#pragma once

#include "VelHostExport.h"
#include "VelIType.h"
#include "VelString.h"

class DESIGNMAP_HOST_API VelPLMTypeH {
 public:
  VelPLMTypeH() = default;
  explicit VelPLMTypeH(const VelString& adaptorType) : name_(adaptorType) {}
  // The dictionary type; an empty handle for an empty adaptor type.
  VelIType_var GetIType() const;

 private:
  VelString name_;
};
