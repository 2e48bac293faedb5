// Session components and identifiers: the link from design-history
// identifiers to the live PLM objects behind them (session look-up, database
// search, opening), physical identifiers and the connected instance.
#include "VelPDMDHUtils.h"

#include "VelPDMDHAttributeNames.h"
#include "VelPDMDHSessionProducts.h"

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
#include "VelUuid.h"
#include "VelZebNavMetadataServices.h"
#include "VelZebNavSearchServices.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

typedef VelListVal<VelIZebNavObjAttrRead_var> FoundObjects;

// Takes over the reference that each entry of a host listing carries for the
// receiver, in list order; the listing is emptied, so that no raw pointer to
// a reference now held by a handle stays behind.
template <class T>
void AdoptEntries(VelListPtr<T>& listed, VelListVal<VelVar<T>>& handles) {
  for (T* entry : listed) handles.Append(VelVar<T>::Adopt(entry));
  listed.RemoveAll();
}

// One search of SearchForDocument, its results appended to found.
HRESULT Search(const VelListValVelUnicodeString& names, const VelUnicodeString& typeName, const char* attribute,
               FoundObjects& found) {
  VelListPtrVelIZebNavObjAttrRead listed;
  const HRESULT hr = VelPDMDHUtils::SearchForDocument(names, listed, typeName, attribute);
  AdoptEntries(listed, found);
  return hr;
}

// Searches by name first and by external identifier when the name search
// does not answer S_OK exactly (it found nothing or failed).
HRESULT SearchByNameThenExternalId(const VelListValVelUnicodeString& names, const VelUnicodeString& typeName,
                                   FoundObjects& found) {
  HRESULT hr = Search(names, typeName, VelCkePLMDefinitions::Attribute_name, found);
  if (hr != S_OK) hr = Search(names, typeName, VelCkePLMDefinitions::Attribute_PLM_ExternalID, found);
  return hr;
}

// The searches answer at most this many objects (the fetch size that
// SearchForDocument sets).
constexpr int kFetchSize = 1000;
// The names of one search of a list: far fewer than the fetch size, so that
// a search of a few revisions per name still answers every object.
constexpr int kNamesPerSearch = 250;

// SearchByNameThenExternalId for names[first, first + count), in searches of
// at most kNamesPerSearch names; a search that answers as many objects as the
// fetch size may have been cut short, and is made again in halves. The
// results come in the order of the names' searches. The first failure ends
// it; otherwise the result of the last search.
HRESULT SearchInParts(const VelListValVelUnicodeString& names, int first, int count, const VelUnicodeString& typeName,
                      FoundObjects& found) {
  if (count > kNamesPerSearch) {
    const int half = count / 2;
    const HRESULT hr = SearchInParts(names, first, half, typeName, found);
    if (FAILED(hr)) return hr;
    return SearchInParts(names, first + half, count - half, typeName, found);
  }
  VelListValVelUnicodeString part;
  for (int k = first; k < first + count; ++k) part.Append(names[k]);
  FoundObjects partFound;
  HRESULT hr = SearchByNameThenExternalId(part, typeName, partFound);
  if (SUCCEEDED(hr) && partFound.Size() >= kFetchSize && count > 1) {
    const int half = count / 2;
    hr = SearchInParts(names, first, half, typeName, found);
    if (FAILED(hr)) return hr;
    return SearchInParts(names, first + half, count - half, typeName, found);
  }
  for (const VelIZebNavObjAttrRead_var& object : partFound) found.Append(object);
  return hr;
}

// One key for a name and a revision (a NUL cannot be in either).
std::string NameAndRevision(const VelUnicodeString& name, const VelUnicodeString& revision) {
  std::string key = name.Bytes();
  key.push_back('\0');
  key += revision.Bytes();
  return key;
}

HRESULT ReadAttribute(VelBaseUnknown* object, const VelUnicodeString& name, VelUnicodeString& value) {
  VelICkeObject_var knowledge(object);
  if (knowledge.Get() == nullptr) return E_FAIL;
  return VelCkeObjectAttrReadServices::GetValueAsString(knowledge, name, value);
}


// The components that data holds, each in a handle of its own.
VelListValVelIPLMComponent_var OpenedList(const VelPLMComponentData& data) {
  VelListPtrVelIPLMComponent listed;
  data.GetList(listed);
  VelListValVelIPLMComponent_var opened;
  AdoptEntries(listed, opened);
  return opened;
}

