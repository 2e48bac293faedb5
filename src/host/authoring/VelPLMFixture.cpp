/*
 * Fills the PLM database and prepares the session: products with their representations, documents,
 * persons, the loaded product, the current user and the clock. Writing calls fetch the store from
 * the session singleton each time, so the fixture's own state is just the last error text.
 * CreateProduct and CreateDocument check their input first, then write inside one Atomically
 * callback and hand out ids once that has succeeded. Both Fail and Succeed set the error text
 * along with the result, which keeps the returned HRESULT and LastError() in agreement. The
 * product id that CreateProduct gives is what CreateDocument attaches to and LoadProduct or
 * ShowProduct binds.
 */
#include "VelPLMFixture.h"

#include "VelCkePLMDefinitions.h"
#include "VelClockControl.h"
#include "VelIPLMComponent.h"
#include "VelPLMMeshConversion.h"
#include "VelPLMMeshImport.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <utility>

namespace {

// Design-history identifiers join type, name and revision with "@@", so a
// name or revision holding "@" could not be told apart from its neighbours.
bool HoldsAt(const std::string& text) { return text.find('@') != std::string::npos; }

// The attributes that identify a product or representation by its name.
VelPLMAttributes NamingAttributes(const std::string& name, const std::string& revision, const std::string& title) {
  // The name and the title are each stored under two attributes, and the pairs must stay equal:
  // name "P1" with title "Bolt" gives name and external id "P1", title and V_Name "Bolt".
  // SetProductTexts later rewrites both title attributes for the same reason.
  return {{VelCkePLMDefinitions::Attribute_name, name},
          {VelCkePLMDefinitions::Attribute_PLM_ExternalID, name},
          {VelCkePLMDefinitions::Attribute_revision, revision},
          {VelCkePLMDefinitions::Attribute_Title, title},
          {VelCkePLMDefinitions::Attribute_V_Name, title}};
}

}  // namespace

// Hands hr back so that a caller can record the message and return in one statement.
HRESULT VelPLMFixture::Fail(HRESULT hr, const std::string& message) {
  lastError_ = message;
  return hr;
}

// Clearing the text here keeps the message of an earlier failed call from outliving a later
// success.
HRESULT VelPLMFixture::Succeed() {
  lastError_.clear();
  return S_OK;
}

