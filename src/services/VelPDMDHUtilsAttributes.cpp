// PLM attributes: one attribute of a component read or written as text, a
// product's maturity and display name, and the name and picture of a person
// of the PLM people directory.
#include "VelPDMDHUtils.h"

#include "PLMIPosAccessService.h"
#include "PLMIPosPerson.h"
#include "PLMIPosPersonQueryService.h"
#include "VelCkeObjectAttrReadServices.h"
#include "VelCkeObjectAttrWriteServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelICkeObject.h"
#include "VelLists.h"
#include "VelOmbLifeCycleRootsBag.h"

HRESULT VelPDMDHUtils::GetPLMAttribute(const VelIPLMComponent_var& component, const VelUnicodeString& name,
                                       VelUnicodeString& value) {
  const VelICkeObject_var object(component);
  if (object.Get() == nullptr) return E_FAIL;
  return VelCkeObjectAttrReadServices::GetValueAsString(object, name, value);
}

HRESULT VelPDMDHUtils::SetPLMAttribute(const VelIPLMComponent_var& component, VelUnicodeString name,
                                       VelUnicodeString value) {
  const VelICkeObject_var object(component);
  if (object.Get() == nullptr) return E_FAIL;
  return VelCkeObjectAttrWriteServices::SetValueWithString(object, name, value);
}

HRESULT VelPDMDHUtils::GetProductMaturity(const VelIPLMComponent_var& product, VelUnicodeString& maturity) {
  maturity = VelUnicodeString();
  const HRESULT hr = GetPLMAttribute(product, VelCkePLMDefinitions::Attribute_maturity, maturity);
  if (hr == S_OK) return hr;
  return GetPLMAttribute(product, VelCkePLMDefinitions::Attribute_V_maturity, maturity);
}

VelUnicodeString VelPDMDHUtils::GetProductDisplayName(VelIPLMComponent_var& product) {
  VelUnicodeString title;
  if (SUCCEEDED(GetPLMAttribute(product, VelCkePLMDefinitions::Attribute_Title, title))) return title;
  VelUnicodeString name;
  if (SUCCEEDED(GetPLMAttribute(product, VelCkePLMDefinitions::Attribute_V_Name, name))) return name;
  return VelUnicodeString();
}

HRESULT VelPDMDHUtils::GetPLMPosInfo(const VelUnicodeString& login, VelUnicodeString& name, VelUnicodeString& image) {
  name = VelUnicodeString();

  // Without a people access service or a person query service there is no
  // one to ask: the host leaves that ending open; the call fails with
  // E_FAIL, the image untouched, as for a login that matches no person.
  PLMIPosAccessService* accessPointer = nullptr;
  HRESULT hr = GetPosAccessService(accessPointer);
  const PLMIPosAccessService_var access = PLMIPosAccessService_var::Adopt(accessPointer);
  if (FAILED(hr) || access.Get() == nullptr) return E_FAIL;
  PLMIPosPersonQueryService* queryPointer = nullptr;
  hr = access->GetPersonQueryService(queryPointer);
  const PLMIPosPersonQueryService_var query = PLMIPosPersonQueryService_var::Adopt(queryPointer);
  if (FAILED(hr) || query.Get() == nullptr) return E_FAIL;

  VelListValVelUnicodeString logins;
  logins.Append(login);
  VelListValVelBaseUnknown_var answers;
  VelOmbLifeCycleRootsBag bag;
  hr = query->QueryPersons(logins, answers, bag);
  if (FAILED(hr) || answers.Size() == 0) return E_FAIL;

  const PLMIPosPerson_var person(answers[1]);
  if (person.Get() == nullptr) return hr;
  person->GetImage(image);
  return person->GetName(name);
}
