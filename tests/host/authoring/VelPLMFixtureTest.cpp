/*
 * Makes products, documents and persons through the fixture, loads products into the session and
 * sets the user and the clock, then checks the outcome in the store, the session and the clock
 * instead of trusting the fixture's return values. Refusals follow one pattern: an output id is
 * preset to a marker, the call must return the expected code, leave the marker and set LastError,
 * and the store is searched for leftovers. The two helpers read whole lists and attribute sets, so
 * that something extra fails a test as well as something missing.
 */
#include "PLMSessionFixture.h"
#include "PLMStoreObjects.h"

#include "VelCkeObjectAttrReadServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelClock.h"
#include "VelPLMFixture.h"
#include "VelPLMMesh.h"

#include <string>
#include <vector>

namespace {

// Returns the ids in the order in which the store lists the instances, without sorting or removing
// duplicates. Comparisons with the result therefore also check the order of the representations
// and that none is instanced twice.
std::vector<std::string> InstancedRepresentations(VelPLMStore& store, const std::string& productId) {
  std::vector<VelPLMRepInstance> instances;
  EXPECT_EQ(store.ListRepresentationInstances(productId, instances), S_OK) << store.LastError();
  std::vector<std::string> ids;
  for (const VelPLMRepInstance& instance : instances) ids.push_back(instance.representationId);
  return ids;
}

// Gives the complete set of attributes. Comparing it as a whole means that a new attribute written
// by the fixture has to be added to the expected sets in these tests.
VelPLMAttributes AttributesOf(VelPLMStore& store, const std::string& id) {
  VelPLMAttributes attributes;
  EXPECT_EQ(store.GetAttributes(id, attributes), S_OK) << store.LastError();
  return attributes;
}

class VelPLMFixtureTest : public PLMSessionTest {
 protected:
  // Built anew for each test, after the base class, so the LastError one test leaves behind is not
  // seen by the next.
  VelPLMFixture fixture;
};

TEST_F(VelPLMFixtureTest, MakesAProductWithItsShapeFirstThenTheOtherRepresentations) {
  VelPLMNewProduct product;
  product.name = "bracket-01";
  product.revision = "B";
  product.title = "Wall bracket";
  product.description = "holds the shelf";
  product.project = "Shelving";
  product.maturity = "IN_WORK";
  product.shape = VelTriangleMesh::LBracket(4.0f, 3.0f, 0.5f, 2.0f);
  // The second entry names its object type, DmEnvelope; the first leaves it out and must still
  // become a DmDrawing, as the table of expected values further down says.
  product.representations = {{"bracket-01 drawing", "VelDrawing", false},
                          {"bracket-01 envelope", "VelEnvelope", true, "DmEnvelope"}};
  VelPLMProductIds ids;
  ASSERT_EQ(fixture.CreateProduct(product, ids), S_OK) << fixture.LastError();
  EXPECT_EQ(fixture.LastError(), "");
  // A fatal check, because others[0] and others[1] are read below without any further test of the
  // size. The ids stand in the order of product.representations.
  ASSERT_EQ(ids.others.size(), 2u);

  VelPLMObjectInfo info;
  ASSERT_EQ(Store().GetObjectInfo(ids.product, info), S_OK);
  EXPECT_EQ(info.type, "DmProduct");
  // One input can fill several attributes: the name goes to name and external_id, the title to
  // title and V_Name.
  EXPECT_EQ(AttributesOf(Store(), ids.product),
            (VelPLMAttributes{{"V_Name", "Wall bracket"},
                              {"description", "holds the shelf"},
                              {"external_id", "bracket-01"},
                              {"maturity", "IN_WORK"},
                              {"name", "bracket-01"},
                              {"project", "Shelving"},
                              {"revision", "B"},
                              {"title", "Wall bracket"}}));
  // The shape comes first although it is given apart from the list, then the others in their given
  // order.
  EXPECT_EQ(InstancedRepresentations(Store(), ids.product),
            (std::vector<std::string>{ids.shape, ids.others[0], ids.others[1]}));

  // The shape: its kind, its content saved once (a stamp, no iteration yet).
  ASSERT_EQ(Store().GetObjectInfo(ids.shape, info), S_OK);
  EXPECT_EQ(info.type, "DmShape");
  EXPECT_FALSE(info.stamp.empty());
  // The description the fixture does not give the shape is there, empty.
  EXPECT_EQ(AttributesOf(Store(), ids.shape),
            (VelPLMAttributes{{"V_Name", "Wall bracket"},
                              {"description", ""},
                              {"external_id", "bracket-01"},
                              {"name", "bracket-01"},
                              {"revision", "B"},
                              {"title", "Wall bracket"}}));
  std::string representationType;
  // Starts as false, while the shape must be physical, so a call that did not write it would be
  // noticed.
  bool physical = false;
  ASSERT_EQ(Store().GetRepresentationKind(ids.shape, representationType, physical), S_OK);
  EXPECT_EQ(representationType, "VelPart");
  EXPECT_TRUE(physical);
  VelPLMMesh content;
  // The store's mesh calls indices what the fixture's mesh calls triangles; both are flat lists
  // and must agree element by element, with nothing reordered or merged on the way.
  ASSERT_EQ(Store().GetRepresentationContent(ids.shape, content), S_OK);
  EXPECT_EQ(content.vertices, product.shape.vertices);
  EXPECT_EQ(content.indices, product.shape.triangles);
  std::vector<VelPLMIteration> iterations;
  ASSERT_EQ(Store().ListIterations(ids.shape, iterations), S_OK);
  EXPECT_TRUE(iterations.empty());

  // The others, as given, without content.
  struct Other {
    std::string type, name, representationType;
    bool physical;
  };
  const Other others[] = {{"DmDrawing", "bracket-01 drawing", "VelDrawing", false},
                          {"DmEnvelope", "bracket-01 envelope", "VelEnvelope", true}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(others[i].name);
    ASSERT_EQ(Store().GetObjectInfo(ids.others[i], info), S_OK);
    EXPECT_EQ(info.type, others[i].type);
    std::string name;
    EXPECT_EQ(Store().GetAttribute(ids.others[i], "name", name), S_OK);
    EXPECT_EQ(name, others[i].name);
    ASSERT_EQ(Store().GetRepresentationKind(ids.others[i], representationType, physical), S_OK);
    EXPECT_EQ(representationType, others[i].representationType);
    EXPECT_EQ(physical, others[i].physical);
    // S_FALSE is a success code, so this has to be compared exactly: SUCCEEDED would also accept a
    // representation that does have content.
    EXPECT_EQ(Store().GetRepresentationContent(ids.others[i], content), S_FALSE);
  }
}

TEST_F(VelPLMFixtureTest, TakesTheShapeFromAMeshFileOrMakesNone) {
  // Four corners and one face with four sides. The import has to split the face, since the store
  // holds triangles.
  dir.Write("plate.obj", "v 0 0 0\nv 5 0 0\nv 5 2 0\nv 0 2 0\nf 1 2 3 4\n");
  VelPLMNewProduct product;
  product.name = "plate";
  product.shapeFile = dir.File("plate.obj");
  VelPLMProductIds ids;
  ASSERT_EQ(fixture.CreateProduct(product, ids), S_OK) << fixture.LastError();
  VelPLMMesh content;
  ASSERT_EQ(Store().GetRepresentationContent(ids.shape, content), S_OK);
  // Four corners with three coordinates each make 12 numbers; the face becomes two triangles with
  // three indices each, 6 in all. Corners shared by both triangles are thus stored once.
  EXPECT_EQ(content.vertices.size(), 12u);
  EXPECT_EQ(content.indices.size(), 6u);
  // Without a title, the title is the name; revision A by default.
  std::string value;
  EXPECT_EQ(Store().GetAttribute(ids.product, "title", value), S_OK);
  EXPECT_EQ(value, "plate");
  EXPECT_EQ(Store().GetAttribute(ids.product, "revision", value), S_OK);
  EXPECT_EQ(value, "A");

  VelPLMNewProduct bare;
  bare.name = "bare";
  bare.representations = {{"bare drawing", "VelDrawing", false}};
  VelPLMProductIds bareIds;
  ASSERT_EQ(fixture.CreateProduct(bare, bareIds), S_OK) << fixture.LastError();
  EXPECT_EQ(bareIds.shape, "");
  // With neither a mesh nor a file there is no shape instance, so the product's list is exactly
  // its other representations, here the one drawing.
  EXPECT_EQ(InstancedRepresentations(Store(), bareIds.product), bareIds.others);
}

TEST_F(VelPLMFixtureTest, StoresNamesExactlyAsGiven) {
  // Quotes could break a quoted query, the percent sign and the underscore are wildcards in a LIKE
  // pattern, and the rest covers letters outside ASCII and both kinds of slash.
  const std::string names[] = {"O'Brien \"bracket\"", "100% steel", "under_score", "Zürich-Träger Ω", "a\\b/c"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    VelPLMNewProduct product;
    product.name = name;
    product.shape = VelTriangleMesh::Box(1, 1, 1);
    VelPLMProductIds ids;
    ASSERT_EQ(fixture.CreateProduct(product, ids), S_OK) << fixture.LastError();
    for (const std::string& id : {ids.product, ids.shape}) {
      std::string stored;
      EXPECT_EQ(Store().GetAttribute(id, "name", stored), S_OK);
      EXPECT_EQ(stored, name);
    }
    // Found by its name taken literally: the one product of that name.
    VelPLMSearch query;
    query.type = "DmProduct";
    query.attribute = "name";
    // The escape sign is given twice, here and in query.escape, and the two must be the same. With
    // it the percent sign in "100% steel" counts as a plain character.
    query.pattern = VelPLMLikeEscape(name, '!');
    query.escape = '!';
    std::vector<std::string> found;
    ASSERT_EQ(Store().Search(query, found), S_OK);
    // Products of earlier rounds stay in the store, so the later searches run against several
    // names, and a pattern that matched too much would add an id here.
    EXPECT_EQ(found, std::vector<std::string>{ids.product});
  }
}

// Guards against a refused product that leaves objects behind or fills ids.
TEST_F(VelPLMFixtureTest, RefusesBadInputAndMakesNothing) {
  VelTriangleMesh broken = VelTriangleMesh::Box(1, 1, 1);
  // Replaces an index and keeps the count, so the list still consists of whole triangles and only
  // the index itself can be found wrong.
  broken.triangles[0] = 99;
  dir.Write("plate.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  struct Case {
    const char* what;
    VelPLMNewProduct product;
    HRESULT result;
  };
  // Gives a product that is acceptable apart from the name passed in. Each case then spoils one
  // thing, so its refusal can be put down to that. The shape and the drawing are there so that a
  // late refusal would have something to leave behind.
  auto product = [&](const std::string& name) {
    VelPLMNewProduct p;
    p.name = name;
    p.shape = VelTriangleMesh::Box(1, 1, 1);
    p.representations = {{"drawing", "VelDrawing", false}};
    return p;
  };
  std::vector<Case> cases;
  cases.push_back({"at in name", product("pump@@A"), E_INVALIDARG});
  cases.push_back({"single at", product("pump@home"), E_INVALIDARG});
  cases.push_back({"empty name", product(""), E_INVALIDARG});
  cases.push_back({"at in revision", product("pump"), E_INVALIDARG});
  // Changes the case just added, so such a line must stay directly after its push_back.
  cases.back().product.revision = "A@1";
  cases.push_back({"empty revision", product("pump"), E_INVALIDARG});
  cases.back().product.revision = "";
  cases.push_back({"at in other name", product("pump"), E_INVALIDARG});
  cases.back().product.representations.push_back({"drawing@2", "VelDrawing", false});
  cases.push_back({"empty other name", product("pump"), E_INVALIDARG});
  cases.back().product.representations.push_back({"", "VelDrawing", false});
  cases.push_back({"shape and file", product("pump"), E_INVALIDARG});
  // The file exists and holds a good triangle; the refusal comes from giving it together with a
  // mesh.
  cases.back().product.shapeFile = dir.File("plate.obj");
  cases.push_back({"broken mesh", product("pump"), E_INVALIDARG});
  cases.back().product.shape = broken;
  cases.push_back({"missing file", product("pump"), E_FAIL});
  // The mesh has to be emptied first, or the case would be refused with E_INVALIDARG for having
  // two sources and never reach the missing file. That one is E_FAIL: the input is well formed,
  // but reading it fails.
  cases.back().product.shape = VelTriangleMesh();
  cases.back().product.shapeFile = dir.File("missing.stl");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VelPLMProductIds ids;
    ids.product = "untouched";
    EXPECT_EQ(fixture.CreateProduct(c.product, ids), c.result);
    EXPECT_EQ(ids.product, "untouched");
    EXPECT_NE(fixture.LastError(), "");
  }
  // Reads the message left by the last case of the loop, so the missing file must stay at the end
  // of the list.
  EXPECT_EQ(fixture.LastError(), "mesh import: no such file: " + dir.File("missing.stl"));
  // The three types a case could have made: the product, its shape and its drawing. Checked once
  // after the loop, this covers all cases together.
  for (const char* type : {"DmProduct", "DmShape", "DmDrawing"}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(ObjectsOfType(Store(), type), std::vector<std::string>{});
  }
}

