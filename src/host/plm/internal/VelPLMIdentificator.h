// VelPLMIdentificator: the identificator of a PLM object (internal).
#pragma once

#include "VelIAdpPLMIdentificator.h"

#include <string>

class VelPLMIdentificator : public VelIAdpPLMIdentificator {
 public:
  explicit VelPLMIdentificator(std::string id) : id_(std::move(id)) {}
  const std::string& PhysicalId() const override { return id_; }

 private:
  std::string id_;
};