// Works in three stages: check the request, obtain the mesh, then write everything in one
// transaction. Nothing is written until the first two have passed, so their failures need no
// rollback.
HRESULT VelPLMFixture::CreateProduct(const VelPLMNewProduct& product, VelPLMProductIds& ids) {
  if (product.name.empty()) return Fail(E_INVALIDARG, "a product needs a name");
  if (product.revision.empty()) return Fail(E_INVALIDARG, "product " + product.name + " needs a revision");
  if (HoldsAt(product.name) || HoldsAt(product.revision)) {
    return Fail(E_INVALIDARG, "product name and revision may not hold \"@\": " + product.name + " " + product.revision);
  }
  // The accompanying representations are checked up front as well, so a bad third entry is refused
  // before the product or the first two are created.
  for (const VelPLMNewRepresentation& other : product.representations) {
    if (other.name.empty()) return Fail(E_INVALIDARG, "a representation of " + product.name + " needs a name");
    if (HoldsAt(other.name)) return Fail(E_INVALIDARG, "representation name may not hold \"@\": " + other.name);
    if (other.type.empty()) return Fail(E_INVALIDARG, "representation " + other.name + " needs a PLM type");
  }
  if (!product.shapeFile.empty() && !product.shape.IsEmpty()) {
    return Fail(E_INVALIDARG, "product " + product.name + " is given both a shape and a shape file");
  }

  // The file is read before the transaction: a file that cannot be read
  // leaves nothing to undo.
  VelTriangleMesh shape;
  if (!product.shapeFile.empty()) {
    std::string error;
    if (FAILED(VelPLMMeshImport::ImportMeshFile(VelUnicodeString(product.shapeFile.c_str()), shape, error))) {
      return Fail(E_FAIL, error);
    }
  } else {
    shape = product.shape;
  }
  // A product without a shape also comes through here, with an empty mesh, so this relies on
  // IsValid accepting an empty mesh. The check covers imported and directly given meshes alike.
  if (!shape.IsValid()) return Fail(E_INVALIDARG, "the shape of product " + product.name + " is not a valid mesh");
  const bool hasShape = !shape.IsEmpty();

  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return Fail(E_FAIL, "no PLM database: " + VelPLMSession::Get().LastError());

  const std::string title = product.title.empty() ? product.name : product.title;
  // Ids are gathered in a local, because a later step may still fail and undo the objects they
  // name. The caller's ids are replaced only after the transaction has succeeded.
  VelPLMProductIds made;
  std::string error;
  // Each step keeps the store's message: the rollback may replace it.
  auto step = [&](HRESULT hr, const std::string& what) {
    if (FAILED(hr)) error = what + ": " + store->LastError();
    return hr;
  };
  // The callback's result decides the outcome: a failing HRESULT undoes every object made so far,
  // so each step must return at once instead of carrying on with an id that was not made.
  const HRESULT hr = store->Atomically([&]() -> HRESULT {
    VelPLMAttributes attributes = NamingAttributes(product.name, product.revision, title);
    if (!product.description.empty()) attributes.emplace_back("description", product.description);
    if (!product.project.empty()) attributes.emplace_back(VelCkePLMDefinitions::Attribute_project, product.project);
    if (!product.maturity.empty()) attributes.emplace_back(VelCkePLMDefinitions::Attribute_maturity, product.maturity);
    HRESULT result = step(store->CreateObject(VelPLMFixtureTypes::kProduct, attributes, made.product), "creating the product");
    if (FAILED(result)) return result;

    std::string instance;
    // The shape is aggregated before the other representations because FindShape takes the first
    // physical "VelPart" it meets. Another representation may be given that same type and flag,
    // and would be taken for the product's shape if it came first.
    if (hasShape) {
      result = step(store->CreateRepresentation(VelPLMFixtureTypes::kShape,
                                                NamingAttributes(product.name, product.revision, title),
                                                VelPLMFixtureTypes::kShapeRepresentationType, true, made.shape),
                    "creating the 3D shape");
      if (FAILED(result)) return result;
      std::string stamp;
      result = step(store->SaveRepresentation(made.shape, VelToPLMMesh(shape), stamp), "saving the 3D shape");
      if (FAILED(result)) return result;
      result = step(store->AddRepresentationInstance(made.product, made.shape, instance), "aggregating the 3D shape");
      if (FAILED(result)) return result;
    }
    for (const VelPLMNewRepresentation& other : product.representations) {
      std::string id;
      // A representation has no revision of its own: it takes the product's, and its name doubles
      // as its title. For a product of revision "B", a drawing "D1" is stored as "D1", revision
      // "B", title "D1".
      result = step(store->CreateRepresentation(other.type, NamingAttributes(other.name, product.revision, other.name),
                                                other.representationType, other.physical, id),
                    "creating representation " + other.name);
      if (FAILED(result)) return result;
      result = step(store->AddRepresentationInstance(made.product, id, instance),
                    "aggregating representation " + other.name);
      if (FAILED(result)) return result;
      made.others.push_back(id);
    }
    return S_OK;
  });
  // error is still empty when no step failed but the transaction itself did; the store's own
  // message is then the one to report.
  if (FAILED(hr)) return Fail(hr, error.empty() ? store->LastError() : error);
  ids = std::move(made);
  return Succeed();
}

