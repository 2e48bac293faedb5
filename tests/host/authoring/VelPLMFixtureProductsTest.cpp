// The fixture's view of products as the host's user sees and edits them.
#include "PLMSessionFixture.h"
#include "PLMStoreObjects.h"

#include "VelPLMFixture.h"
#include "VelTriangleMesh.h"

#include <optional>
#include <string>
#include <vector>

namespace {

class VelPLMFixtureProductsTest : public PLMSessionTest {
 protected:
  // Creates a product with a shape and returns its ids. It returns a value, so it cannot use
  // ASSERT: a refused creation is recorded as a failure with the fixture's message, but the test
  // runs on with whatever ids holds.
  VelPLMProductIds Make(const std::string& name, const std::string& revision, const VelTriangleMesh& shape) {
    VelPLMNewProduct product;
    product.name = name;
    product.revision = revision;
    product.shape = shape;
    VelPLMProductIds ids;
    EXPECT_EQ(fixture.CreateProduct(product, ids), S_OK) << fixture.LastError();
    return ids;
  }

  // Lists the states of a shape that later saves replaced. The current state is not among them, so
  // a shape saved only at its creation gives an empty list.
  std::vector<VelPLMIteration> Iterations(const std::string& shape) {
    std::vector<VelPLMIteration> iterations;
    EXPECT_EQ(Store().ListIterations(shape, iterations), S_OK);
    return iterations;
  }

