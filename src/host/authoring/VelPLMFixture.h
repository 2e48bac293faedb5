// VelPLMFixture: builds PLM content in the session's database, and sets the
// session up, for tests and for the designmap tool.
//
// Every call works on VelPLMSession::Get() and its database, and every call
// that writes is one transaction: on failure nothing of it stays in the
// database and the out-parameters keep the caller's values. Each call
// returns an HRESULT; after a failure LastError() says why, after a success
// it is empty. Fault injection does not apply here: this is setup, not a
// session service.
//
// Texts are UTF-8 and are stored exactly as given (quotes, percent signs,
// underscores and non-ASCII letters included).
//
// Used from one thread at a time, like the session.
#pragma once

#include "VelHRESULT.h"
#include "VelAuthoringExport.h"
#include "VelTriangleMesh.h"

#include <optional>
#include <string>
#include <vector>

// PLM type names of the objects that the fixture makes.
namespace VelPLMFixtureTypes {
constexpr const char* kProduct = "DmProduct";
constexpr const char* kShape = "DmShape";
// The representation type text of the 3D shape.
constexpr const char* kShapeRepresentationType = "VelPart";
constexpr const char* kDrawing = "DmDrawing";
}  // namespace VelPLMFixtureTypes

// A representation that accompanies a product's 3D shape. It gets no content.
struct DESIGNMAP_AUTHORING_API VelPLMNewRepresentation {
  std::string name;
  std::string representationType;                 // its type text
  bool physical = false;                          // its yes/no flag
  std::string type = VelPLMFixtureTypes::kDrawing;  // its PLM type
};

// What CreateProduct makes. The shape is one of: shapeFile when it is not
// empty (a mesh file read with VelPLMMeshImport), else shape when it is not
// empty, else none.
struct DESIGNMAP_AUTHORING_API VelPLMNewProduct {
  std::string name;
  std::string revision = "A";
  std::string title;        // the name when empty
  std::string description;
  std::string project;
  std::string maturity;
  VelTriangleMesh shape;
  std::string shapeFile;    // a host path
  std::vector<VelPLMNewRepresentation> representations;
};

// The ids of what CreateProduct made.
struct DESIGNMAP_AUTHORING_API VelPLMProductIds {
  std::string product;
  std::string shape;                   // empty when the product has no shape
  std::vector<std::string> others;     // in the order of product.representations
};

// A product as the database holds it now (ListProducts, FindProducts).
struct DESIGNMAP_AUTHORING_API VelPLMProductInfo {
  std::string id;
  std::string name;
  std::string revision;
  std::string title;
  std::string description;
  std::string shape;       // id of its 3D shape; empty when it has none
  std::string shapeStamp;  // the 3D shape's modification stamp; empty without a shape
};

// A person of the people directory (ListPersons).
struct DESIGNMAP_AUTHORING_API VelPLMPersonInfo {
  std::string login;
  std::string name;
  std::string picture;
};

class DESIGNMAP_AUTHORING_API VelPLMFixture {
 public:
  // Makes a product (type DmProduct) with the attributes name, external_id
  // (the name), revision, title and V_Name (the title), and description,
  // project and maturity when they are not empty. When it has a shape, a
  // representation of type DmShape (representation type "VelPart",
  // physical) named after the product is made, its content saved once (so
  // that it has a modification stamp) and aggregated first; then each of
  // product.representations, named as given, in order. ids gets their ids.
  // S_OK. E_INVALIDARG for an empty name or revision, a name or revision
  // that holds "@" (design-history identifiers join type, name and revision
  // with "@@"), an empty name, a name holding "@" or an empty PLM type of
  // another representation, both a shape and a shape file, or a shape mesh
  // that is not valid. E_FAIL when the shape file cannot be
  // imported, or the store's failure.
  HRESULT CreateProduct(const VelPLMNewProduct& product, VelPLMProductIds& ids);

