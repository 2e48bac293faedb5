// Access rights, locks and component state: dirty components, access rights,
// the current user, the security texts and collaborative space of the PLM
// connection, new components, writeable space, reservations, authorisation
// in the space, and the "PLMRefresh" command.
#include "VelPDMDHUtils.h"

#include "VelAfrCommandHeaderArgs.h"
#include "VelBoxing.h"
#include "VelCkeObjectAttrReadServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelCkePLMNavPublicServices.h"
#include "VelCommandHeader.h"
#include "VelComponentId.h"
#include "VelICkeObject.h"
#include "VelIPLMCompConnectionInstance.h"
#include "VelIPLMSecurityContext.h"
#include "VelIType.h"
#include "VelImmPLMScopeServices.h"
#include "VelPLMIterationWebServices.h"
#include "VelZebNavConnectionServices.h"

namespace {

HRESULT ReadAttribute(const VelICkeObject_var& object, const VelUnicodeString& name, VelUnicodeString& value) {
  if (object.Get() == nullptr) return E_FAIL;
  return VelCkeObjectAttrReadServices::GetValueAsString(object, name, value);
}

}  // namespace

HRESULT VelPDMDHUtils::AreComponentsDirty(VelListValVelBaseUnknown_var& items, VelListValVelBoolean& flags) {
  // A null item has no underlying object to ask about; the call ends in
  // E_FAIL with the flags list as it was, before the host is asked.
  for (const VelBaseUnknown_var& item : items) {
    if (item.Get() == nullptr) return E_FAIL;
  }

  VelListPtrVelBaseUnknown objects;
  VelRawCollint dirty;
  for (const VelBaseUnknown_var& item : items) {
    // A component is asked for its underlying object (flag 0); any other
    // object goes as it is, and the host reads it as not dirty.
    VelIPLMComponent_var component(item);
    objects.Append(component.Get() != nullptr ? component->GetUnderlyingObject(0) : item.Get());
    dirty.Append(0);
  }
  // A failed detection leaves every integer at 0: the flags read false.
  VelImmPLMScopeServices::DetectDirtyComponents(objects, dirty, nullptr);
  for (int i = 1; i <= dirty.Size(); ++i) flags.Append(VelBoolean(dirty[i] != 0));
  return S_OK;
}

HRESULT VelPDMDHUtils::DoesUserHaveAccess(VelIPLMComponent_var component, VelUnicodeString access, bool& granted) {
  granted = false;
  // A null component names no object to ask about: E_FAIL, granted false.
  if (component.Get() == nullptr) return E_FAIL;

  VelIAdpPLMIdentificator* identificatorPointer = nullptr;
  HRESULT hr = component->GetAdpIdentificator(identificatorPointer);
  const VelIAdpPLMIdentificator_var identificator = VelIAdpPLMIdentificator_var::Adopt(identificatorPointer);
  if (FAILED(hr) || identificator.Get() == nullptr) return hr;
  VelUnicodeString physicalId;
  hr = GetPhysicalId(identificator, physicalId);
  if (SUCCEEDED(hr) && !physicalId.IsEmpty()) {
    return VelPLMIterationWebServices::DoesUserHaveAccess(physicalId, access, granted);
  }
  return hr;
}

HRESULT VelPDMDHUtils::GetCurrentUserInfo(VelUnicodeString& login, VelUnicodeString& name, VelUnicodeString& image) {
  const HRESULT hr = VelZebNavConnectionServices::GetCurrentUserId(login);
  if (FAILED(hr)) return hr;
  if (login.IsEmpty()) return hr;  // name and image stay as they were
  return GetPLMPosInfo(login, name, image);
}

HRESULT VelPDMDHUtils::GetSecurityInformation(VelUnicodeString& text1, VelUnicodeString& text2,
                                              VelUnicodeString& text3, VelUnicodeString& text4) {
  text1 = VelUnicodeString();
  VelIPLMCompConnectionInstance* connectionPointer = nullptr;
  const HRESULT connected = GetConnectedInstance(&connectionPointer);
  const VelIPLMCompConnectionInstance_var connection = VelIPLMCompConnectionInstance_var::Adopt(connectionPointer);
  if (FAILED(connected) || connection.Get() == nullptr) return E_FAIL;

  VelIPLMSecurityContext* contextPointer = nullptr;
  HRESULT hr = connection->GetSecurityContext(contextPointer);
  const VelIPLMSecurityContext_var context = VelIPLMSecurityContext_var::Adopt(contextPointer);
  if (FAILED(hr) || context.Get() == nullptr) return hr;
  // The host hands out role, organization, collaborative space and context,
  // in that order: text 1 is the organization, text 2 the role, text 3 the
  // collaborative space, text 4 the context.
  VelString role, organization, space, securityContext;
  hr = context->GetSecurityTexts(role, organization, space, securityContext);
  if (SUCCEEDED(hr)) {
    text1 = VelUnicodeString(organization);
    text2 = VelUnicodeString(role);
    text3 = VelUnicodeString(space);
    text4 = VelUnicodeString(securityContext);
  }
  return hr;
}

