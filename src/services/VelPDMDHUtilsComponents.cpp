// Session components and identifiers: the link from design-history
// identifiers to the live PLM objects behind them (session look-up, database
// search, opening), physical identifiers and the connected instance.
#include "VelPDMDHUtils.h"

#include "VelAdpErrorMonitor.h"
#include "VelAdpErrorMonitorFactory.h"
#include "VelAdpProtectedCompletionParametersFactory.h"
#include "VelAdpProtectedOpener.h"
#include "VelCkeObjectAttrReadServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelDbBinary.h"
#include "VelICkeObject.h"
#include "VelIPLMCompConnectionInstance.h"
#include "VelIPLMCompConnectionService.h"
#include "VelImmMetadataEnv.h"
#include "VelImmSearchEngine.h"
#include "VelOmbDefaultLoadingModeRule.h"
#include "VelOmbLoadingModeRuleSet.h"
#include "VelPLMComponentData.h"
#include "VelPLMComponentInterfacesServices.h"
#include "VelPLMComponentServices.h"
#include "VelPLMID.h"
#include "VelPLMIDSet.h"
#include "VelPLMID_Any.h"
#include "VelPLMID_Simple.h"
#include "VelPLMInterfaceIds.h"
#include "VelPLMRepositoryName.h"
#include "VelPLMUIManagementServices.h"
#include "VelUuid.h"
#include "VelZebNavMetadataServices.h"
#include "VelZebNavSearchServices.h"

#include <vector>

namespace {

// The window status of a component shown in an editor window.
constexpr int kShownInWindow = 3;

// Searches by name first and by external identifier when the name search
// does not answer S_OK exactly (it found nothing or failed).
HRESULT SearchByNameThenExternalId(const VelListValVelUnicodeString& names, const VelUnicodeString& typeName,
                                   VelListPtrVelIZebNavObjAttrRead& found) {
  HRESULT hr = VelPDMDHUtils::SearchForDocument(names, found, typeName, VelCkePLMDefinitions::Attribute_name);
  if (hr != S_OK) {
    hr = VelPDMDHUtils::SearchForDocument(names, found, typeName, VelCkePLMDefinitions::Attribute_PLM_ExternalID);
  }
  return hr;
}

HRESULT ReadAttribute(VelBaseUnknown* object, const char* name, VelUnicodeString& value) {
  VelICkeObject_var knowledge(object);
  if (knowledge.Get() == nullptr) return E_FAIL;
  return VelCkeObjectAttrReadServices::GetValueAsString(knowledge, VelUnicodeString(name), value);
}

// Releases the entries of an opened list from the last to the first, each
// removed from the list before its release.
void ReleaseOpened(VelListPtrVelIPLMComponent& opened) {
  while (opened.Size() > 0) {
    VelIPLMComponent* entry = opened[opened.Size()];
    opened.RemovePosition(opened.Size());
    if (entry != nullptr) entry->Release();
  }
}

// Opens the identifiers ids into bag in the authoring visualisation mode;
// data receives the opened components. monitor receives the error monitor
// (one reference for the caller) when it could be made.
HRESULT OpenIdentifiers(VelOmbLifeCycleRootsBag& bag, const VelListValVelPLMID& ids, VelPLMComponentData& data,
                        VelAdpErrorMonitor*& monitor) {
  const VelPLMIDSet set(ids);
  const VelOmbLoadingModeRuleSet rules(
      VelOmbDefaultLoadingModeRule(VelUnicodeString(VelOmbDefaultLoadingModeRule::kAuthoringVisuMode)));
  HRESULT hr = VelAdpErrorMonitorFactory::CreateErrorMonitor(VelUuid(), monitor);
  if (FAILED(hr)) return hr;
  VelAdpProtectedOpener opener(VelAdpProtectedCompletionParametersFactory::Authoring(), monitor);
  hr = opener.AddElements(set);
  if (FAILED(hr)) return hr;
  return opener.CompleteAndOpen(data, bag, rules);
}

void ReleaseMonitor(VelAdpErrorMonitor*& monitor) {
  if (monitor != nullptr) monitor->Release();
  monitor = nullptr;
}

}  // namespace