HRESULT VelPLMFixture::CreateDocument(const std::string& name, const std::string& fileName, const std::string& bytes,
                                      const std::string& attachToProductId, std::string& id) {
  if (name.empty()) return Fail(E_INVALIDARG, "a document needs a name");
  if (fileName.empty()) return Fail(E_INVALIDARG, "document " + name + " needs a file name");
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return Fail(E_FAIL, "no PLM database: " + VelPLMSession::Get().LastError());

  std::string made;
  std::string error;
  // Creating and attaching share one transaction, so a document that cannot be attached, for
  // example to an unknown product, does not stay behind as a loose document.
  const HRESULT hr = store->Atomically([&]() -> HRESULT {
    const VelPLMAttributes attributes{{VelCkePLMDefinitions::Attribute_name, name},
                                      {VelCkePLMDefinitions::Attribute_PLM_ExternalID, name},
                                      {VelCkePLMDefinitions::Attribute_Title, name}};
    HRESULT result = store->CreateDocument(attributes, fileName, bytes, made);
    if (FAILED(result)) {
      error = "creating document " + name + ": " + store->LastError();
      return result;
    }
    // Returning S_OK here completes the transaction with a document that belongs to no product.
    if (attachToProductId.empty()) return S_OK;
    result = store->AttachDocument(attachToProductId, made);
    if (FAILED(result)) error = "attaching document " + name + " to " + attachToProductId + ": " + store->LastError();
    return result;
  });
  if (FAILED(hr)) return Fail(hr, error.empty() ? store->LastError() : error);
  id = made;
  return Succeed();
}

// A single store call does the write, so there is no group of steps to wrap in Atomically as the
// Create methods do.
HRESULT VelPLMFixture::AddPerson(const std::string& login, const std::string& name, const std::string& picture) {
  if (login.empty()) return Fail(E_INVALIDARG, "a person needs a login");
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return Fail(E_FAIL, "no PLM database: " + VelPLMSession::Get().LastError());
  VelPLMPerson person;
  person.login = login;
  person.name = name;
  person.picture = picture;
  const HRESULT hr = store->AddPerson(person);
  if (FAILED(hr)) return Fail(hr, "adding person " + login + ": " + store->LastError());
  return Succeed();
}

// Shared body of LoadProduct and ShowProduct. It accepts the id of whatever object the session can
// bind and does not check for the product type.
HRESULT VelPLMFixture::Bind(const std::string& id, bool show) {
  if (id.empty()) return Fail(E_INVALIDARG, "no object id was given");
  VelPLMSession& session = VelPLMSession::Get();
  VelIPLMComponent_var component;
  const HRESULT hr = session.Bind(id, component);
  if (FAILED(hr)) {
    // E_INVALIDARG from the session is reported as an unknown id; other failures, such as a
    // missing database, carry the session's own message.
    if (hr == E_INVALIDARG) return Fail(hr, "no PLM object has the id " + id);
    return Fail(hr, "binding " + id + ": " + session.LastError());
  }
  if (show) {
    session.Show(component.Get());
  } else {
    session.Load(component.Get());
  }
  return Succeed();
}

HRESULT VelPLMFixture::LoadProduct(const std::string& id) { return Bind(id, false); }

HRESULT VelPLMFixture::ShowProduct(const std::string& id) { return Bind(id, true); }

HRESULT VelPLMFixture::SetUser(const std::string& login) {
  // Refused before the session is touched, so the current user stays as it was.
  if (login.empty()) return Fail(E_INVALIDARG, "the current user needs a login");
  const HRESULT hr = VelPLMSession::Get().SetCurrentUser(login);
  if (FAILED(hr)) return Fail(hr, "setting the current user " + login);
  return Succeed();
}

HRESULT VelPLMFixture::SetClock(int seconds, int hours) {
  // The clock calls have no failure path, yet still end in Succeed so that LastError() is empty
  // after them.
  VelSetClock(seconds, hours);
  return Succeed();
}

HRESULT VelPLMFixture::ResetClock() {
  VelResetClock();
  return Succeed();
}
