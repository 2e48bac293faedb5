// VelPLMAggregatedRepInstance: one representation instance under a product
// (internal), made by the product's structure listing
// (VelPLMProduct::ListAggregatedEntities). It knows the id of the
// representation it names; the representation's live object is bound when
// asked for.
//
// Named apart from the PLM database's VelPLMRepInstance record
// (VelPLMStoreTypes.h): two classes of one name in one program would share
// their inline member symbols.
#pragma once

#include "VelIPLMNavRepInstance.h"

#include <string>

class VelPLMAggregatedRepInstance : public VelIPLMNavRepInstance {
 public:
  explicit VelPLMAggregatedRepInstance(std::string representationId)
      : representationId_(std::move(representationId)) {}

  // VelIPLMNavRepInstance (VelPLMAggregatedRepInstance.cpp). Service name
  // "GetRepReference" for fault injection. The reference is the
  // representation's live object (VelPLMSession::Bind), which also offers
  // the component, navigation and physical views.
  HRESULT GetRepReference(VelBaseUnknown*& reference) override;

 protected:
  ~VelPLMAggregatedRepInstance() override = default;

 private:
  std::string representationId_;
};
