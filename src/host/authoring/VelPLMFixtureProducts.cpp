// The products and persons of the database as the host's user sees and
// edits them: listing, the 3D shape's states, a new shape saved as the
// user's save, new title and description.
#include "VelPLMFixture.h"

#include "VelCkePLMDefinitions.h"
#include "VelPLMMeshConversion.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <climits>
#include <utility>

namespace {

// The value of name among attributes; empty when it is not there.
std::string ValueOf(const VelPLMAttributes& attributes, const char* name) {
  // The first match wins. An attribute that is absent and one stored as empty text look the same
  // to the caller.
  for (const auto& attribute : attributes) {
    if (attribute.first == name) return attribute.second;
  }
  return std::string();
}

// The id of the product's 3D shape (empty when it has none): the first
// aggregated representation of type "VelPart" with its flag set.
HRESULT FindShape(VelPLMStore& store, const std::string& productId, std::string& shapeId) {
  // A product without a shape is a success with an empty id, so callers must test shapeId as well
  // as the HRESULT. On failure shapeId is left as it was.
  std::vector<VelPLMRepInstance> instances;
  HRESULT hr = store.ListRepresentationInstances(productId, instances);
  if (FAILED(hr)) return hr;
  for (const VelPLMRepInstance& instance : instances) {
    std::string representationType;
    bool physical = false;
    hr = store.GetRepresentationKind(instance.representationId, representationType, physical);
    if (FAILED(hr)) return hr;
    // Both conditions must hold. Given a drawing, then a "VelPart" without the flag, then a
    // "VelPart" with it, the third is the shape.
    if (physical && representationType == VelPLMFixtureTypes::kShapeRepresentationType) {
      shapeId = instance.representationId;
      return S_OK;
    }
  }
  // Removes whatever the caller's string held before, which could otherwise pass for a found
  // shape.
  shapeId.clear();
  return S_OK;
}

// What the database holds of the product id now.
HRESULT ReadProduct(VelPLMStore& store, const std::string& id, VelPLMProductInfo& product) {
  // Fills a local and moves it out at the end, so a failure halfway leaves the caller's product
  // unchanged.
  VelPLMAttributes attributes;
  HRESULT hr = store.GetAttributes(id, attributes);
  if (FAILED(hr)) return hr;
  VelPLMProductInfo read;
  read.id = id;
  read.name = ValueOf(attributes, VelCkePLMDefinitions::Attribute_name);
  read.revision = ValueOf(attributes, VelCkePLMDefinitions::Attribute_revision);
  read.title = ValueOf(attributes, VelCkePLMDefinitions::Attribute_Title);
  // Falls back to V_Name for a product whose title attribute is missing or empty.
  if (read.title.empty()) read.title = ValueOf(attributes, VelCkePLMDefinitions::Attribute_V_Name);
  read.description = ValueOf(attributes, VelCkePLMDefinitions::Attribute_description);
  hr = FindShape(store, id, read.shape);
  if (FAILED(hr)) return hr;
  // The stamp is that of the shape object, not of the product, because GetProductShape and
  // SaveProductShape deal in states of the shape.
  if (!read.shape.empty()) {
    VelPLMObjectInfo info;
    hr = store.GetObjectInfo(read.shape, info);
    if (FAILED(hr)) return hr;
    read.shapeStamp = info.stamp;
  }
  product = std::move(read);
  return S_OK;
}

// Whether id names an object of the product type; E_INVALIDARG when it
// names nothing.
HRESULT CheckProduct(VelPLMStore& store, const std::string& id) {
  // Has three outcomes that callers tell apart: S_OK for a product, E_INVALIDARG for a wrong id,
  // and another failure when the store could not be read. The id of an existing object of another
  // type, such as a DmShape, also gives E_INVALIDARG.
  if (id.empty()) return E_INVALIDARG;
  VelPLMObjectInfo info;
  const HRESULT hr = store.GetObjectInfo(id, info);
  if (FAILED(hr)) return hr;
  return info.type == VelPLMFixtureTypes::kProduct ? S_OK : E_INVALIDARG;
}

}  // namespace

