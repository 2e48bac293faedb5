// Design points through the branch manager over a real PLM database: the
// frozen node and the new live node, the manual iteration of the 3D shape,
// the map document stored (and read back), and the ways a design point is
// declined or refused.
#include "ManagerFixture.h"
#include "PLMStoreObjects.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "WorkflowFixture.h"

#include "VelMsgCatalog.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPLMFaults.h"
#include "VelPLMMesh.h"
#include "VelString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The failure armed in host services: one that no step makes itself.
constexpr HRESULT kArmed = static_cast<HRESULT>(0x80040F03u);

// The map document services are one instance per process whose map folder
// is fixed when it is first made: made here first, in a folder that lives as
// long as the binary, so that it never depends on the scratch folder of
// whichever test runs first.
std::string CannotSave() {
  return VelMsgCatalog::BuildMessage(VelString("VelPLMNexavo"), VelString("CannotSaveProductMap")).ToUTF8();
}

// A map loaded from text as the map held would be.
struct MapOf : VelPDMDHJsonManager {
  explicit MapOf(const std::string& text) { SetToString(Bytes(text), VelPDMDHString(), VelPDMDHString()); }
  std::string Out() { return MapText(*this); }
};

// A small shape of its own for each n, so that each save holds new content.
VelTriangleMesh Shape(int n) { return VelTriangleMesh::Box(1.0f + static_cast<float>(n), 2.0f, 3.0f); }

class DesignPointTest : public WorkflowTest {
 protected:
  // Every output of CreateDesignPoint, preset to values that no call gives
  // all at once, so that an output the call leaves shows.
  struct Point {
    HRESULT hr = static_cast<HRESULT>(0x8000000Au);  // no result yet
    bool created = true;
    bool mapChanged = true;
    bool second = false;
    bool unchanged = true;
    bool isLeaf = true;
    std::string error = "untouched";
  };

  void SetUp() override {
    WorkflowTest::SetUp();
    ASSERT_EQ(fixture.AddPerson("ada", "Ada Byron"), S_OK) << fixture.LastError();
    // 1700003600 seconds and one hour: the time text "1700000000".
    ASSERT_EQ(fixture.SetClock(1700003600, 1), S_OK);
  }
  void TearDown() override {
    fixture.ResetClock();
    WorkflowTest::TearDown();
  }

  // The product selected as the panel selects it, the user's identity asked
  // for as the web view asks for it.
  void SelectAsThePanel(WorkflowProduct& product) {
    ASSERT_EQ(Select(product), S_OK);
    manager->LoginDataOfCurrentUser();
  }

  Point Make(WorkflowProduct& product, const std::string& title, bool proceed = true,
             const std::string& description = "Why") {
    Point out;
    VelUnicodeString titleText(title.c_str()), descriptionText(description.c_str()), error(out.error.c_str());
    out.hr = manager->CreateDesignPoint(product.id, titleText, proceed, product.repId, product.repTime,
                                        descriptionText, out.created, out.mapChanged, out.second, out.unchanged,
                                        out.isLeaf, error);
    out.error = error.ToUTF8();
    return out;
  }

  // The product's map document; empty without one.
  std::string MapDocument(const WorkflowProduct& product) {
    std::vector<std::string> documents;
    EXPECT_EQ(Store().ListDocuments(product.product, documents), S_OK);
    for (const std::string& document : documents) {
      std::string fileName;
      EXPECT_EQ(Store().GetDocumentFileName(document, fileName), S_OK);
      if (fileName.find("ConceptMap_") != std::string::npos) return document;
    }
    return std::string();
  }
  // Its text straight from the database; empty without one.
  std::string StoredText(const WorkflowProduct& product) {
    const std::string document = MapDocument(product);
    std::string fileName, bytes;
    if (!document.empty()) {
      EXPECT_EQ(Store().GetDocumentFile(document, fileName, bytes), S_OK);
    }
    return bytes;
  }
  std::string HeldStamp() {
    VelUnicodeString text, stamp;
    EXPECT_EQ(manager->GetCurrentMap(text, stamp), S_OK);
    return stamp.ToUTF8();
  }

  // The map held after the design point that the workflow is to record:
  // before, with nodeId frozen by the current user at the clock's time.
  std::string Expected(const std::string& before, const std::string& nodeId, const std::string& title,
                       const std::string& frozenTime, const std::string& savedStamp,
                       const std::string& description = "Why") {
    MapOf map(before);
    EXPECT_EQ(map.AddDesignPoint(Bytes(nodeId), Bytes(title), Bytes(description), Bytes("Ada Byron"),
                                 Bytes("1700000000"), Bytes(frozenTime), Bytes(savedStamp)),
              S_OK);
    return map.Out();
  }