HRESULT VelPDMDHUtils::GetInSessionProduct(const VelIPLMComponent_var& product, VelIPLMComponent_var& component) {
  component = nullptr;
  VelUnicodeString productId, stamp, title;
  HRESULT hr = GetDesignMapIDParams(product, productId, stamp, title);
  if (FAILED(hr)) return hr;
  if (productId.IsEmpty()) return E_FAIL;

  VelListValVelBaseUnknown_var inSession;
  hr = VelPLMComponentInterfacesServices::GetPLMComponentsInSession(inSession);
  for (const VelBaseUnknown_var& entry : inSession) {
    VelIPLMComponent_var candidate(entry);
    if (candidate.Get() == nullptr) continue;
    VelUnicodeString id;
    hr = GetDesignMapIDParams(candidate, id, stamp, title);
    if (SUCCEEDED(hr) && !id.IsEmpty() && id == productId) {
      component = candidate;
      break;
    }
  }
  // No component shows the product: a failure, not the success of the last
  // identifier read (nor the S_FALSE of an empty session), so that a caller
  // never takes an empty handle for a found product.
  if (component.Get() == nullptr && SUCCEEDED(hr)) return E_FAIL;
  return hr;
}

HRESULT VelPDMDHUtils::GetInSessionProduct(VelUnicodeString id, VelUnicodeString unused,
                                           VelIPLMComponent_var& component) {
  (void)unused;  // accepted and not read
  component = nullptr;
  VelListValVelBaseUnknown_var inSession;
  VelPLMComponentInterfacesServices::GetPLMComponentsInSession(inSession);
  for (const VelBaseUnknown_var& entry : inSession) {
    VelIPLMComponent_var candidate(entry);
    if (candidate.Get() == nullptr) continue;
    VelUnicodeString candidateId, stamp, title;
    const HRESULT hr = GetDesignMapIDParams(candidate, candidateId, stamp, title);
    if (SUCCEEDED(hr) && !candidateId.IsEmpty() && candidateId == id) {
      component = candidate;
      break;
    }
  }
  if (component.Get() == nullptr) return E_FAIL;

  // Only a component shown in an editor window counts; the meaning of the
  // other statuses is the host's.
  int status = 0;
  const HRESULT hr = VelPLMUIManagementServices::CheckObjectWindow(component, status);
  if (status != kShownInWindow) {
    component = nullptr;
    return E_FAIL;
  }
  return hr;
}

HRESULT VelPDMDHUtils::GetComponentAndAdpID(VelUnicodeString& id, VelIPLMComponent_var& component,
                                            VelIAdpPLMIdentificator*& identificator) {
  VelUnicodeString typeName, name, revision;
  UnmakeDesignHistoryId(id, typeName, name, revision);  // the split's result is not looked at

  VelListValVelUnicodeString names;
  names.Append(name);
  VelListPtrVelIZebNavObjAttrRead found;
  HRESULT hr = SearchByNameThenExternalId(names, typeName, found);
  if (FAILED(hr) || found.Size() == 0) return hr;

  // The object with the identifier's revision; without one, the last found.
  for (VelIZebNavObjAttrRead* object : found) {
    component = VelIPLMComponent_var(object);
    VelUnicodeString objectRevision;
    if (SUCCEEDED(ReadAttribute(object, VelCkePLMDefinitions::Attribute_revision, objectRevision)) &&
        !objectRevision.IsEmpty() && objectRevision == revision) {
      break;
    }
  }

  // The chosen object may not be a component, and then there is no
  // identificator to ask for: that ends in E_FAIL, the identificator
  // unwritten.
  if (component.Get() == nullptr) {
    hr = E_FAIL;
  } else {
    hr = component->GetAdpIdentificator(identificator);
  }
  CleanList(found);
  return hr;
}

HRESULT VelPDMDHUtils::GetListOfComponents(VelListValVelUnicodeString& ids,
                                           VelListValVelIPLMComponent_var& components) {
  struct Wanted {
    bool split = false;
    VelUnicodeString name;
    VelUnicodeString revision;
  };
  std::vector<Wanted> wanted;
  VelListValVelUnicodeString names;
  VelUnicodeString lastType;
  // Entry k of the output belongs to identifier k; entries the caller's list
  // held already stay before them.
  const int first = components.Size() + 1;
  HRESULT hr = E_FAIL;  // no identifier at all
  for (VelUnicodeString& id : ids) {
    VelUnicodeString typeName, name, revision;
    hr = UnmakeDesignHistoryId(id, typeName, name, revision);
    lastType = typeName;
    Wanted entry;
    if (SUCCEEDED(hr)) {
      if (!name.IsEmpty()) names.Append(name);
      entry.split = true;
      entry.name = name;
      entry.revision = revision;
    }
    wanted.push_back(entry);
    components.Append(VelIPLMComponent_var());
  }
  if (names.Size() == 0) return hr;

  VelListPtrVelIZebNavObjAttrRead found;
  hr = SearchByNameThenExternalId(names, lastType, found);
  if (FAILED(hr) || found.Size() == 0) {
    CleanList(found);
    return hr;
  }

  for (VelIZebNavObjAttrRead* object : found) {
    VelIPLMComponent_var component(object);
    VelUnicodeString objectName, objectRevision;
    if (FAILED(ReadAttribute(object, VelCkePLMDefinitions::Attribute_name, objectName)) || objectName.IsEmpty()) {
      ReadAttribute(object, VelCkePLMDefinitions::Attribute_PLM_ExternalID, objectName);
    }
    hr = ReadAttribute(object, VelCkePLMDefinitions::Attribute_revision, objectRevision);
    for (std::size_t k = 0; k < wanted.size(); ++k) {
      if (wanted[k].split && wanted[k].name == objectName && wanted[k].revision == objectRevision) {
        components[first + static_cast<int>(k)] = component;
        break;
      }
    }
  }
  CleanList(found);
  return hr;
}