HRESULT VelPLMFixture::ListPersons(std::vector<VelPLMPersonInfo>& persons) {
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return Fail(E_FAIL, "no PLM database: " + VelPLMSession::Get().LastError());
  std::vector<VelPLMPerson> stored;
  const HRESULT hr = store->ListPersons(stored);
  if (FAILED(hr)) return Fail(hr, "listing persons: " + store->LastError());
  // Converts the store's person records to the fixture's own type, moving the strings since stored
  // is dropped afterwards. The caller's list is replaced in one go at the end.
  std::vector<VelPLMPersonInfo> listed;
  for (VelPLMPerson& person : stored) {
    listed.push_back({std::move(person.login), std::move(person.name), std::move(person.picture)});
  }
  persons = std::move(listed);
  return Succeed();
}

HRESULT VelPLMFixture::ListProducts(std::vector<VelPLMProductInfo>& products) {
  return ReadProducts(nullptr, products);
}

HRESULT VelPLMFixture::FindProducts(const std::string& name, std::vector<VelPLMProductInfo>& products) {
  // Passing the address makes even an empty name a filter: it finds products whose name is empty,
  // whereas a null pointer lists them all.
  return ReadProducts(&name, products);
}

// Reads each product in full before filtering, so the cost grows with the whole database even for
// one name, and a single product that cannot be read fails the entire call.
HRESULT VelPLMFixture::ReadProducts(const std::string* name, std::vector<VelPLMProductInfo>& products) {
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return Fail(E_FAIL, "no PLM database: " + VelPLMSession::Get().LastError());
  // Every product, then the exact name compared here: no pattern character
  // of a name can then widen the search.
  VelPLMSearch query;
  query.type = VelPLMFixtureTypes::kProduct;
  query.attribute = VelCkePLMDefinitions::Attribute_name;
  // The bare "%" lets every name through. Used as a pattern, a name like "50%_A" would also match
  // "50-1A"; the comparison below does not. The limit is set to the maximum so that the list is
  // not cut short.
  query.pattern = "%";
  query.limit = INT_MAX;
  std::vector<std::string> ids;
  HRESULT hr = store->Search(query, ids);
  if (FAILED(hr)) return Fail(hr, "searching products: " + store->LastError());
  std::vector<VelPLMProductInfo> found;
  for (const std::string& id : ids) {
    VelPLMProductInfo product;
    hr = ReadProduct(*store, id, product);
    // The store's code is replaced by E_FAIL, so E_INVALIDARG never reaches a caller who passed no
    // id. Products already collected are dropped.
    if (FAILED(hr)) return Fail(E_FAIL, "reading product " + id + ": " + store->LastError());
    if (!name || product.name == *name) found.push_back(std::move(product));
  }
  products = std::move(found);
  return Succeed();
}

HRESULT VelPLMFixture::GetProductShape(const std::string& productId, const std::string& stamp,
                                       VelTriangleMesh& shape) {
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return Fail(E_FAIL, "no PLM database: " + VelPLMSession::Get().LastError());
  // Checking the id first separates a wrong id, which is the caller's mistake, from a failed read;
  // after it, a ReadProduct failure is reported as E_FAIL.
  HRESULT hr = CheckProduct(*store, productId);
  if (hr == E_INVALIDARG) return Fail(hr, "no product has the id " + productId);
  if (FAILED(hr)) return Fail(hr, "reading product " + productId + ": " + store->LastError());
  VelPLMProductInfo product;
  hr = ReadProduct(*store, productId, product);
  if (FAILED(hr)) return Fail(E_FAIL, "reading product " + productId + ": " + store->LastError());
  if (product.shape.empty()) return Fail(E_INVALIDARG, "product " + product.name + " has no 3D shape");

  VelPLMMesh mesh;
  // The current state must be read from the representation itself, because an iteration is kept
  // only for a state that a save has replaced. After saves stamped s1 and then s2, an empty stamp
  // or s2 reads the content here, and s1 reads the iteration below.
  if (stamp.empty() || stamp == product.shapeStamp) {
    hr = store->GetRepresentationContent(product.shape, mesh);
    if (FAILED(hr)) return Fail(E_FAIL, "reading the 3D shape of " + product.name + ": " + store->LastError());
  } else {
    VelPLMIteration iteration;
    hr = store->GetIteration(stamp, iteration, mesh);
    // Iterations are looked up by stamp alone, so a stamp from another product's shape can be
    // found too. Comparing the representation id turns that into the same error as an unknown
    // stamp. This test comes before the general failure test, which would report E_INVALIDARG as
    // E_FAIL.
    if (hr == E_INVALIDARG || (SUCCEEDED(hr) && iteration.representationId != product.shape)) {
      return Fail(E_INVALIDARG, "the 3D shape of " + product.name + " has no state " + stamp);
    }
    if (FAILED(hr)) return Fail(E_FAIL, "reading state " + stamp + ": " + store->LastError());
  }
  shape = VelToTriangleMesh(std::move(mesh));
  return Succeed();
}