  // Makes a document (type PLMDmtDocument) with the attributes name,
  // external_id and title (all the name) and one file, and attaches it to the
  // product attachToProductId unless that is empty. id gets its id. S_OK.
  // E_INVALIDARG for an empty name or file name, or an unknown product; the
  // store's failure otherwise.
  HRESULT CreateDocument(const std::string& name, const std::string& fileName, const std::string& bytes,
                         const std::string& attachToProductId, std::string& id);

  // Adds a person to the people directory. S_OK; E_INVALIDARG for an empty
  // login; E_FAIL when the login exists.
  HRESULT AddPerson(const std::string& login, const std::string& name, const std::string& picture = std::string());

  // Every person, by login. S_OK; E_FAIL without a database.
  HRESULT ListPersons(std::vector<VelPLMPersonInfo>& persons);

  // ---- Products as the host's user sees and edits them -------------------
  // (VelPLMFixtureProducts.cpp)
  //
  // A product's 3D shape is the first representation it aggregates whose
  // representation type is "VelPart" and whose yes/no flag is set, as the
  // session's product structure finds it.

  // Every product (type DmProduct), oldest first. S_OK; E_FAIL without a
  // database or when it cannot be read.
  HRESULT ListProducts(std::vector<VelPLMProductInfo>& products);
  // The products whose name is exactly name (every revision), oldest
  // first. S_OK, also when there is none; E_FAIL as ListProducts.
  HRESULT FindProducts(const std::string& name, std::vector<VelPLMProductInfo>& products);

  // The product's 3D shape in the state named by stamp: its current
  // content when stamp is empty or the shape's current stamp, else the
  // iteration kept under stamp. S_OK; E_INVALIDARG for an unknown product,
  // a product without a 3D shape, or a stamp that is no state of its shape;
  // E_FAIL when the database cannot be read.
  HRESULT GetProductShape(const std::string& productId, const std::string& stamp, VelTriangleMesh& shape);

  // Saves shape as the new content of the product's 3D shape, as the user's
  // save in the host does: in one transaction, the state it replaces is kept
  // as an iteration under that state's stamp, and the attribute changes of
  // the shape waiting in the session go in with the same save (they no
  // longer wait, and the shape no longer counts as changed in the session).
  // stamp gets the shape's new modification stamp. S_OK; E_INVALIDARG for
  // an unknown product, a product without a 3D shape, or a shape that is
  // empty or not a valid mesh; the store's failure otherwise.
  HRESULT SaveProductShape(const std::string& productId, const VelTriangleMesh& shape, std::string& stamp);

  // Sets the product's title (the attributes title and V_Name, as
  // CreateProduct names them) and its description, each when given, and
  // saves the product, in one transaction. S_OK (also when neither is
  // given: nothing is written); E_INVALIDARG for an id that is no product;
  // the store's failure otherwise.
  HRESULT SetProductTexts(const std::string& productId, const std::optional<std::string>& title,
                          const std::optional<std::string>& description);

  // Binds the object and loads it in the session (ShowProduct: shows it in
  // an editor window too, which loads it). S_OK; E_INVALIDARG for an empty
  // or unknown id; E_FAIL without a database.
  HRESULT LoadProduct(const std::string& id);
  HRESULT ShowProduct(const std::string& id);

  // Makes login the current user of this process's session
  // (VelPLMSession::SetCurrentUser): other processes on the same database
  // keep their own. Needs no database. S_OK; E_INVALIDARG for an empty login
  // (the user stays).
  HRESULT SetUser(const std::string& login);

  // The host clock answers exactly seconds and hours (see VelClock.h) until
  // ResetClock, which returns it to the system clock. Both give S_OK.
  HRESULT SetClock(int seconds, int hours);
  HRESULT ResetClock();

  const std::string& LastError() const { return lastError_; }

 private:
  HRESULT Fail(HRESULT hr, const std::string& message);
  HRESULT Succeed();
  HRESULT Bind(const std::string& id, bool show);
  // The products named *name, or every product when name is null.
  HRESULT ReadProducts(const std::string* name, std::vector<VelPLMProductInfo>& products);

  std::string lastError_;
};
