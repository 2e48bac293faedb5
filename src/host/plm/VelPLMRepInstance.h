// VelPLMRepInstance: one representation instance under a product
// (internal), made by the product's structure listing.
#pragma once

#include "VelIPLMNavRepInstance.h"

#include <string>

class VelPLMRepInstance : public VelIPLMNavRepInstance {
 public:
  VelPLMRepInstance(std::string instanceId, std::string representationId)
      : instanceId_(std::move(instanceId)), representationId_(std::move(representationId)) {}
  const std::string& InstanceId() const { return instanceId_; }
  const std::string& RepresentationId() const { return representationId_; }

  // VelIPLMNavRepInstance (VelPLMProductStructure.cpp)
  HRESULT GetRepReference(VelBaseUnknown*& reference) override;

 private:
  std::string instanceId_;
  std::string representationId_;
};
