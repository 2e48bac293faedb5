/*
 * Duplicates a product with its shape and its drawing through RunDuplicateOperation and checks the
 * outcome in the store. Source creates the originals, Duplicate runs the operation and returns the
 * ids of the copies, and the first test reads names, kinds, content and instance order back by id.
 * The second test feeds the operation lists and arguments it must refuse and compares object
 * counts with those taken beforehand. Both tests go through the one Store() of the session, so
 * names taken by an earlier duplicate affect the next.
 */
#include "PLMSessionFixture.h"
#include "ShapeTestSupport.h"

#include "VelPLMMngtDuplicateServices.h"

#include <string>
#include <vector>

using namespace shapes;

namespace {

struct Source {
  std::string product, shape, drawing;
  VelIPLMComponent_var p, s, d;

  Source() {
    product = MakeProduct("bracket");
    // Made before the shape, so the source product lists the drawing first. The first test needs
    // this order: it passes the shape first and can then tell the order of the list from the order
    // held by the product.
    drawing = MakeRepresentation(product, "bracket_drawing", "Drawing", false, VelTriangleMesh());
    shape = MakeShape(product, "bracket_shape", VelTriangleMesh::LBracket(4, 3, 0.5f, 2));
    p = Component(product);
    s = Component(shape);
    d = Component(drawing);
  }
};

std::string IdOf(VelIPLMComponent* component) {
  VelIAdpPLMIdentificator* id = nullptr;
  EXPECT_EQ(component->GetAdpIdentificator(id), S_OK);
  // The text is copied out before Release, which may end the life of the identificator.
  const std::string text = id->PhysicalId();
  id->Release();
  return text;
}

std::string Attribute(const std::string& id, const char* name) {
  std::string value;
  EXPECT_EQ(Store().GetAttribute(id, name, value), S_OK);
  return value;
}

// Runs the operation in mode 0, the mode the tests expect to succeed. The components that come
// back carry a reference for the caller, which is released here, so only ids leave this function.
std::vector<std::string> Duplicate(const std::vector<VelIPLMComponent*>& objects, const char* branch) {
  VelListPtrVelIPLMComponent list, duplicates;
  for (VelIPLMComponent* object : objects) list.Append(object);
  EXPECT_EQ(VelPLMMngtDuplicateServices::RunDuplicateOperation(list, branch, duplicates, 0), S_OK);
  std::vector<std::string> ids;
  for (VelIPLMComponent* duplicate : duplicates) {
    ids.push_back(IdOf(duplicate));
    duplicate->Release();
  }
  return ids;
}

int CountOf(const char* type) { return static_cast<int>(ObjectsOfType(Store(), type).size()); }

}  // namespace

