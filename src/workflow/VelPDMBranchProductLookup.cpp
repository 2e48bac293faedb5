/*
 * Tries the session first and turns to the database only when that gives no component. What the
 * database finds is then opened into bag through its identificator, and a failure on the way gives
 * a null result.
 */
#include "VelPDMBranchProductLookup.h"

#include "VelPDMDHUtils.h"

VelIPLMComponent_var VelPDMBranchLookUpProduct(const VelUnicodeString& productId, const VelUnicodeString& repId,
                                               VelOmbLifeCycleRootsBag& bag) {
  VelIPLMComponent_var inSession;
  if (SUCCEEDED(VelPDMDHUtils::GetInSessionProduct(productId, repId, inSession)) && inSession.Get() != nullptr) {
    return inSession;
  }

  VelUnicodeString id(productId);
  VelIPLMComponent_var found;
  VelIAdpPLMIdentificator* foundIdentificator = nullptr;
  HRESULT hr = VelPDMDHUtils::GetComponentAndAdpID(id, found, foundIdentificator);
  // This identificator is not used: the component is asked for its own below. It is released ahead
  // of the check, so a look-up that fails after setting it leaks no reference.
  if (foundIdentificator != nullptr) foundIdentificator->Release();
  if (FAILED(hr) || found.Get() == nullptr) return VelIPLMComponent_var();

  VelIAdpPLMIdentificator* identificator = nullptr;
  hr = found->GetAdpIdentificator(identificator);
  if (FAILED(hr) || identificator == nullptr) {
    if (identificator != nullptr) identificator->Release();
    return VelIPLMComponent_var();
  }
  VelIPLMComponent* opened = nullptr;
  hr = VelPDMDHUtils::GetOpenComponent(bag, identificator, &opened);
  // An opening may hand out a component with a failure: that product was
  // not opened as asked, so it is not taken.
  VelIPLMComponent_var product;
  if (SUCCEEDED(hr) && opened != nullptr) product = opened;
  if (opened != nullptr) opened->Release();
  identificator->Release();
  return product;
}