HRESULT VelPDMDHUtils::GetCurrentCollabSpaceName(VelUnicodeString& name) {
  VelUnicodeString text1, text2, space, text4;
  const HRESULT hr = GetSecurityInformation(text1, text2, space, text4);
  if (SUCCEEDED(hr)) name = space;
  return hr;
}

HRESULT VelPDMDHUtils::IsComponentNew(VelIPLMComponent* component, bool& isNew) {
  isNew = false;
  // A null component is no component at all, new or not: E_FAIL, before the
  // session is asked (its id would be the null id, answered as unknown).
  if (component == nullptr) return E_FAIL;

  const VelUnicodeString projectAttribute = VelCkePLMNavPublicServices::GetProjectAttributeName(VelIType_var());
  VelUnicodeString project;
  HRESULT hr = ReadAttribute(VelICkeObject_var(component), projectAttribute, project);
  if (SUCCEEDED(hr)) {
    isNew = !project.IsEmpty();
    return hr;
  }

  // Status 1 is the host's "saved in the database, unchanged since": such a
  // component is not new.
  const VelComponentId id = VelComponentId::Get(component);
  isNew = true;
  int status = 0;
  hr = id.GetTodoStatus(0, status);
  if (SUCCEEDED(hr) && status == VelComponentId::kStatusSaved) isNew = false;
  return hr;
}

HRESULT VelPDMDHUtils::IsCurrentCollabSpaceWriteable(bool& writable) {
  // Every collaborative space of this host accepts writes; no PLM call is
  // needed to know it.
  writable = true;
  return S_OK;
}

HRESULT VelPDMDHUtils::IsItemLocked(const VelBaseUnknown_var& item, bool& byMe, bool& byOther,
                                    VelUnicodeString& reservedBy) {
  HRESULT hr = E_FAIL;
  reservedBy = VelUnicodeString();
  byMe = false;
  byOther = false;
  if (VelICkeObject_var(item).Get() == nullptr) return E_FAIL;

  const VelUnicodeString attribute = VelCkePLMNavPublicServices::GetReservedByAttributeNameFromObject(item);
  const VelIPLMComponent_var component(item);
  if (component.Get() != nullptr) hr = ReadAttribute(VelICkeObject_var(component), attribute, reservedBy);

  if (SUCCEEDED(hr) && !reservedBy.IsEmpty()) {
    VelUnicodeString login;
    if (SUCCEEDED(VelZebNavConnectionServices::GetCurrentUserId(login))) {
      // Compare answers a value above 0 for equal texts.
      if (login.Compare(reservedBy) > 0) {
        byMe = true;
      } else {
        byOther = true;
      }
    }
  }
  return hr;
}

HRESULT VelPDMDHUtils::IsPrdAuthorizedInCurrentCS(VelIPLMComponent_var product, bool& authorized) {
  authorized = false;
  // A null product belongs to no space: E_FAIL, not the "no project, so
  // authorised" answer that its failed reads would otherwise give.
  if (product.Get() == nullptr) return E_FAIL;

  const VelICkeObject_var object(product);
  VelUnicodeString project;
  const HRESULT read = ReadAttribute(object, VelUnicodeString(VelCkePLMDefinitions::Attribute_project), project);
  if (FAILED(read) && project.IsEmpty()) {
    ReadAttribute(object, VelUnicodeString(VelCkePLMDefinitions::Attribute_V_project), project);
  }
  if (project.IsEmpty()) {
    authorized = true;
    return S_OK;
  }

  VelUnicodeString space;
  const HRESULT hr = GetCurrentCollabSpaceName(space);
  // Compare answers 0 for different texts.
  authorized = project.Compare(space) != 0;
  return hr;
}

void VelPDMDHUtils::RefreshPLMComponent(const VelListValVelBaseUnknown_var& components) {
  VelCommandHeader* header = VelCommandHeader::GetHeaderFromList("PLMRefresh", 0);
  if (header == nullptr) {
    header = CreateCmdHdrArgs("PLMRefresh", "VelAuthoringBaseUI", "VelAuthCmdRefresh", nullptr, "", "VelImmZebBaseUI",
                              1);
    if (header == nullptr) return;
  }

  const VelAfrCommandHeaderArgs_var args = VelAfrCommandHeaderArgs_var::Adopt(header->GetArgs());
  // Without an argument object there is nothing to hand the command: the
  // refresh does not run.
  if (args.Get() == nullptr) return;

  static const VelString toRefresh("ToRefresh");
  static const VelString silent("Silent");
  VelBaseUnknown_var boxedComponents = VelBoxingOfVelListValVelBaseUnknown_var::Box(components);
  VelBaseUnknown_var boxedSilent = VelBoxingOfint::Box(1);
  // Mode 0: each value replaces the one its name had (the host's meaning).
  args->Set(toRefresh, boxedComponents, 0);
  args->Set(silent, boxedSilent, 0);

  header->StartCommand();

  args->RemoveAll();
  // The arguments and the boxed values go with their handles; the header
  // stays in the host's list for the next call.
}