HRESULT VelPLMFixture::SaveProductShape(const std::string& productId, const VelTriangleMesh& shape,
                                        std::string& stamp) {
  // Emptiness is tested separately from validity: CreateProduct lets an empty mesh mean "no
  // shape", but a save must have content to store.
  if (shape.IsEmpty() || !shape.IsValid()) return Fail(E_INVALIDARG, "the new shape is empty or not a valid mesh");
  VelPLMSession& session = VelPLMSession::Get();
  VelPLMStore* store = session.Store();
  if (!store) return Fail(E_FAIL, "no PLM database: " + session.LastError());
  HRESULT hr = CheckProduct(*store, productId);
  if (hr == E_INVALIDARG) return Fail(hr, "no product has the id " + productId);
  if (FAILED(hr)) return Fail(hr, "reading product " + productId + ": " + store->LastError());
  std::string shapeId;
  hr = FindShape(*store, productId, shapeId);
  if (FAILED(hr)) return Fail(hr, "reading the structure of " + productId + ": " + store->LastError());
  if (shapeId.empty()) return Fail(E_INVALIDARG, "product " + productId + " has no 3D shape");

  std::string saved;
  std::string error;
  // Looked up by the shape's id, not the product's: changes waiting on the product itself are not
  // part of this save.
  const auto pending = session.PendingAttributes(shapeId);
  hr = store->Atomically([&]() -> HRESULT {
    HRESULT result = store->SaveRepresentation(shapeId, VelToPLMMesh(shape), saved);
    if (FAILED(result)) {
      error = "saving the 3D shape: " + store->LastError();
      return result;
    }
    // As the session's save does it: the attribute changes go in with the
    // same save, after the state they replace was kept.
    if (!pending.empty()) {
      // saved is passed to both store calls, so the caller receives the stamp as it stands after
      // the last of them.
      result = store->SetAttributes(shapeId, pending, saved);
      if (FAILED(result)) error = "saving the 3D shape's attributes: " + store->LastError();
    }
    return result;
  });
  if (FAILED(hr)) return Fail(hr, error.empty() ? store->LastError() : error);
  // The session forgets its waiting changes only after the transaction has succeeded. Cleared
  // earlier, they would be lost when the save fails and is undone.
  session.ClearDirty(shapeId);
  session.ClearPendingAttributes(shapeId);
  stamp = saved;
  return Succeed();
}

// An absent text leaves the stored one alone, while a text that is present but empty is written as
// empty. Passing only a description of "" thus blanks the description and keeps the title.
HRESULT VelPLMFixture::SetProductTexts(const std::string& productId, const std::optional<std::string>& title,
                                       const std::optional<std::string>& description) {
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return Fail(E_FAIL, "no PLM database: " + VelPLMSession::Get().LastError());
  HRESULT hr = CheckProduct(*store, productId);
  if (hr == E_INVALIDARG) return Fail(hr, "no product has the id " + productId);
  if (FAILED(hr)) return Fail(hr, "reading product " + productId + ": " + store->LastError());
  VelPLMAttributes attributes;
  if (title) {
    // Both attributes are written together because ReadProduct falls back to V_Name: clearing the
    // title alone would make the old one show again.
    attributes.emplace_back(VelCkePLMDefinitions::Attribute_Title, *title);
    attributes.emplace_back(VelCkePLMDefinitions::Attribute_V_Name, *title);
  }
  if (description) attributes.emplace_back(VelCkePLMDefinitions::Attribute_description, *description);
  // Comes after the product check, so a wrong id is refused even when there is nothing to write.
  if (attributes.empty()) return Succeed();
  std::string stamp;
  hr = store->Atomically([&]() { return store->SetAttributes(productId, attributes, stamp); });
  if (FAILED(hr)) return Fail(hr, "saving product " + productId + ": " + store->LastError());
  return Succeed();
}
