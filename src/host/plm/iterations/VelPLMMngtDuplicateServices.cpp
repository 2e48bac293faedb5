/*
 * Copies a product together with a chosen set of representations under new names. The ids are
 * collected from the live objects first, then all database work runs inside one Atomically call,
 * and only afterwards are the copies bound to live objects and handed out. The first source must
 * be the product, because each later copy is attached to the product copy made before it.
 */
#include "VelPLMMngtDuplicateServices.h"

#include "VelCkePLMDefinitions.h"
#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMShapeSupport.h"
#include "VelPLMStore.h"

#include <string>
#include <vector>

namespace {

// Reservation attributes stay with the source: a new object is free.
bool IsReservation(const std::string& name) { return name == "V_CheckedOutUser" || name == "V_IsCheckedOut"; }

// base followed by the smallest number that no object of type has as name.
HRESULT UniqueName(VelPLMStore& store, const std::string& type, const std::string& base, std::string& name) {
  // Counts up from 1 until a search finds nothing: with "Rev_1" and "Rev_2" taken, the result is
  // "Rev_3". Only objects of the same type count, so copies of different types can share a name.
  for (int number = 1;; ++number) {
    const std::string candidate = base + std::to_string(number);
    VelPLMSearch query;
    query.type = type;
    query.attribute = VelCkePLMDefinitions::Attribute_name;
    query.escape = '\\';
    // The base ends in an underscore, which a LIKE pattern reads as any single character;
    // unescaped, "Rev_1" would also be matched by "RevA1".
    query.pattern = VelPLMLikeEscape(candidate, query.escape);
    query.limit = 1;
    std::vector<std::string> found;
    const HRESULT hr = store.Search(query, found);
    if (FAILED(hr)) return hr;
    if (found.empty()) {
      name = candidate;
      return S_OK;
    }
  }
}

// Appends to copy and leaves out the source's name and external id, which are both set to the new
// name at the end, so each appears once.
HRESULT CopyAttributes(VelPLMStore& store, const std::string& id, const std::string& name,
                       VelPLMAttributes& copy) {
  VelPLMAttributes source;
  const HRESULT hr = store.GetAttributes(id, source);
  if (FAILED(hr)) return hr;
  for (const auto& attribute : source) {
    if (attribute.first == VelCkePLMDefinitions::Attribute_name ||
        attribute.first == VelCkePLMDefinitions::Attribute_PLM_ExternalID || IsReservation(attribute.first)) {
      continue;
    }
    copy.push_back(attribute);
  }
  copy.emplace_back(VelCkePLMDefinitions::Attribute_name, name);
  copy.emplace_back(VelCkePLMDefinitions::Attribute_PLM_ExternalID, name);
  return S_OK;
}

}  // namespace

HRESULT VelPLMMngtDuplicateServices::RunDuplicateOperation(const VelListPtrVelIPLMComponent& objects,
                                                           const VelUnicodeString& branchName,
                                                           VelListPtrVelIPLMComponent& duplicates, int mode) {
  VEL_PLM_FAULT_POINT(RunDuplicateOperation);
  std::string base = branchName.ToUTF8();
  if (objects.Size() == 0 || base.empty() || mode != 0) return E_INVALIDARG;
  // "Rev" and "Rev_" thus give the same names, starting at "Rev_1".
  if (base.back() != '_') base += '_';
  std::vector<std::string> sources;
  for (VelIPLMComponent* object : objects) {
    const std::string id = VelPLMSession::PhysicalIdOf(object);
    if (id.empty()) return E_INVALIDARG;
    sources.push_back(id);
  }
  VelPLMSession& session = VelPLMSession::Get();
  VelPLMStore* store = session.Store();
  if (!store) return E_FAIL;

  std::vector<std::string> copies;
  const HRESULT hr = store->Atomically([&]() -> HRESULT {
    // The vector lives outside the lambda, so every run has to start from an empty one for front()
    // to be this run's product.
    copies.clear();
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const std::string& id = sources[i];
      VelPLMObjectInfo info;
      HRESULT step = store->GetObjectInfo(id, info);
      if (FAILED(step)) return step;
      std::string representationType;
      bool physical = false;
      step = store->GetRepresentationKind(id, representationType, physical);
      // E_INVALIDARG is an expected answer here: it tells that the object is not a representation.
      // Any other code than these two ends the operation.
      const bool isRepresentation = step == S_OK;
      if (step != S_OK && step != E_INVALIDARG) return step;
      const bool isProduct = !isRepresentation && info.type != kVelPLMDocumentType;
      // Position decides the kind required: index 0 must be a product, every later index a
      // representation. A document fits neither, and a second product is refused.
      if (i == 0 ? !isProduct : !isRepresentation) return E_INVALIDARG;

      std::string name;
      step = UniqueName(*store, info.type, base, name);
      if (FAILED(step)) return step;
      VelPLMAttributes attributes;
      step = CopyAttributes(*store, id, name, attributes);
      if (FAILED(step)) return step;
      std::string copy;
      if (isProduct) {
        step = store->CreateObject(info.type, attributes, copy);
        if (FAILED(step)) return step;
      } else {
        step = store->CreateRepresentation(info.type, attributes, representationType, physical, copy);
        if (FAILED(step)) return step;
        VelPLMMesh content;
        step = store->GetRepresentationContent(id, content);
        if (FAILED(step)) return step;
        // Only S_OK brings content to save; with another success code the copy is created and
        // attached without a save.
        if (step == S_OK) {
          std::string stamp;
          step = store->SaveRepresentation(copy, content, stamp);
          if (FAILED(step)) return step;
        }
        std::string instance;
        // The loop has already put the product copy at the front, since index 0 passed the product
        // check.
        step = store->AddRepresentationInstance(copies.front(), copy, instance);
        if (FAILED(step)) return step;
      }
      copies.push_back(copy);
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;

  // All copies are bound before the first Append, so a failed Bind leaves duplicates as it was.
  // The order follows objects, product first.
  std::vector<VelIPLMComponent_var> bound;
  for (const std::string& id : copies) {
    VelIPLMComponent_var component;
    if (FAILED(session.Bind(id, component)) || !component.Get()) return E_FAIL;
    bound.push_back(component);
  }
  for (VelIPLMComponent_var& component : bound) duplicates.Append(component.Detach());
  return S_OK;
}
