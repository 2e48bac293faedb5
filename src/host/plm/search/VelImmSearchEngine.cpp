#include "VelImmSearchEngine.h"

#include "VelCkePLMDefinitions.h"
#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// The backslash escapes "%", "_" and itself, so that each value matches as
// it is written.
constexpr char kEscape = '\\';

std::string TypeNameOf(const VelIType_var& type) {
  VelString name;
  if (!type.Get() || FAILED(type->GetName(name))) return std::string();
  return name.Bytes();
}

}  // namespace

VelImmSearchEngine::VelImmSearchEngine(VelImmMetadataEnv* env) : env_(env) {}

HRESULT VelImmSearchEngine::SubmitQuery(VelListPtrVelIZebNavObjAttrRead*& results) {
  VEL_PLM_FAULT_POINT(SubmitQuery);
  if (!env_.Get()) return E_FAIL;
  const VelImmMetadataEnv& env = *env_;

  std::string type = TypeNameOf(env.Type());
  if (type.empty()) type = TypeNameOf(env.KweType());
  if (type.empty()) return E_INVALIDARG;
  if (env.FetchQuerySize() < 1 || env.ConditionType() != VelImmMetadataEnv::kAnyCondition) return E_INVALIDARG;
  if (!env.OrderBy().IsEmpty() && env.OrderBy() != VelUnicodeString(VelCkePLMDefinitions::Attribute_C_created)) {
    return E_INVALIDARG;
  }
  if (env.OrderDirection() != VelImmMetadataEnv::kAscending) return E_INVALIDARG;
  const int conditions = env.Values().Size();
  if (env.Attributes().Size() != conditions || env.Operators().Size() != conditions) return E_INVALIDARG;
  for (int k = 1; k <= conditions; ++k) {
    if (env.Operators()[k] != VelUnicodeString("LIKE") || env.Attributes()[k].IsEmpty()) return E_INVALIDARG;
  }

  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;

  // Every value is escaped, so each condition matches exactly its value.
  // Conditions all on one attribute (a look-up by many names) are one
  // database search for the list of values, which the store answers in the
  // order and with the cut of the merge below.
  bool oneAttribute = conditions > 1;
  for (int k = 2; oneAttribute && k <= conditions; ++k) oneAttribute = env.Attributes()[k] == env.Attributes()[1];
  std::vector<std::string> ids;
  if (oneAttribute) {
    VelPLMValuesSearch query;
    query.type = type;
    query.attribute = env.Attributes()[1].ToUTF8();
    query.values.reserve(conditions);
    for (int k = 1; k <= conditions; ++k) query.values.push_back(env.Values()[k].ToUTF8());
    query.limit = env.FetchQuerySize();
    const HRESULT hr = VelPLMSession::Get().SearchValues(query, ids);
    if (FAILED(hr)) return hr;
    return Results(ids, results);
  }

  // Otherwise one database search per condition; an object found again
  // keeps its first place.
  std::set<std::string> seen;
  for (int k = 1; k <= conditions; ++k) {
    VelPLMSearch query;
    query.type = type;
    query.attribute = env.Attributes()[k].ToUTF8();
    query.pattern = VelPLMLikeEscape(env.Values()[k].ToUTF8(), kEscape);
    query.escape = kEscape;
    query.limit = env.FetchQuerySize();
    std::vector<std::string> found;
    const HRESULT hr = store->Search(query, found);
    if (FAILED(hr)) return hr;
    for (const std::string& id : found) {
      if (seen.insert(id).second) ids.push_back(id);
    }
  }

  // Each search is in creation order already; several are merged on the
  // creation date, which the database makes strictly increasing.
  if (conditions > 1) {
    std::vector<std::pair<std::string, std::string>> dated;  // created, id
    for (const std::string& id : ids) {
      VelPLMObjectInfo info;
      if (SUCCEEDED(VelPLMSession::Get().GetObjectInfo(id, info))) dated.emplace_back(info.created, id);
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const std::pair<std::string, std::string>& a, const std::pair<std::string, std::string>& b) {
                       return a.first < b.first;
                     });
    ids.clear();
    for (const auto& entry : dated) ids.push_back(entry.second);
  }
  if (ids.size() > static_cast<std::size_t>(env.FetchQuerySize())) ids.resize(env.FetchQuerySize());
  return Results(ids, results);
}

HRESULT VelImmSearchEngine::Results(const std::vector<std::string>& ids, VelListPtrVelIZebNavObjAttrRead*& results) {
  std::vector<VelIPLMComponent_var> objects;
  for (const std::string& id : ids) {
    VelIPLMComponent_var component;
    // An object removed since the search (by another process) is left out.
    if (SUCCEEDED(VelPLMSession::Get().Bind(id, component))) objects.push_back(component);
  }

  results = new VelListPtrVelIZebNavObjAttrRead();
  for (const VelIPLMComponent_var& object : objects) {
    VelIZebNavObjAttrRead_var reader(object);
    if (reader.Get()) results->Append(reader.Detach());
  }
  return results->Size() > 0 ? S_OK : S_FALSE;
}