  std::vector<VelPLMIteration> Iterations(const WorkflowProduct& product) {
    std::vector<VelPLMIteration> iterations;
    EXPECT_EQ(Store().ListIterations(product.shape, iterations), S_OK);
    return iterations;
  }
  void ExpectManualIteration(const WorkflowProduct& product, const std::string& stamp) {
    VelPLMIteration iteration;
    ASSERT_EQ(Store().GetIterationInfo(stamp, iteration), S_OK) << stamp;
    EXPECT_EQ(iteration.representationId, product.shape);
    EXPECT_TRUE(iteration.manual) << stamp;
  }

  // Saves new content for the product's shape as the user's save does, and
  // selects the product again with its new identity.
  void EditShape(WorkflowProduct& product, int n) {
    std::string stamp;
    ASSERT_EQ(fixture.SaveProductShape(product.product, Shape(n), stamp), S_OK) << fixture.LastError();
    const std::string shape = product.shape;
    product = Identity(product.product);
    product.shape = shape;
    ASSERT_EQ(product.repTime.ToUTF8(), stamp);
    ASSERT_EQ(Select(product), S_OK);
  }
};

TEST_F(DesignPointTest, ANewProductBecomesAFrozenPointAndALiveNode) {
  WorkflowProduct product = MakeShapedProduct("pump");
  SelectAsThePanel(product);
  const std::string before = MapText();
  const std::string frozen = product.repTime.ToUTF8();

  const Point point = Make(product, "First cut");
  EXPECT_EQ(point.hr, S_OK);
  EXPECT_TRUE(point.created);
  EXPECT_TRUE(point.mapChanged);
  EXPECT_TRUE(point.second);
  EXPECT_FALSE(point.unchanged);
  EXPECT_TRUE(point.isLeaf);
  EXPECT_EQ(point.error, "untouched");

  // The shape's state frozen is kept as a manual iteration; the live node
  // continues from the state the save made.
  const std::string live = StoredStamp(Store(), product.shape);
  EXPECT_NE(live, frozen);
  ASSERT_EQ(Iterations(product).size(), 1u);
  ExpectManualIteration(product, frozen);
  const std::string expected = Expected(before, "1", "First cut", frozen, live);
  EXPECT_EQ(MapText(), expected);
  MapOf held(expected);
  EXPECT_FALSE(held.IsLeafNodeID(Bytes("1")));
  EXPECT_TRUE(held.IsLeafNodeID(Bytes("2")));
  // The stamp held is the stored document's.
  EXPECT_EQ(HeldStamp(), StoredStamp(Store(), MapDocument(product)));
  EXPECT_EQ(StoredText(product), expected);
}

TEST_F(DesignPointTest, AChangedShapeFreezesTheLiveNodeAgain) {
  WorkflowProduct product = MakeShapedProduct("pump");
  SelectAsThePanel(product);
  const std::string first = product.repTime.ToUTF8();
  ASSERT_EQ(Make(product, "First cut").hr, S_OK);
  EditShape(product, 1);
  const std::string before = MapText();
  const std::string second = product.repTime.ToUTF8();

  const Point point = Make(product, "Second cut", true, "Thicker");
  EXPECT_EQ(point.hr, S_OK);
  EXPECT_TRUE(point.created);
  EXPECT_FALSE(point.unchanged);
  EXPECT_EQ(point.error, "untouched");
  ASSERT_EQ(Iterations(product).size(), 3u);
  ExpectManualIteration(product, first);
  ExpectManualIteration(product, second);
  const std::string expected =
      Expected(before, "2", "Second cut", second, StoredStamp(Store(), product.shape), "Thicker");
  EXPECT_EQ(MapText(), expected);
  EXPECT_EQ(HeldStamp(), StoredStamp(Store(), MapDocument(product)));
  EXPECT_EQ(StoredText(product), expected);
}

