// The 3D shape and the other representations of a product: found among the
// entities that the product's navigation reference aggregates.
#include "VelPDMDHUtils.h"

#include "VelIPLMNavEntity.h"
#include "VelIPLMNavRepInstance.h"
#include "VelIPLMNavRepReference.h"
#include "VelIPLMNavReference.h"
#include "VelIPsiRepresentationReference.h"
#include "VelPLMLists.h"

namespace {

const char* const kShapeType = "VelPart";

typedef VelListVal<VelIPLMNavEntity_var> AggregatedEntities;

// Lists the entities aggregated under reference, with the options 1 and 3;
// entities takes over the reference that each one comes with.
HRESULT List(const VelIPLMNavReference_var& reference, AggregatedEntities& entities) {
  VelListPtrVelIPLMNavEntity listed;
  const HRESULT hr = reference->ListAggregatedEntities(listed, 1, 3);
  for (VelIPLMNavEntity* entity : listed) entities.Append(VelIPLMNavEntity_var::Adopt(entity));
  return hr;
}

// The representation reference that instance names, as a counted handle
// (empty when none came back); hr gets the request's result.
VelBaseUnknown_var ReferenceOf(const VelIPLMNavRepInstance_var& instance, HRESULT& hr) {
  VelBaseUnknown* reference = nullptr;
  hr = instance->GetRepReference(reference);
  return VelBaseUnknown_var::Adopt(reference);
}

// A physical representation reference that answers yes to its yes/no query
// and whose type text is "VelPart".
bool IsShape(const VelBaseUnknown_var& reference) {
  const VelIPsiRepresentationReference_var physical(reference);
  if (physical.Get() == nullptr) return false;
  bool yes = false;
  if (FAILED(physical->IsPhysical(yes)) || !yes) return false;
  VelUnicodeString type;
  if (FAILED(physical->GetRepresentationType(type))) return false;
  return type == VelUnicodeString(kShapeType);
}

}  // namespace

VelIPLMNavRepInstance_var VelPDMDHUtils::Get3DShapeRepInstance(VelIPLMComponent* product) {
  const VelIPLMNavReference_var reference(product);
  if (reference.Get() == nullptr) return VelIPLMNavRepInstance_var();
  AggregatedEntities entities;
  if (FAILED(List(reference, entities))) return VelIPLMNavRepInstance_var();
  for (const VelIPLMNavEntity_var& entity : entities) {
    const VelIPLMNavRepInstance_var instance(entity);
    if (instance.Get() == nullptr) continue;
    HRESULT hr = S_OK;
    const VelBaseUnknown_var representation = ReferenceOf(instance, hr);
    if (SUCCEEDED(hr) && representation.Get() != nullptr && IsShape(representation)) return instance;
  }
  return VelIPLMNavRepInstance_var();
}

VelBaseUnknown_var VelPDMDHUtils::Get3DShapeRepRef(VelIPLMComponent* product) {
  const VelIPLMNavRepInstance_var instance = Get3DShapeRepInstance(product);
  if (instance.Get() == nullptr) return VelBaseUnknown_var();
  HRESULT hr = S_OK;
  const VelIPLMNavRepReference_var reference(ReferenceOf(instance, hr));
  return VelBaseUnknown_var(reference);
}

HRESULT VelPDMDHUtils::GetProduct3DShapeRepReference(const VelIPLMComponent_var& product, VelIPLMComponent_var& rep) {
  const VelIPLMComponent_var underlying(product->GetUnderlyingObject(0));
  const VelIPLMNavRepInstance_var instance = Get3DShapeRepInstance(underlying.Get());
  if (instance.Get() == nullptr) return E_FAIL;
  HRESULT hr = S_OK;
  const VelIPLMNavRepReference_var reference(ReferenceOf(instance, hr));
  const VelIPLMComponent_var component(reference);
  // The result says whether this call found a reference: a caller's handle
  // left in rep from before is not taken for one (it stays as it was).
  if (component.Get() == nullptr) return E_FAIL;
  rep = component;
  return S_OK;
}

HRESULT VelPDMDHUtils::GetProductNon3DShapeAggregatedRepReferences(VelIPLMComponent_var product,
                                                                   VelListValVelIPLMComponent_var& reps) {
  const VelIPLMNavReference_var reference(product);
  if (reference.Get() == nullptr) return E_FAIL;
  AggregatedEntities entities;
  HRESULT hr = List(reference, entities);
  if (FAILED(hr) || entities.Size() == 0) return hr;
  for (const VelIPLMNavEntity_var& entity : entities) {
    const VelIPLMNavRepInstance_var instance(entity);
    if (instance.Get() == nullptr) continue;
    const VelBaseUnknown_var representation = ReferenceOf(instance, hr);
    if (representation.Get() == nullptr) continue;
    const VelIPLMNavRepReference_var navigation(representation);
    bool accompanying = false;
    const bool taken = (navigation.Get() != nullptr && SUCCEEDED(navigation->IsAccompanying(accompanying)) &&
                        accompanying) ||
                       !IsShape(representation);
    if (!taken) continue;
    const VelIPLMComponent_var component(representation);
    if (component.Get() != nullptr) reps.Append(component);
  }
  return hr;
}
