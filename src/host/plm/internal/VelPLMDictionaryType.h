// VelPLMDictionaryType: the dictionary type of a PLM type name (internal).
#pragma once

#include "VelIType.h"

class VelPLMDictionaryType : public VelIType {
 public:
  explicit VelPLMDictionaryType(const VelString& name) : name_(name) {}
  HRESULT GetName(VelString& name) override {
    if (name_.IsEmpty()) return E_FAIL;
    name = name_;
    return S_OK;
  }

 private:
  VelString name_;
};