HRESULT VelPDMDHUtils::GetOpenComponent(VelOmbLifeCycleRootsBag& bag, VelPLMID& id, VelIPLMComponent** component) {
  // A null out pointer has nowhere to receive the component: refused before
  // anything is opened.
  if (component == nullptr) return E_FAIL;

  VelListValVelPLMID ids;
  ids.Append(id);
  VelPLMComponentData data;
  VelListPtrVelIPLMComponent opened;
  VelAdpErrorMonitor* monitor = nullptr;
  HRESULT hr = OpenIdentifiers(bag, ids, data, monitor);
  if (FAILED(hr)) {
    ReleaseMonitor(monitor);
    return hr;
  }

  data.GetList(opened);
  if (opened.Size() >= 1) {
    VelIPLMComponent* byId = nullptr;
    hr = data.GetComponent(id, IID_VelIPLMComponent, byId);
    if (byId != nullptr) {
      *component = byId;
    } else {
      // The look-up failed: the first opened component goes out with the
      // look-up's failure, which callers take as "not found".
      *component = opened[1];
      opened.RemovePosition(1);
    }
    ReleaseOpened(opened);
  }
  ReleaseMonitor(monitor);
  return hr;
}

HRESULT VelPDMDHUtils::GetOpenComponent(VelOmbLifeCycleRootsBag& bag, VelIAdpPLMIdentificator* identificator,
                                        VelIPLMComponent** component) {
  if (identificator == nullptr) return E_FAIL;
  VelPLMID id;
  const HRESULT hr = VelPLMID::GetPLMIDFromAdpIdentificator(identificator, id);
  if (FAILED(hr)) return hr;
  return GetOpenComponent(bag, id, component);
}

HRESULT VelPDMDHUtils::OpenObjectsFromUnopenedComponentList(VelOmbLifeCycleRootsBag& bag,
                                                            VelListValVelIPLMComponent_var& unopened,
                                                            VelListValVelIPLMComponent_var& opened) {
  VelListValVelPLMID ids;
  for (const VelIPLMComponent_var& entry : unopened) {
    if (entry.Get() == nullptr) continue;
    VelIAdpPLMIdentificator* identificator = nullptr;
    if (SUCCEEDED(entry->GetAdpIdentificator(identificator)) && identificator != nullptr) {
      VelPLMID id;
      if (SUCCEEDED(VelPLMID::GetPLMIDFromAdpIdentificator(identificator, id))) ids.Append(id);
      identificator->Release();
    }
  }

  VelPLMComponentData data;
  VelAdpErrorMonitor* monitor = nullptr;
  HRESULT hr = OpenIdentifiers(bag, ids, data, monitor);
  if (FAILED(hr)) {
    ReleaseMonitor(monitor);
    return hr;
  }

  VelListPtrVelIPLMComponent list;
  data.GetList(list);
  if (list.Size() > 0) {
    if (data.Size() == 1) {
      opened.Append(VelIPLMComponent_var(list[1]));
    } else {
      for (const VelPLMID& id : ids) {
        VelIPLMComponent* byId = nullptr;
        hr = data.GetComponent(id, IID_VelIPLMComponent, byId);
        if (byId != nullptr) opened.Append(VelIPLMComponent_var::Adopt(byId));
      }
    }
  }
  for (VelIPLMComponent* entry : list) {
    if (entry != nullptr) entry->Release();
  }
  ReleaseMonitor(monitor);
  return hr;
}