// Opens the identifiers ids into bag in the authoring visualisation mode;
// data receives the opened components. monitor holds the error monitor when
// it could be made, so that it lives as long as the caller's opening.
HRESULT OpenIdentifiers(VelOmbLifeCycleRootsBag& bag, const VelListValVelPLMID& ids, VelPLMComponentData& data,
                        VelAdpErrorMonitor_var& monitor) {
  const VelPLMIDSet set(ids);
  const VelOmbLoadingModeRuleSet rules{
      VelOmbDefaultLoadingModeRule(VelUnicodeString(VelOmbDefaultLoadingModeRule::kAuthoringVisuMode))};
  VelAdpErrorMonitor* made = nullptr;
  HRESULT hr = VelAdpErrorMonitorFactory::CreateErrorMonitor(VelUuid(), made);
  monitor = VelAdpErrorMonitor_var::Adopt(made);
  if (FAILED(hr)) return hr;
  VelAdpProtectedOpener opener(VelAdpProtectedCompletionParametersFactory::Authoring(), monitor);
  hr = opener.AddElements(set);
  if (FAILED(hr)) return hr;
  return opener.CompleteAndOpen(data, bag, rules);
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
  return VelPDMDHSessionProducts().Find(id, component);
}

HRESULT VelPDMDHUtils::GetComponentAndAdpID(VelUnicodeString& id, VelIPLMComponent_var& component,
                                            VelIAdpPLMIdentificator*& identificator) {
  VelUnicodeString typeName, name, revision;
  UnmakeDesignHistoryId(id, typeName, name, revision);  // the split's result is not looked at

  VelListValVelUnicodeString names;
  names.Append(name);
  FoundObjects found;
  HRESULT hr = SearchByNameThenExternalId(names, typeName, found);
  if (FAILED(hr) || found.Size() == 0) return hr;

  // The object with the identifier's revision; without one, the last found.
  for (const VelIZebNavObjAttrRead_var& object : found) {
    component = VelIPLMComponent_var(object);
    VelUnicodeString objectRevision;
    if (SUCCEEDED(ReadAttribute(object.Get(), VelCkePLMDefinitions::Attribute_revision, objectRevision)) &&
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

  // A search answers at most the fetch size: a long list is searched in
  // parts, so that no product past the first thousand counts as missing.
  FoundObjects found;
  hr = SearchInParts(names, 1, names.Size(), lastType, found);
  if (FAILED(hr) || found.Size() == 0) return hr;

  // Each found object goes to the first identifier of its name and
  // revision, looked up by both rather than by a scan of the list per object.
  std::unordered_map<std::string, std::size_t> firstWanted;
  for (std::size_t k = wanted.size(); k-- > 0;) {
    if (wanted[k].split) firstWanted[NameAndRevision(wanted[k].name, wanted[k].revision)] = k;
  }
  const VelPDMDHAttributeNames& attributes = VelPDMDHAttributeNames::Get();
  for (const VelIZebNavObjAttrRead_var& object : found) {
    VelIPLMComponent_var component(object);
    VelUnicodeString objectName, objectRevision;
    if (FAILED(ReadAttribute(object.Get(), attributes.name, objectName)) || objectName.IsEmpty()) {
      ReadAttribute(object.Get(), attributes.externalId, objectName);
    }
    hr = ReadAttribute(object.Get(), attributes.revision, objectRevision);
    const auto match = firstWanted.find(NameAndRevision(objectName, objectRevision));
    if (match != firstWanted.end()) components[first + static_cast<int>(match->second)] = component;
  }
  return hr;
}

HRESULT VelPDMDHUtils::GetOpenComponent(VelOmbLifeCycleRootsBag& bag, VelPLMID& id, VelIPLMComponent** component) {
  // A null out pointer has nowhere to receive the component: refused before
  // anything is opened.
  if (component == nullptr) return E_FAIL;

  VelListValVelPLMID ids;
  ids.Append(id);
  VelPLMComponentData data;
  VelAdpErrorMonitor_var monitor;
  HRESULT hr = OpenIdentifiers(bag, ids, data, monitor);
  if (FAILED(hr)) return hr;

  const VelListValVelIPLMComponent_var opened = OpenedList(data);
  if (opened.Size() >= 1) {
    VelIPLMComponent* byId = nullptr;
    hr = data.GetComponent(id, IID_VelIPLMComponent, byId);
    VelIPLMComponent_var chosen = VelIPLMComponent_var::Adopt(byId);
    // The look-up failed: the first opened component goes out with the
    // look-up's failure, which callers take as "not found".
    if (chosen.Get() == nullptr) chosen = opened[1];
    *component = chosen.Detach();
  }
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
    VelIAdpPLMIdentificator* identificatorPointer = nullptr;
    const HRESULT got = entry->GetAdpIdentificator(identificatorPointer);
    const VelIAdpPLMIdentificator_var identificator = VelIAdpPLMIdentificator_var::Adopt(identificatorPointer);
    if (SUCCEEDED(got) && identificator.Get() != nullptr) {
      VelPLMID id;
      if (SUCCEEDED(VelPLMID::GetPLMIDFromAdpIdentificator(identificator, id))) ids.Append(id);
    }
  }

  VelPLMComponentData data;
  VelAdpErrorMonitor_var monitor;
  HRESULT hr = OpenIdentifiers(bag, ids, data, monitor);
  if (FAILED(hr)) return hr;

  const VelListValVelIPLMComponent_var list = OpenedList(data);
  if (list.Size() > 0) {
    if (data.Size() == 1) {
      opened.Append(list[1]);
    } else {
      for (const VelPLMID& id : ids) {
        VelIPLMComponent* byId = nullptr;
        hr = data.GetComponent(id, IID_VelIPLMComponent, byId);
        if (byId != nullptr) opened.Append(VelIPLMComponent_var::Adopt(byId));
      }
    }
  }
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

  VelIPLMCompConnectionService* servicePointer = nullptr;
  const HRESULT got = VelPLMComponentServices::GetConnectionService(servicePointer);
  const VelIPLMCompConnectionService_var service = VelIPLMCompConnectionService_var::Adopt(servicePointer);
  if (FAILED(got) || service.Get() == nullptr) return E_FAIL;

  VelListPtrVelIPLMCompConnectionInstance* listed = nullptr;
  const HRESULT hr = service->GetConnections(VelPLMRepositoryName(VelUnicodeString("")), listed);
  const std::unique_ptr<VelListPtrVelIPLMCompConnectionInstance> listing(listed);
  VelListVal<VelIPLMCompConnectionInstance_var> connections;
  if (listing) AdoptEntries(*listing, connections);
  if (FAILED(hr) || !listing) return E_FAIL;

  // 0 is the connected state; the meaning of the others is the host's. The
  // first connected one goes out, and no later one is asked.
  for (const VelIPLMCompConnectionInstance_var& connection : connections) {
    if (connection.Get() != nullptr && connection->GetConnectedState() == 0) {
      *instance = VelIPLMCompConnectionInstance_var(connection).Detach();
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT VelPDMDHUtils::SearchForDocument(const VelListValVelUnicodeString& values,
                                         VelListPtrVelIZebNavObjAttrRead& results, const VelUnicodeString& typeName,
                                         const VelUnicodeString& attributeName) {
  const VelIType_var kweType = VelZebNavMetadataServices::GetKweTypeFromType(typeName);
  const VelVar<VelImmMetadataEnv> env = VelVar<VelImmMetadataEnv>::Adopt(
      VelZebNavSearchServices::BuildPLMSearchMetadataEnv(VelZebNavSearchServices::kPLMSearch));
  if (env.Get() == nullptr) return E_FAIL;
  const VelVar<VelImmSearchEngine> engine = VelNewCounted<VelImmSearchEngine>(env.Get());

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

  VelListPtrVelIZebNavObjAttrRead* listed = nullptr;
  const HRESULT hr = engine->SubmitQuery(listed);
  const std::unique_ptr<VelListPtrVelIZebNavObjAttrRead> listing(listed);
  FoundObjects found;
  if (listing) AdoptEntries(*listing, found);
  // Each reference passes to the caller only once its entry is in results.
  for (VelIZebNavObjAttrRead_var& object : found) {
    results.Append(object.Get());
    object.Detach();
  }
  return hr;
}

void VelPDMDHUtils::CleanList(VelListPtrVelIZebNavObjAttrRead& list) {
  for (VelIZebNavObjAttrRead* object : list) {
    // Takes over the reference that the entry carries, and drops it here.
    const VelIZebNavObjAttrRead_var reference = VelIZebNavObjAttrRead_var::Adopt(object);
  }
}