TEST_F(PLMSessionTest, DuplicateCopiesProductAndRepresentationsInTheOrderGiven) {
  Source src;
  // Shape first, as the branch command lists them, though the product holds the drawing first.
  const std::vector<std::string> copies = Duplicate({src.p, src.s, src.d}, "Branch");
  // Stops the test on a wrong count, since the next line indexes three entries.
  ASSERT_EQ(copies.size(), 3u);
  const std::string product = copies[0], shape = copies[1], drawing = copies[2];
  for (const std::string& id : copies) {
    EXPECT_NE(id, src.product);
    EXPECT_NE(id, src.shape);
    EXPECT_NE(id, src.drawing);
  }

  struct Case {
    std::string copy, source, name, type;
  };
  // Numbers are counted per stored type. The product is the first "Branch" among DmProduct and
  // takes 1; the shape and the drawing are both DmShape, so they take 1 and 2 in the order of the
  // list.
  const Case cases[] = {{product, src.product, "Branch_1", "DmProduct"},
                        {shape, src.shape, "Branch_1", "DmShape"},
                        {drawing, src.drawing, "Branch_2", "DmShape"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.type);
    VelPLMObjectInfo info;
    ASSERT_EQ(Store().GetObjectInfo(c.copy, info), S_OK);
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(Attribute(c.copy, "name"), c.name);
    EXPECT_EQ(Attribute(c.copy, "external_id"), c.name);
    EXPECT_EQ(Attribute(c.copy, "revision"), "B");
    EXPECT_EQ(Attribute(c.copy, "title"), Attribute(c.source, "title"));
  }

  std::vector<VelPLMRepInstance> instances;
  ASSERT_EQ(Store().ListRepresentationInstances(product, instances), S_OK);
  ASSERT_EQ(instances.size(), 2u);
  // The instances of the copy follow the list passed in, shape then drawing, the reverse of the
  // source product.
  EXPECT_EQ(instances[0].representationId, shape);
  EXPECT_EQ(instances[1].representationId, drawing);

  std::string type;
  bool physical = false;
  ASSERT_EQ(Store().GetRepresentationKind(shape, type, physical), S_OK);
  EXPECT_EQ(type, "VelPart");
  EXPECT_TRUE(physical);
  ASSERT_EQ(Store().GetRepresentationKind(drawing, type, physical), S_OK);
  EXPECT_EQ(type, "Drawing");
  EXPECT_FALSE(physical);
  EXPECT_TRUE(SameMesh(ContentOf(shape), VelTriangleMesh::LBracket(4, 3, 0.5f, 2)));
  // The drawing was created from an empty mesh, so its copy has no content to read and S_FALSE is
  // the expected answer, not an error.
  VelPLMMesh none;
  EXPECT_EQ(Store().GetRepresentationContent(drawing, none), S_FALSE);
  EXPECT_NE(StoredStamp(Store(), shape), StoredStamp(Store(), src.shape));

  // The source is untouched.
  EXPECT_EQ(Attribute(src.product, "name"), "bracket");
  ASSERT_EQ(Store().ListRepresentationInstances(src.product, instances), S_OK);
  ASSERT_EQ(instances.size(), 2u);
  EXPECT_EQ(instances[0].representationId, src.drawing);

  // Names stay unique per type; a branch name ending in "_" takes the number directly.
  const std::vector<std::string> again = Duplicate({src.p, src.s}, "Branch");
  ASSERT_EQ(again.size(), 2u);
  // The first run took Branch_1 among the products, and Branch_1 and Branch_2 among the shapes.
  // The next free numbers are therefore 2 for the product and 3 for the shape.
  EXPECT_EQ(Attribute(again[0], "name"), "Branch_2");
  EXPECT_EQ(Attribute(again[1], "name"), "Branch_3");
  const std::vector<std::string> concept = Duplicate({src.p}, "ConceptBranch_");
  ASSERT_EQ(concept.size(), 1u);
  EXPECT_EQ(Attribute(concept[0], "name"), "ConceptBranch_1");
}

TEST_F(PLMSessionTest, DuplicateThatFailsCreatesNothing) {
  // Guards against a partial duplicate: copies made before a later entry fails.
  Source src;
  const std::string goneId = MakeShape("", "gone", VelTriangleMesh::Box(1, 1, 1));
  // Fetched while the object still exists, then kept past the deletion, so that the list can carry
  // a component whose id the store no longer knows.
  VelIPLMComponent_var gone = Component(goneId);
  ASSERT_EQ(Store().DeleteObject(goneId), S_OK);
  // Taken after the deletion above. One baseline serves all rows because no row may create
  // anything.
  const int products = CountOf("DmProduct");
  const int shapes = CountOf("DmShape");
  const HRESULT injected = static_cast<HRESULT>(0x80041237u);

  struct Case {
    const char* what;
    std::vector<VelIPLMComponent*> objects;
    const char* branch;
    int mode;
    HRESULT expected;
  };
  // In the rows with a bad later entry, valid objects stand before it. An operation that copied
  // while still checking would leave them behind and raise the counts.
  const std::vector<Case> cases = {
      {"empty list", {}, "Branch", 0, E_INVALIDARG},
      {"representation first", {src.s, src.p}, "Branch", 0, E_INVALIDARG},
      {"product later", {src.p, src.s, src.p}, "Branch", 0, E_INVALIDARG},
      {"missing object last", {src.p, src.s, gone}, "Branch", 0, E_INVALIDARG},
      {"null entry", {src.p, nullptr}, "Branch", 0, E_INVALIDARG},
      {"empty branch name", {src.p, src.s}, "", 0, E_INVALIDARG},
      {"other mode", {src.p, src.s}, "Branch", 1, E_INVALIDARG},
      {"injected fault", {src.p, src.s}, "Branch", 0, injected}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Armed only for its own row, right before the call, because the rows above expect
    // E_INVALIDARG from their own input.
    if (c.expected == injected) VelPLMFaults::Arm(VelPLMFaultPoint::RunDuplicateOperation, injected);
    VelListPtrVelIPLMComponent list, duplicates;
    for (VelIPLMComponent* object : c.objects) list.Append(object);
    EXPECT_EQ(VelPLMMngtDuplicateServices::RunDuplicateOperation(list, c.branch, duplicates, c.mode), c.expected);
    // A failed call hands out no components, so there are no references to release here.
    EXPECT_EQ(duplicates.Size(), 0);
    EXPECT_EQ(CountOf("DmProduct"), products);
    EXPECT_EQ(CountOf("DmShape"), shapes);
  }
}