HRESULT VelPDMDHUtils::GetPhysicalId(VelIAdpPLMIdentificator* identificator, VelUnicodeString& text) {
  if (identificator == nullptr) {
    text = VelUnicodeString();
    return S_OK;
  }
  VelPLMID id;
  HRESULT hr = VelPLMID::GetPLMIDFromAdpIdentificator(identificator, id);
  if (FAILED(hr)) return hr;
  VelPLMID_Simple simple;
  hr = id.IsSimple(simple);
  if (FAILED(hr)) return hr;
  if (hr != S_OK) return E_FAIL;  // not simple
  VelPLMID_Any any;
  hr = simple.GetPhysicalId(any);
  if (FAILED(hr)) return hr;
  VelDbBinary uuid;
  hr = any.GetVelUuid(uuid);
  // The text is written only when the UUID was had, so a failure leaves the
  // caller's text as it was.
  if (SUCCEEDED(hr)) text = uuid.GetHexaValue();
  return hr;
}

HRESULT VelPDMDHUtils::GetConnectedInstance(VelIPLMCompConnectionInstance** instance) {
  if (instance == nullptr || *instance != nullptr) return E_INVALIDARG;

  VelIPLMCompConnectionService* service = nullptr;
  if (FAILED(VelPLMComponentServices::GetConnectionService(service)) || service == nullptr) {
    if (service != nullptr) service->Release();
    return E_FAIL;
  }
  VelListPtrVelIPLMCompConnectionInstance* connections = nullptr;
  if (FAILED(service->GetConnections(VelPLMRepositoryName(VelUnicodeString("")), connections)) ||
      connections == nullptr) {
    delete connections;
    service->Release();
    return E_FAIL;
  }

  // 0 is the connected state; the meaning of the others is the host's.
  bool stored = false;
  for (VelIPLMCompConnectionInstance* connection : *connections) {
    if (!stored && connection != nullptr && connection->GetConnectedState() == 0) {
      connection->AddRef();
      *instance = connection;
      stored = true;
    }
  }
  for (VelIPLMCompConnectionInstance* connection : *connections) {
    if (connection != nullptr) connection->Release();
  }
  delete connections;
  service->Release();
  return stored ? S_OK : E_FAIL;
}

HRESULT VelPDMDHUtils::SearchForDocument(const VelListValVelUnicodeString& values,
                                         VelListPtrVelIZebNavObjAttrRead& results, const VelUnicodeString& typeName,
                                         const VelUnicodeString& attributeName) {
  const VelIType_var kweType = VelZebNavMetadataServices::GetKweTypeFromType(typeName);
  VelImmMetadataEnv* env = VelZebNavSearchServices::BuildPLMSearchMetadataEnv(VelZebNavSearchServices::kPLMSearch);
  if (env == nullptr) return E_FAIL;
  VelImmSearchEngine* engine = new VelImmSearchEngine(env);

  env->SetKweType(kweType);
  VelListValVelUnicodeString select;
  select.Append(VelCkePLMDefinitions::Attribute_PLM_ExternalID);
  select.Append(VelCkePLMDefinitions::Attribute_V_Name);
  select.Append(VelCkePLMDefinitions::Attribute_revision);
  select.Append(VelCkePLMDefinitions::Attribute_name);
  select.Append(VelCkePLMDefinitions::Attribute_Title);
  select.Append(VelCkePLMDefinitions::Attribute_modified);
  select.Append(VelCkePLMDefinitions::Attribute_C_modified);
  env->SetSelectClause(select);
  env->SetType(kweType, nullptr);
  env->SetFetchQuerySize(1000);

  VelListValVelUnicodeString attributes, operators, conditionValues;
  for (const VelUnicodeString& value : values) {
    attributes.Append(attributeName);
    operators.Append("LIKE");
    conditionValues.Append(value);
  }
  env->SetConditionType(VelImmMetadataEnv::kAnyCondition);
  env->SetOrderBy(VelCkePLMDefinitions::Attribute_C_created, VelImmMetadataEnv::kAscending);
  env->SetData(attributes, operators, conditionValues, nullptr, nullptr);

  VelListPtrVelIZebNavObjAttrRead* found = nullptr;
  const HRESULT hr = engine->SubmitQuery(found);
  if (found != nullptr) {
    for (VelIZebNavObjAttrRead* object : *found) results.Append(object);  // the caller releases them
    found->RemoveAll();
    delete found;
  }
  env->Release();
  engine->Release();
  return hr;
}

void VelPDMDHUtils::CleanList(VelListPtrVelIZebNavObjAttrRead& list) {
  for (VelIZebNavObjAttrRead* object : list) {
    if (object != nullptr) object->Release();
  }
}