TEST_F(VelPLMFixtureTest, WhatItMakesReadsEveryStandardAttributeThroughTheSession) {
  // Guards against a 3D shape (or a product, or a document) made without a
  // description, whose read through the session then fails.
  VelPLMNewProduct product;
  product.name = "pump";
  product.shape = VelTriangleMesh::Box(1, 1, 1);
  VelPLMProductIds ids;
  ASSERT_EQ(fixture.CreateProduct(product, ids), S_OK) << fixture.LastError();
  std::string document;
  ASSERT_EQ(fixture.CreateDocument("pump notes", "notes.txt", "n", ids.product, document), S_OK);
  const char* const standard[] = {VelCkePLMDefinitions::Attribute_name, VelCkePLMDefinitions::Attribute_PLM_ExternalID,
                                  VelCkePLMDefinitions::Attribute_revision, VelCkePLMDefinitions::Attribute_Title,
                                  VelCkePLMDefinitions::Attribute_description};
  // Covers the three kinds of object in turn, each fetched as a session component, because the
  // read under test goes through the session and not directly to the store.
  for (const std::string& id : {ids.product, ids.shape, document}) {
    const VelICkeObject_var object(Component(id));
    ASSERT_NE(object.Get(), nullptr);
    for (const char* name : standard) {
      SCOPED_TRACE(id + " " + name);
      // The marker shows up in the description check if a read reports S_OK without writing a
      // value.
      VelUnicodeString value("untouched");
      EXPECT_EQ(VelCkeObjectAttrReadServices::GetValueAsString(object, name, value), S_OK);
      if (std::string(name) == VelCkePLMDefinitions::Attribute_description) {
        EXPECT_EQ(value.ToUTF8(), "");
      }
    }
  }
}

