// VelPLMProduct: the live object of a product reference (internal): the
// product structure (its aggregated representation instances) and the
// documents attached to it.
#pragma once

#include "VelIPLMDocumentedReference.h"
#include "VelIPLMNavReference.h"
#include "VelPLMObject.h"

class VelPLMProduct : public VelPLMObject, public VelIPLMNavReference, public VelIPLMDocumentedReference {
 public:
  VelPLMProduct(std::string id, std::string type) : VelPLMObject(std::move(id), std::move(type)) {}

  // VelIPLMNavReference (VelPLMProductStructure.cpp)
  HRESULT ListAggregatedEntities(VelListPtrVelIPLMNavEntity& entities, int what, int depth) override;
  // VelIPLMDocumentedReference (VelPLMProductDocuments.cpp)
  HRESULT ListDocuments(VelListPtrVelIPLMComponent& documents) override;
  HRESULT AttachDocument(VelILinkableObject* document, VelBaseUnknown* environment, VelBaseUnknown*& link) override;
  HRESULT DetachDocument(VelBaseUnknown* document) override;
  VelBaseUnknown* GetReferenceObject(int flag) override;
};