TEST_F(DesignPointTest, AnUnchangedProductGetsNoPointNoIterationAndNoSave) {
  // Guards against a design point of a shape that did not change: a manual
  // iteration made for nothing, the map stored again and a point reported
  // made though the map shows none.
  struct Case {
    const char* name;
    bool selectedAgain;  // the panel selected the product after the first point
    bool freshStamp;     // and hands over the shape's stamp of now, else the one before the point
  };
  const Case cases[] = {
      {"asked again at once, the map's own test", false, true},
      {"the panel's stamp is the frozen state's", true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkflowProduct product = MakeShapedProduct("pump-" + std::to_string(++n));
    SelectAsThePanel(product);
    WorkflowProduct frozen = product;
    ASSERT_EQ(Make(product, "First cut").hr, S_OK);
    WorkflowProduct now = Identity(product.product);
    now.shape = product.shape;
    if (c.selectedAgain) {
      ASSERT_EQ(Select(now), S_OK);
    }
    WorkflowProduct& asked = c.freshStamp ? now : frozen;
    const std::string storedBefore = StoredText(product);
    const std::string documentStamp = StoredStamp(Store(), MapDocument(product));
    const std::string shapeStamp = StoredStamp(Store(), product.shape);

    const Point point = Make(asked, "Nothing new");
    EXPECT_EQ(point.hr, S_OK);
    EXPECT_TRUE(point.unchanged);
    EXPECT_FALSE(point.created);
    EXPECT_TRUE(point.isLeaf);
    EXPECT_EQ(point.error, "untouched");
    EXPECT_EQ(Iterations(product).size(), 1u);
    EXPECT_EQ(StoredStamp(Store(), product.shape), shapeStamp);
    EXPECT_EQ(StoredStamp(Store(), MapDocument(product)), documentStamp);
    EXPECT_EQ(MapOf(MapText()).GetNumNodes(), 2u);
    EXPECT_EQ(StoredText(product), storedBefore);
  }
}

TEST_F(DesignPointTest, AMapAnotherUserStoredStopsThePointWithoutProceed) {
  WorkflowProduct product = MakeShapedProduct("pump");
  SelectAsThePanel(product);
  ASSERT_EQ(Make(product, "First cut").hr, S_OK);
  EditShape(product, 1);
  // Bob renames the design point and stores the map.
  std::string theirs = StoredText(product);
  const std::string::size_type at = theirs.find("First cut");
  ASSERT_NE(at, std::string::npos);
  theirs.replace(at, 9, "Bob's cut");
  const std::string document = MapDocument(product);
  std::string stamp;
  ASSERT_EQ(Store().Reserve(document, "bob"), S_OK);
  ASSERT_EQ(Store().PutBack(document, "bob", theirs, true, stamp), S_OK);
  const std::string shapeStamp = StoredStamp(Store(), product.shape);

  Point point = Make(product, "Second cut", false);
  EXPECT_EQ(point.hr, S_OK);
  EXPECT_TRUE(point.mapChanged);
  EXPECT_TRUE(point.second);
  EXPECT_FALSE(point.created);
  EXPECT_FALSE(point.unchanged);
  EXPECT_EQ(point.error, "untouched");
  EXPECT_EQ(StoredStamp(Store(), product.shape), shapeStamp);
  EXPECT_EQ(Iterations(product).size(), 2u);
  // The map held is Bob's now, and named by his stamp.
  EXPECT_NE(MapText().find("Bob's cut"), std::string::npos);
  EXPECT_EQ(MapOf(MapText()).GetNumNodes(), 2u);
  EXPECT_EQ(HeldStamp(), stamp);
  EXPECT_EQ(StoredText(product), theirs);

  // Told, the user goes on from Bob's map.
  point = Make(product, "Second cut");
  EXPECT_EQ(point.hr, S_OK);
  EXPECT_TRUE(point.created);
  const std::string stored = StoredText(product);
  EXPECT_NE(stored.find("Bob's cut"), std::string::npos);
  EXPECT_NE(stored.find("Second cut"), std::string::npos);
  EXPECT_EQ(stored, MapText());
}

TEST_F(DesignPointTest, ARefusedSaveTellsTheUserAndLosesNothing) {
  // Guards against a map save that does not store reported as a success or
  // without the message, against the map held keeping a design point that
  // was never stored, and against a refusal that costs stored data.
  struct Case {
    const char* name;
    bool otherUserHolds;  // else the put-back of the map fails
    HRESULT hr;
  };
  const Case cases[] = {
      {"another user holds the map document", true, VEL_E_PLM_RESERVED_BY_OTHER},
      {"the put-back of the map fails", false, kArmed},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkflowProduct product = MakeShapedProduct("pump-" + std::to_string(++n));
    SelectAsThePanel(product);
    const std::string first = product.repTime.ToUTF8();
    ASSERT_EQ(Make(product, "First cut").hr, S_OK);
    EditShape(product, n);
    const std::string document = MapDocument(product);
    const std::string storedBefore = StoredText(product);
    const std::string heldBefore = MapText();
    const std::string stampBefore = HeldStamp();
    const std::string shapeStamp = StoredStamp(Store(), product.shape);
    VelPLMMesh shapeBefore;
    ASSERT_EQ(Store().GetRepresentationContent(product.shape, shapeBefore), S_OK);
    if (c.otherUserHolds) {
      ASSERT_EQ(Store().Reserve(document, "bob"), S_OK);
    } else {
      VelPLMFaults::Arm(VelPLMFaultPoint::PutBackFileBytes, kArmed);
    }

    const Point point = Make(product, "Second cut");
    VelPLMFaults::Clear();
    EXPECT_EQ(point.hr, c.hr);
    EXPECT_EQ(point.error, CannotSave());
    EXPECT_FALSE(point.created);
    EXPECT_FALSE(point.unchanged);
    EXPECT_EQ(MapText(), heldBefore);
    EXPECT_EQ(HeldStamp(), stampBefore);
    std::string holder;
    ASSERT_EQ(Store().GetReservation(document, holder), S_OK);
    EXPECT_EQ(holder, c.otherUserHolds ? "bob" : "");
    // The earlier design point keeps its manual iteration, the shape its
    // content; a failure of this user's own leaves the shape's very state.
    ExpectManualIteration(product, first);
    VelPLMMesh shapeAfter;
    ASSERT_EQ(Store().GetRepresentationContent(product.shape, shapeAfter), S_OK);
    EXPECT_EQ(shapeAfter, shapeBefore);
    if (!c.otherUserHolds) {
      EXPECT_EQ(StoredStamp(Store(), product.shape), shapeStamp);
    }
    EXPECT_EQ(StoredText(product), storedBefore);
  }
}

TEST_F(DesignPointTest, NoNodeToFreezeFailsBeforeAnyChange) {
  // Guards against a product that the map held does not show going on to
  // the PLM steps under the node "0".
  WorkflowProduct shown = MakeShapedProduct("pump");
  WorkflowProduct other = MakeShapedProduct("valve");
  const std::string otherStamp = StoredStamp(Store(), other.shape);
  struct Case {
    const char* name;
    bool selected;  // the panel selected "pump" before
    bool isLeaf;    // the leaf flag after the call
  };
  const Case cases[] = {
      // Nothing selected: the flags the call does not reach keep their values.
      {"no map held", false, true},
      {"a product the map held does not show", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.selected) SelectAsThePanel(shown);
    const Point point = Make(other, "Point");
    EXPECT_EQ(point.hr, E_FAIL);
    EXPECT_FALSE(point.created);
    EXPECT_FALSE(point.unchanged);
    EXPECT_EQ(point.isLeaf, c.isLeaf);
    EXPECT_EQ(point.error, "untouched");
    if (!c.selected) {
      EXPECT_TRUE(point.mapChanged);
      EXPECT_FALSE(point.second);
    }
    EXPECT_EQ(StoredStamp(Store(), other.shape), otherStamp);
    EXPECT_TRUE(Iterations(other).empty());
    EXPECT_EQ(MapDocument(other), "");
    EXPECT_EQ(StoredText(shown), "");
  }
}

TEST_F(DesignPointTest, ChangedSincePreviousPointAnswersOnlyForALiveNode) {
  WorkflowProduct product = MakeShapedProduct("pump");
  WorkflowProduct other = MakeShapedProduct("valve");
  struct Case {
    const char* name;
    WorkflowProduct* product;
    HRESULT hr;
    bool changed;
  };
  bool changed = false;
  // Without a map, and for a product the map does not show: no live node.
  EXPECT_EQ(manager->HasProductChangedAfterPreviousConceptPoint(product.id, product.repId, "", changed), E_FAIL);
  EXPECT_TRUE(changed);
  SelectAsThePanel(product);
  ASSERT_EQ(Make(product, "First cut").hr, S_OK);
  const Case afterPoint[] = {
      {"another product", &other, E_FAIL, true},
      {"the live node, its stamp not yet taken in", &product, S_OK, true},
  };
  for (const Case& c : afterPoint) {
    SCOPED_TRACE(c.name);
    changed = !c.changed;
    EXPECT_EQ(manager->HasProductChangedAfterPreviousConceptPoint(c.product->id, c.product->repId, "", changed),
              c.hr);
    EXPECT_EQ(changed, c.changed);
  }
  // Once the image pass takes the shape's stamp in, the live node is as its
  // design point left it; a new save changes it.
  WorkflowProduct now = Identity(product.product);
  ASSERT_EQ(Select(now), S_OK);
  EXPECT_EQ(manager->HasProductChangedAfterPreviousConceptPoint(product.id, product.repId, "", changed), S_OK);
  EXPECT_FALSE(changed);
  now.shape = product.shape;
  EditShape(now, 2);
  EXPECT_EQ(manager->HasProductChangedAfterPreviousConceptPoint(product.id, product.repId, "", changed), S_OK);
  EXPECT_TRUE(changed);
}

}  // namespace