TEST_F(VelPLMFixtureTest, MakesDocumentsAndAttachesThem) {
  VelPLMNewProduct product;
  product.name = "pump";
  VelPLMProductIds ids;
  ASSERT_EQ(fixture.CreateProduct(product, ids), S_OK) << fixture.LastError();
  // The length is needed because the text contains a zero byte: {"map":1} has 9 characters, and
  // the zero and one more byte make 11. Without it the string would end after the 9, and the
  // comparison of the stored bytes would no longer test binary content.
  const std::string bytes("{\"map\":1}\0\xff", 11);
  std::string first, second, loose;
  ASSERT_EQ(fixture.CreateDocument("pump map", "pump map.json", bytes, ids.product, first), S_OK)
      << fixture.LastError();
  ASSERT_EQ(fixture.CreateDocument("pump notes", "notes.txt", "n", ids.product, second), S_OK);
  ASSERT_EQ(fixture.CreateDocument("loose", "loose.txt", "", "", loose), S_OK);

  std::vector<std::string> attached;
  ASSERT_EQ(Store().ListDocuments(ids.product, attached), S_OK);
  // Only the two documents made with the product's id are attached, in the order they were made;
  // the loose one must not appear.
  EXPECT_EQ(attached, (std::vector<std::string>{first, second}));
  std::string fileName, stored;
  ASSERT_EQ(Store().GetDocumentFile(first, fileName, stored), S_OK);
  EXPECT_EQ(fileName, "pump map.json");
  EXPECT_EQ(stored, bytes);
  // The document's name serves as name, external_id and title. The file name is not an attribute;
  // it is kept with the bytes.
  EXPECT_EQ(AttributesOf(Store(), first),
            (VelPLMAttributes{{"description", ""},
                              {"external_id", "pump map"},
                              {"name", "pump map"},
                              {"revision", ""},
                              {"title", "pump map"}}));
  VelPLMObjectInfo info;
  ASSERT_EQ(Store().GetObjectInfo(loose, info), S_OK);
  EXPECT_EQ(info.type, "PLMDmtDocument");

  // Refused: nothing is made, also when only the attachment fails.
  struct Case {
    const char* name;
    const char* fileName;
    std::string product;
    HRESULT result;
  };
  // The third case has a good name and file, and only its product is unknown. A document made
  // before the product was checked would remain unattached in the store, which the search after
  // the loop would find.
  const Case cases[] = {{"", "a.txt", "", E_INVALIDARG},
                        {"nameless file", "", "", E_INVALIDARG},
                        {"orphan", "a.txt", "0123456789abcdef0123456789abcdef", E_INVALIDARG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string id = "untouched";
    EXPECT_EQ(fixture.CreateDocument(c.name, c.fileName, "x", c.product, id), c.result);
    EXPECT_EQ(id, "untouched");
    EXPECT_NE(fixture.LastError(), "");
  }
  // Exactly the three documents made above, so none of the refused ones was stored.
  EXPECT_EQ(ObjectsOfType(Store(), "PLMDmtDocument"), (std::vector<std::string>{first, second, loose}));
}

TEST_F(VelPLMFixtureTest, AddsPersons) {
  ASSERT_EQ(fixture.AddPerson("grace", "Grace Hopper", std::string("\x89PNG", 4)), S_OK) << fixture.LastError();
  ASSERT_EQ(fixture.AddPerson("linus", "Linus Ö"), S_OK);
  VelPLMPerson person;
  ASSERT_EQ(Store().GetPerson("grace", person), S_OK);
  EXPECT_EQ(person.name, "Grace Hopper");
  EXPECT_EQ(person.picture, std::string("\x89PNG", 4));
  ASSERT_EQ(Store().GetPerson("linus", person), S_OK);
  EXPECT_EQ(person.name, "Linus Ö");
  EXPECT_EQ(person.picture, "");

  // A login can be added once. The second attempt gives E_FAIL, not the E_INVALIDARG of bad input,
  // and must not replace the stored name, which is read again at the end.
  EXPECT_EQ(fixture.AddPerson("grace", "Someone else"), E_FAIL);
  EXPECT_NE(fixture.LastError(), "");
  EXPECT_EQ(fixture.AddPerson("", "Nobody"), E_INVALIDARG);
  ASSERT_EQ(Store().GetPerson("grace", person), S_OK);
  EXPECT_EQ(person.name, "Grace Hopper");
}

TEST_F(VelPLMFixtureTest, LoadsAndShowsComponentsInTheSession) {
  VelPLMNewProduct product;
  product.name = "loaded";
  VelPLMProductIds loaded, shown;
  ASSERT_EQ(fixture.CreateProduct(product, loaded), S_OK);
  // The same description is used again with another name; the second creation must give a new
  // product and not change the first.
  product.name = "shown";
  ASSERT_EQ(fixture.CreateProduct(product, shown), S_OK);

  ASSERT_EQ(fixture.LoadProduct(loaded.product), S_OK) << fixture.LastError();
  ASSERT_EQ(fixture.ShowProduct(shown.product), S_OK) << fixture.LastError();
  // Loading a product a second time succeeds and adds nothing: three calls, but two loaded
  // components. Showing a product also loads it, while loading alone does not show it.
  ASSERT_EQ(fixture.LoadProduct(loaded.product), S_OK);
  EXPECT_TRUE(Session().IsLoaded(loaded.product));
  EXPECT_FALSE(Session().IsShown(loaded.product));
  EXPECT_TRUE(Session().IsLoaded(shown.product));
  EXPECT_TRUE(Session().IsShown(shown.product));
  EXPECT_EQ(Session().LoadedComponents().size(), 2u);

  const std::string unknown = "0123456789abcdef0123456789abcdef";
  // Both refusals come before the session is changed, so the count of loaded components stays at
  // two.
  EXPECT_EQ(fixture.ShowProduct(unknown), E_INVALIDARG);
  EXPECT_EQ(fixture.LastError(), "no PLM object has the id " + unknown);
  EXPECT_EQ(fixture.LoadProduct(""), E_INVALIDARG);
  EXPECT_EQ(Session().LoadedComponents().size(), 2u);
}

TEST_F(VelPLMFixtureTest, SetsTheUserAndTheClock) {
  ASSERT_EQ(fixture.SetUser("grace"), S_OK) << fixture.LastError();
  EXPECT_EQ(Session().CurrentUser(), "grace");
  // A refused user leaves the former one in place.
  EXPECT_EQ(fixture.SetUser(""), E_INVALIDARG);
  EXPECT_EQ(Session().CurrentUser(), "grace");

  // The first value already includes the offset from UTC given in hours: 86400 + 7200 is 93600,
  // and taking off 2 * 3600 gives 86400, one day after the epoch.
  ASSERT_EQ(fixture.SetClock(86400 + 7200, 2), S_OK);
  int seconds = 0, hours = 0;
  VelGetCurrentTime(seconds, hours);
  EXPECT_EQ(seconds, 86400 + 7200);
  EXPECT_EQ(hours, 2);
  ASSERT_EQ(fixture.ResetClock(), S_OK);
  // The values set above are still in both variables; had the reset not worked, the difference
  // would again be 86400, far below the limit. The offset is taken off so that the time zone of
  // the machine does not matter.
  VelGetCurrentTime(seconds, hours);
  EXPECT_GT(seconds - 3600 * hours, 1600000000);  // the system clock, after 2020
}

}  // namespace