  // The test framework builds a new object for each test, so no test sees the fixture of another.
  // The base class is constructed before this member and destroyed after it.
  VelPLMFixture fixture;
};

TEST_F(VelPLMFixtureProductsTest, ANewShapeIsSavedAsTheUsersSaveKeepingTheStateItReplaces) {
  // Guards against an edit that overwrites the shape's content in place, so
  // that the state a design point froze can no longer be opened.
  const VelTriangleMesh box = VelTriangleMesh::Box(1, 2, 3);
  const VelTriangleMesh cylinder = VelTriangleMesh::Cylinder(2, 5, 12);
  const VelPLMProductIds ids = Make("pump", "A", box);
  // Must be read before the save: it later serves as the name of the replaced state and as the
  // value the new stamp has to differ from.
  const std::string before = StoredStamp(Store(), ids.shape);
  // A change of the shape's attributes waits in the session; the user's
  // save takes it in.
  Session().SetPendingAttribute(ids.shape, "description", "new casing");
  // The pending value and the dirty mark are set separately, and the save has to clear both; the
  // checks below look at each on its own.
  Session().MarkDirty(ids.shape);

  std::string stamp;
  ASSERT_EQ(fixture.SaveProductShape(ids.product, cylinder, stamp), S_OK) << fixture.LastError();
  EXPECT_EQ(stamp, StoredStamp(Store(), ids.shape));
  EXPECT_NE(stamp, before);
  // Created with the box and saved once with the cylinder, the shape has one replaced state. Its
  // stamp is the one read before the save, which shows that the old content was kept under its own
  // stamp and not given a new one.
  const std::vector<VelPLMIteration> iterations = Iterations(ids.shape);
  ASSERT_EQ(iterations.size(), 1u);
  EXPECT_EQ(iterations[0].stamp, before);
  std::string description;
  EXPECT_EQ(Store().GetAttribute(ids.shape, "description", description), S_OK);
  EXPECT_EQ(description, "new casing");
  std::string pending;
  EXPECT_FALSE(Session().PendingAttribute(ids.shape, "description", pending));
  EXPECT_FALSE(Session().IsDirty(ids.shape));

  // The same mesh variable takes all three reads, switching from cylinder to box and back. Since
  // the shapes differ, a read that returned S_OK but left the former content in place would fail
  // the comparison after it.
  VelTriangleMesh read;
  ASSERT_EQ(fixture.GetProductShape(ids.product, "", read), S_OK);
  EXPECT_EQ(read.vertices, cylinder.vertices);
  EXPECT_EQ(read.triangles, cylinder.triangles);
  ASSERT_EQ(fixture.GetProductShape(ids.product, before, read), S_OK);
  EXPECT_EQ(read.vertices, box.vertices);
  EXPECT_EQ(read.triangles, box.triangles);
  ASSERT_EQ(fixture.GetProductShape(ids.product, stamp, read), S_OK);
  EXPECT_EQ(read.triangles, cylinder.triangles);
}

TEST_F(VelPLMFixtureProductsTest, RefusedShapeSavesAndReadsChangeNothing) {
  const VelPLMProductIds pump = Make("pump", "A", VelTriangleMesh::Box(1, 1, 1));
  const VelPLMProductIds valve = Make("valve", "A", VelTriangleMesh::Box(2, 2, 2));
  VelPLMNewProduct bare;
  bare.name = "label";
  VelPLMProductIds label;
  ASSERT_EQ(fixture.CreateProduct(bare, label), S_OK);
  // Taken before the valve is saved again, so it ends up naming a replaced state of the valve.
  // That makes it a stamp that exists in the store but belongs to another shape, which the reads
  // at the end need.
  std::string valveStamp = StoredStamp(Store(), valve.shape);
  std::string moved;
  ASSERT_EQ(fixture.SaveProductShape(valve.product, VelTriangleMesh::Box(3, 3, 3), moved), S_OK);

  VelTriangleMesh broken = VelTriangleMesh::Box(1, 1, 1);
  // Triangles take three indices each, so a single extra one leaves the last triangle unfinished.
  broken.triangles.push_back(99);
  struct Case {
    const char* what;
    std::string product;
    VelTriangleMesh shape;
  };
  // Each case is wrong in one respect. The second passes the id of an object that does exist, but
  // is a shape, so a check for mere existence would let it through; the last two name a good
  // product, so only the mesh can be the reason for the refusal.
  const Case saves[] = {{"unknown product", "0123456789abcdef0123456789abcdef", VelTriangleMesh::Box(1, 1, 1)},
                        {"a shape instead of a product", pump.shape, VelTriangleMesh::Box(1, 1, 1)},
                        {"product without shape", label.product, VelTriangleMesh::Box(1, 1, 1)},
                        {"empty mesh", pump.product, VelTriangleMesh()},
                        {"broken mesh", pump.product, broken}};
  // Read after the setup and before the refused saves. Together with the empty iteration list it
  // shows that no case touched the pump's shape, even for a moment: a save followed by a restore
  // would leave an iteration.
  const std::string pumpStamp = StoredStamp(Store(), pump.shape);
  for (const Case& c : saves) {
    SCOPED_TRACE(c.what);
    std::string stamp = "untouched";
    EXPECT_EQ(fixture.SaveProductShape(c.product, c.shape, stamp), E_INVALIDARG);
    EXPECT_EQ(stamp, "untouched");
    EXPECT_FALSE(fixture.LastError().empty());
  }
  EXPECT_EQ(StoredStamp(Store(), pump.shape), pumpStamp);
  EXPECT_TRUE(Iterations(pump.shape).empty());

  // A state of another product's shape is no state of this one.
  VelTriangleMesh read = VelTriangleMesh::Box(7, 7, 7);
  EXPECT_EQ(fixture.GetProductShape(pump.product, valveStamp, read), E_INVALIDARG);
  EXPECT_EQ(fixture.GetProductShape(pump.product, "no-such-stamp", read), E_INVALIDARG);
  EXPECT_EQ(fixture.GetProductShape(label.product, "", read), E_INVALIDARG);
  EXPECT_EQ(read.vertices, VelTriangleMesh::Box(7, 7, 7).vertices);
}

TEST_F(VelPLMFixtureProductsTest, ProductsAreFoundByTheirExactNameAndListedOldestFirst) {
  // Guards against a name whose pattern characters widen the search.
  const VelPLMProductIds first = Make("pump_1", "A", VelTriangleMesh::Box(1, 1, 1));
  const VelPLMProductIds second = Make("pumpX1", "A", VelTriangleMesh::Box(1, 1, 1));
  const VelPLMProductIds third = Make("pump_1", "B", VelTriangleMesh::Box(1, 1, 1));
  VelPLMNewProduct bare;
  bare.name = "100%";
  bare.title = "Label";
  VelPLMProductIds label;
  ASSERT_EQ(fixture.CreateProduct(bare, label), S_OK);

  std::vector<VelPLMProductInfo> found;
  ASSERT_EQ(fixture.FindProducts("pump_1", found), S_OK);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].id, first.product);
  EXPECT_EQ(found[0].revision, "A");
  EXPECT_EQ(found[1].id, third.product);
  EXPECT_EQ(found[1].revision, "B");
  EXPECT_EQ(found[1].shape, third.shape);
  EXPECT_EQ(found[1].shapeStamp, StoredStamp(Store(), third.shape));
  // As a pattern, 1% would match the product named 100%. Taken literally it matches nothing, which
  // is still S_OK, and found, filled by the search before, must come back empty.
  ASSERT_EQ(fixture.FindProducts("1%", found), S_OK);
  EXPECT_TRUE(found.empty());

  std::vector<VelPLMProductInfo> all;
  ASSERT_EQ(fixture.ListProducts(all), S_OK);
  // The order is that of creation: first, second, third, label. Index 1 is therefore the product
  // the exact search left out, and index 3 the one made without a shape.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1].id, second.product);
  EXPECT_EQ(all[3].name, "100%");
  EXPECT_EQ(all[3].title, "Label");
  EXPECT_EQ(all[3].shape, "");
  EXPECT_EQ(all[3].shapeStamp, "");
}

TEST_F(VelPLMFixtureProductsTest, NewTitleAndDescriptionAreSavedTogether) {
  const VelPLMProductIds pump = Make("pump", "A", VelTriangleMesh::Box(1, 1, 1));
  const std::string before = StoredStamp(Store(), pump.product);
  // A text given as nullopt is left as it is. The title is written to two attributes, title and
  // V_Name, and both must change, or readers of the one would still see the old text.
  ASSERT_EQ(fixture.SetProductTexts(pump.product, std::string("Pump \"Ü\""), std::nullopt), S_OK);
  std::string title, name, description;
  EXPECT_EQ(Store().GetAttribute(pump.product, "title", title), S_OK);
  EXPECT_EQ(Store().GetAttribute(pump.product, "V_Name", name), S_OK);
  EXPECT_EQ(title, "Pump \"Ü\"");
  EXPECT_EQ(name, "Pump \"Ü\"");
  EXPECT_NE(StoredStamp(Store(), pump.product), before);

  ASSERT_EQ(fixture.SetProductTexts(pump.product, std::nullopt, std::string("second line\nof text")), S_OK);
  EXPECT_EQ(Store().GetAttribute(pump.product, "description", description), S_OK);
  EXPECT_EQ(description, "second line\nof text");
  EXPECT_EQ(Store().GetAttribute(pump.product, "title", title), S_OK);
  EXPECT_EQ(title, "Pump \"Ü\"");

  // Neither call after this may save. The shape's id is refused, as only products are taken; two
  // nullopt texts are accepted but change nothing, so the stamp has to stay the same.
  const std::string stamp = StoredStamp(Store(), pump.product);
  EXPECT_EQ(fixture.SetProductTexts(pump.shape, std::string("x"), std::nullopt), E_INVALIDARG);
  EXPECT_EQ(fixture.SetProductTexts(pump.product, std::nullopt, std::nullopt), S_OK);
  EXPECT_EQ(StoredStamp(Store(), pump.product), stamp);
}

TEST_F(VelPLMFixtureProductsTest, PersonsAreListedByLogin) {
  // Added in the reverse of the login order, so a list in the order of adding would fail the
  // checks below.
  ASSERT_EQ(fixture.AddPerson("zoe", "Zoe Quinn", "/pictures/zoe.png"), S_OK);
  ASSERT_EQ(fixture.AddPerson("ada", "Ada L."), S_OK);
  std::vector<VelPLMPersonInfo> persons;
  ASSERT_EQ(fixture.ListPersons(persons), S_OK);
  ASSERT_EQ(persons.size(), 2u);
  EXPECT_EQ(persons[0].login, "ada");
  EXPECT_EQ(persons[0].picture, "");
  EXPECT_EQ(persons[1].login, "zoe");
  EXPECT_EQ(persons[1].name, "Zoe Quinn");
  EXPECT_EQ(persons[1].picture, "/pictures/zoe.png");
}

}  // namespace
