// Design branches of the branch manager over a real PLM database: from the
// current state of a product (with or without a new design point first) and
// from an earlier design point, the duplicate's identity, shape and picture,
// the refusals, and the failures that must leave the product and its stored
// map as they were. Every case is read back from the stored map document.
#include "ManagerFixture.h"
#include "PLMStoreObjects.h"
#include "TempDir.h"
#include "WorkflowFixture.h"

#include "VelCallbackManager.h"
#include "VelMsgCatalog.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPLMFaults.h"
#include "VelPLMGenericServices.h"
#include "VelPLMMesh.h"
#include "VelString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The map document services fix their folder when they are first made, once
// per process: a folder of this binary's own that outlives every test, so
// that no test's removed scratch folder is where later tests' map files go.
// A failure that no step makes itself: a result equal to it was passed on.
constexpr HRESULT kArmed = static_cast<HRESULT>(0x80040F01u);

// The host clock during the tests, and the time text it gives.
constexpr int kSeconds = 1700000000;
constexpr int kHours = 1;
const char* const kTime = "1699996400";
const char* const kAuthor = "Ada Lovelace";

std::string Catalog(const char* key) {
  return VelMsgCatalog::BuildMessage(VelString("VelPLMNexavo"), VelString(key)).ToUTF8();
}

// A shape of four triangles, unlike the L-bracket products start with.
VelPLMMesh Tetrahedron() {
  VelPLMMesh mesh;
  mesh.vertices = {0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10};
  mesh.indices = {0, 1, 2, 0, 1, 3, 0, 2, 3, 1, 2, 3};
  return mesh;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A map text, loaded for its queries.
class MapOf {
 public:
  explicit MapOf(const std::string& text) { map_.SetToString(Bytes(text), VelPDMDHString(), VelPDMDHString()); }

  unsigned int Nodes() { return map_.GetNumNodes(); }
  std::string Parent(const std::string& node) { return Text(map_.GetNodeParentID(Bytes(node))); }
  std::string Name(const std::string& node) {
    VelPDMDHString name, image, on, menu, type, description;
    map_.GetNodeData(Bytes(node), name, image, on, menu, type, description);
    return Text(name);
  }
  // "productid", "repid", "reptime" and the save time stamp of the node.
  std::vector<std::string> Properties(const std::string& node) {
    VelPDMDHString product, rep, time, vault, saved;
    map_.GetNodeProperties(Bytes(node), product, rep, time, vault);
    map_.GetSaveTimeStampAfterPreviousConceptPoint(Bytes(node), saved);
    return {Text(product), Text(rep), Text(time), Text(saved)};
  }

 private:
  VelPDMDHJsonManager map_;
};

// What one branch command gave back.
struct Branch {
  HRESULT hr = S_OK;
  bool branched = false;
  bool mapChanged = false;
  bool second = false;
  bool previousPoint = false;
  std::string error;
};

class DesignBranchTest : public WorkflowTest {
 protected:
  void SetUp() override {
    WorkflowTest::SetUp();
    ASSERT_EQ(fixture.AddPerson("ada", kAuthor), S_OK) << fixture.LastError();
    ASSERT_EQ(fixture.SetClock(kSeconds, kHours), S_OK);
  }
  void TearDown() override {
    fixture.ResetClock();
    WorkflowTest::TearDown();
  }

  // A product with a shape, selected as the panel selects it; the panel asks
  // for the user too, whose name then signs design points and branches.
  WorkflowProduct Start(const std::string& name) {
    WorkflowProduct product = MakeShapedProduct(name);
    EXPECT_EQ(Select(product), S_OK);
    manager->LoginDataOfCurrentUser();
    return product;
  }

  Branch FromProduct(WorkflowProduct& product, const std::string& branchName,
                     const std::string& description = "Thinner walls") {
    Branch out;
    out.error = "untouched";
    VelUnicodeString fallback("Fallback"), text(description.c_str()), error(out.error.c_str());
    out.hr = manager->CreateDesignBranch(product.id, true, fallback, product.repId, text,
                                         VelUnicodeString(branchName.c_str()), out.branched, out.mapChanged,
                                         out.second, out.previousPoint, error);
    out.error = error.ToUTF8();
    return out;
  }

  Branch FromNode(const std::string& node, bool currentState, const std::string& branchName, bool proceed = true) {
    Branch out;
    out.error = "untouched";
    VelUnicodeString id(node.c_str()), fallback("Fallback"), text("Older walls"), error(out.error.c_str());
    out.hr = manager->CreateDesignBranch(id, proceed, currentState, fallback, text,
                                         VelUnicodeString(branchName.c_str()), out.branched, out.mapChanged,
                                         out.second, out.previousPoint, error);
    out.error = error.ToUTF8();
    return out;
  }

  // The map held, after the current-map update every command starts with,
  // so that it can be compared with what a command leaves.
  std::string Settled() {
    bool changed = false, second = false;
    EXPECT_EQ(manager->UpdateCurrentMap(changed, second), S_OK);
    return MapText();
  }

  // The product's map document, read straight from the database.
  std::string MapDocumentOf(const WorkflowProduct& product) {
    std::vector<std::string> documents;
    EXPECT_EQ(Store().ListDocuments(product.product, documents), S_OK);
    for (const std::string& document : documents) {
      std::string fileName, bytes;
      EXPECT_EQ(Store().GetDocumentFile(document, fileName, bytes), S_OK);
      if (fileName.find("ConceptMap_") != std::string::npos) return document;
    }
    return std::string();
  }
  // Its text; empty without one.
  std::string StoredText(const WorkflowProduct& product) {
    const std::string document = MapDocumentOf(product);
    if (document.empty()) return std::string();
    std::string fileName, bytes;
    EXPECT_EQ(Store().GetDocumentFile(document, fileName, bytes), S_OK);
    return bytes;
  }

  // The id of the product named name; empty when there is none.
  std::string ProductNamed(const std::string& name) {
    VelPLMSearch query;
    query.type = VelPLMFixtureTypes::kProduct;
    query.attribute = "name";
    query.escape = '\\';
    query.pattern = VelPLMLikeEscape(name, '\\');
    std::vector<std::string> ids;
    EXPECT_EQ(Store().Search(query, ids), S_OK);
    return ids.empty() ? std::string() : ids.front();
  }
  size_t ProductCount() { return ObjectsOfType(Store(), VelPLMFixtureTypes::kProduct).size(); }

  // A product made by the duplication: its identity, and its shape's id.
  WorkflowProduct Duplicate(const std::string& name) {
    const std::string id = ProductNamed(name);
    EXPECT_FALSE(id.empty()) << "no product " << name;
    if (id.empty()) return WorkflowProduct();
    WorkflowProduct made = Identity(id);
    std::vector<VelPLMRepInstance> instances;
    EXPECT_EQ(Store().ListRepresentationInstances(id, instances), S_OK);
    if (!instances.empty()) made.shape = instances.front().representationId;
    return made;
  }

  VelPLMMesh Shape(const std::string& shapeId) {
    VelPLMMesh mesh;
    EXPECT_EQ(Store().GetRepresentationContent(shapeId, mesh), S_OK);
    return mesh;
  }
  // Saves a new shape, as the user's editing does; its new stamp.
  std::string Reshape(const WorkflowProduct& product) {
    std::string stamp;
    EXPECT_EQ(Store().SaveRepresentation(product.shape, Tetrahedron(), stamp), S_OK);
    return stamp;
  }

  std::string PicturePath(const VelUnicodeString& repId, const std::string& repTime) {
    return dir.Path() + "/DesignMap/" + repId.ToUTF8() + "_" + repTime + ".png";
  }
};

TEST_F(DesignBranchTest, FromTheCurrentStateOfANewProductMakesADesignPointFirst) {
  WorkflowProduct product = Start("Bracket");
  const std::string before = MapText();
  const std::string first = product.repTime.ToUTF8();

  const Branch branch = FromProduct(product, "Alt");
  ASSERT_EQ(branch.hr, S_OK) << branch.error;
  EXPECT_TRUE(branch.branched);
  EXPECT_FALSE(branch.previousPoint);
  EXPECT_TRUE(branch.second);
  EXPECT_EQ(branch.error, "untouched");

  const WorkflowProduct duplicate = Duplicate("Alt_1");
  const std::string saved = StoredStamp(Store(), product.shape);
  EXPECT_NE(saved, first);
  const std::string title = product.title.ToUTF8();
  const std::string picture = product.repId.ToUTF8() + "_" + first + ".png";
  const std::string duplicatePicture = duplicate.repId.ToUTF8() + "_" + duplicate.repTime.ToUTF8() + ".png";
  const std::string productId = product.id.ToUTF8();
  const std::string repId = product.repId.ToUTF8();
  std::string expected = WithSection(
      before, "nodes",
      NodeRecord("1", Catalog("ConceptPoint.TitleTextPrefix") + " 1", picture, "2", "nonleaf", "Thinner walls",
                 kAuthor, kTime) +
          "," + NodeRecord("2", title, picture, "1", "leaf", title, "", "") + "," +
          NodeRecord("3", duplicate.title.ToUTF8(), duplicatePicture, "1", "leaf", "Thinner walls", kAuthor, kTime));
  expected = WithSection(expected, "connections",
                         ConnectionRecord("1", "1", "2", "iteration") + "," + ConnectionRecord("2", "1", "3", "branch"));
  expected = WithSection(expected, "nodeproperties",
                         PropertiesRecord("1", productId, repId, first, "iteration", "") + "," +
                             PropertiesRecord("2", productId, repId, first, "normal", saved) + "," +
                             PropertiesRecord("3", duplicate.id.ToUTF8(), duplicate.repId.ToUTF8(),
                                              duplicate.repTime.ToUTF8(), "normal", duplicate.repTime.ToUTF8()));
  EXPECT_EQ(StoredText(product), expected);
  EXPECT_EQ(MapText(), expected);

  // The design point names a manual iteration that keeps the state branched.
  VelPLMIteration iteration;
  VelPLMMesh kept;
  ASSERT_EQ(Store().GetIteration(first, iteration, kept), S_OK);
  EXPECT_TRUE(iteration.manual);
  EXPECT_EQ(kept, Shape(product.shape));
  EXPECT_EQ(Shape(duplicate.shape), Shape(product.shape));
  EXPECT_EQ(duplicate.id.ToUTF8(), "DmProduct@@Alt_1@@A");
}

TEST_F(DesignBranchTest, FromTheCurrentStateAgainHangsBelowTheNewestDesignPoint) {
  struct Case {
    const char* name;
    bool reshaped;  // the product changed since its design point
  };
  const Case cases[] = {{"unchanged", false}, {"changed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkflowProduct product = Start(std::string("Bracket-") + c.name);
    ASSERT_EQ(FromProduct(product, std::string("First-") + c.name).hr, S_OK);
    const std::string stamp = c.reshaped ? Reshape(product) : StoredStamp(Store(), product.shape);
    std::vector<VelPLMIteration> iterations;
    ASSERT_EQ(Store().ListIterations(product.shape, iterations), S_OK);
    const size_t kept = iterations.size();

    const Branch branch = FromProduct(product, std::string("Second-") + c.name);
    ASSERT_EQ(branch.hr, S_OK) << branch.error;
    EXPECT_TRUE(branch.branched);
    EXPECT_EQ(branch.previousPoint, !c.reshaped);
    const WorkflowProduct duplicate = Duplicate(std::string("Second-") + c.name + "_1");
    EXPECT_EQ(Shape(duplicate.shape), Shape(product.shape));

    MapOf stored(StoredText(product));
    EXPECT_EQ(StoredText(product), MapText());
    ASSERT_EQ(Store().ListIterations(product.shape, iterations), S_OK);
    if (!c.reshaped) {
      // No design point: the branch hangs below the previous one, and the
      // shape was not saved again.
      EXPECT_EQ(stored.Nodes(), 4u);
      EXPECT_EQ(stored.Parent("4"), "1");
      EXPECT_EQ(stored.Properties("4")[0], duplicate.id.ToUTF8());
      EXPECT_EQ(iterations.size(), kept);
      EXPECT_EQ(StoredStamp(Store(), product.shape), stamp);
    } else {
      // A second design point on the live node, numbered after the first.
      EXPECT_EQ(stored.Nodes(), 5u);
      EXPECT_EQ(stored.Name("2"), Catalog("ConceptPoint.TitleTextPrefix") + " 2");
      EXPECT_EQ(stored.Properties("2")[2], stamp);
      EXPECT_EQ(stored.Parent("4"), "2");
      EXPECT_EQ(stored.Parent("5"), "2");
      EXPECT_EQ(stored.Properties("5")[0], duplicate.id.ToUTF8());
      EXPECT_EQ(iterations.size(), kept + 1);
      VelPLMIteration iteration;
      ASSERT_EQ(Store().GetIterationInfo(stamp, iteration), S_OK);
      EXPECT_TRUE(iteration.manual);
    }
  }
}

// Fault guarded: branching an unchanged branch product from its current state
// duplicated the product of the node it hangs below instead.
TEST_F(DesignBranchTest, AnUnchangedBranchProductIsItselfDuplicated) {
  WorkflowProduct product = Start("Bracket");
  ASSERT_EQ(FromProduct(product, "Alt").hr, S_OK);
  WorkflowProduct branch = Duplicate("Alt_1");
  ASSERT_EQ(fixture.ShowProduct(branch.product), S_OK);
  // The host gives a new branch product the map of the product it came from.
  ASSERT_EQ(manager->AttachExistingDesignMap(Component(product.product), Component(branch.product), true), S_OK);
  Reshape(product);
  ASSERT_EQ(Select(branch), S_OK);

  const Branch again = FromProduct(branch, "Alt");
  ASSERT_EQ(again.hr, S_OK) << again.error;
  EXPECT_TRUE(again.previousPoint);
  const WorkflowProduct copy = Duplicate("Alt_2");
  EXPECT_EQ(Shape(copy.shape), Shape(branch.shape));
  EXPECT_NE(Shape(copy.shape), Shape(product.shape));
  MapOf stored(StoredText(product));
  EXPECT_EQ(stored.Properties("4")[0], copy.id.ToUTF8());
  EXPECT_EQ(stored.Parent("4"), "1");
}

// Fault guarded: identifiers that the map stores escaped (here a quote) no
// longer found their product when read back for a branch.
TEST_F(DesignBranchTest, ABranchOfABranchNamedWithQuotesFindsItsProduct) {
  WorkflowProduct product = Start("Bracket");
  const std::string name = "Say \"hi\"";
  ASSERT_EQ(FromProduct(product, name).hr, S_OK);
  WorkflowProduct branch = Duplicate(name + "_1");
  ASSERT_EQ(fixture.ShowProduct(branch.product), S_OK);
  ASSERT_EQ(manager->AttachExistingDesignMap(Component(product.product), Component(branch.product), true), S_OK);
  ASSERT_EQ(Select(branch), S_OK);
  EXPECT_EQ(MapOf(StoredText(product)).Properties("3")[0], branch.id.ToUTF8());

  const Branch again = FromNode("3", true, "Next");
  ASSERT_EQ(again.hr, S_OK) << again.error;
  const WorkflowProduct copy = Duplicate("Next_1");
  EXPECT_EQ(Shape(copy.shape), Shape(branch.shape));
  EXPECT_EQ(MapOf(StoredText(product)).Properties("4")[0], copy.id.ToUTF8());
}

// Fault guarded (the changed row): the live node's save time stamp was set to
// the current stamp, so a product changed since its design point counted as
// unchanged and its next design point was not recorded.
TEST_F(DesignBranchTest, FromAnEarlierDesignPointDuplicatesThatStateAndPutsTheShapeBack) {
  struct Case {
    const char* name;
    bool reshaped;  // the product changed since the design point
  };
  const Case cases[] = {{"unchanged", false}, {"changed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkflowProduct product = Start(std::string("Bracket-") + c.name);
    const VelPLMMesh earlier = Shape(product.shape);
    const std::string point = product.repTime.ToUTF8();
    ASSERT_EQ(FromProduct(product, std::string("First-") + c.name).hr, S_OK);
    const std::string afterPoint = StoredStamp(Store(), product.shape);
    if (c.reshaped) Reshape(product);
    const VelPLMMesh now = Shape(product.shape);
    const std::string stamp = StoredStamp(Store(), product.shape);

    const Branch branch = FromNode("1", false, std::string("Old-") + c.name);
    ASSERT_EQ(branch.hr, S_OK) << branch.error;
    EXPECT_TRUE(branch.branched);
    EXPECT_FALSE(branch.previousPoint);

    EXPECT_EQ(Shape(product.shape), now);
    EXPECT_EQ(StoredStamp(Store(), product.shape), stamp);
    const WorkflowProduct duplicate = Duplicate(std::string("Old-") + c.name + "_1");
    EXPECT_EQ(Shape(duplicate.shape), earlier);
    VelPLMIteration iteration;
    ASSERT_EQ(Store().GetIterationInfo(point, iteration), S_OK);
    EXPECT_TRUE(iteration.manual);

    MapOf stored(StoredText(product));
    EXPECT_EQ(StoredText(product), MapText());
    EXPECT_EQ(stored.Nodes(), 4u);
    EXPECT_EQ(stored.Parent("4"), "1");
    EXPECT_EQ(stored.Properties("4")[0], duplicate.id.ToUTF8());
    EXPECT_EQ(stored.Properties("4")[2], duplicate.repTime.ToUTF8());
    // The live node's save time stamp still tells whether the product
    // changed since its design point.
    EXPECT_EQ(stored.Properties("2")[2], stamp);
    EXPECT_EQ(stored.Properties("2")[3], afterPoint);
  }
}

// Fault guarded: a failure between the restore to the design point and the
// restore back left the product on the earlier state.
TEST_F(DesignBranchTest, FromAnEarlierDesignPointEveryFailedStepPutsTheShapeBack) {
  struct Case {
    const char* step;
    VelPLMFaultPoint point;
    int skip;  // the calls of the point before the failing one, in the command
    HRESULT expected;
  };
  const Case cases[] = {
      {"selecting the shape", VelPLMFaultPoint::SetRepresentation, 0, kArmed},
      {"restoring the design point", VelPLMFaultPoint::RestoreIteration, 0, kArmed},
      {"letting the shape go", VelPLMFaultPoint::SetRepresentation, 1, kArmed},
      {"selecting it again", VelPLMFaultPoint::SetRepresentation, 2, kArmed},
      {"duplicating", VelPLMFaultPoint::RunDuplicateOperation, 0, kArmed},
      {"opening the duplicate", VelPLMFaultPoint::CompleteAndOpen, 0, E_FAIL},
      {"restoring back, once", VelPLMFaultPoint::RestoreIteration, 1, S_OK},
      {"selecting for the restore back, once", VelPLMFaultPoint::SetRepresentation, 3, S_OK},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const std::string name = "Bracket-" + std::to_string(++round);
    WorkflowProduct product = Start(name);
    ASSERT_EQ(FromProduct(product, name + "-first").hr, S_OK);
    Reshape(product);
    const std::string held = Settled();
    const std::string stored = StoredText(product);
    const VelPLMMesh now = Shape(product.shape);
    const std::string stamp = StoredStamp(Store(), product.shape);

    VelPLMFaults::Clear();
    VelPLMFaults::Arm(c.point, kArmed, 1, c.skip);
    const Branch branch = FromNode("1", false, name + "-old");
    EXPECT_GT(VelPLMFaults::Calls(c.point), c.skip) << "the fault did not fire";
    VelPLMFaults::Clear();

    EXPECT_EQ(branch.hr, c.expected);
    EXPECT_EQ(Shape(product.shape), now);
    EXPECT_EQ(StoredStamp(Store(), product.shape), stamp);
    if (FAILED(c.expected)) {
      EXPECT_FALSE(branch.branched);
      EXPECT_EQ(branch.error, Catalog("CannotSaveProductMap"));
      EXPECT_EQ(StoredText(product), stored);
      EXPECT_EQ(MapText(), held);
    } else {
      EXPECT_TRUE(branch.branched);
      EXPECT_EQ(MapOf(StoredText(product)).Nodes(), 4u);
    }
  }
}

// Fault guarded: a design point was recorded although its manual iteration
// failed, and a failure after the map was changed left the change in the map
// held, for the next command to store.
TEST_F(DesignBranchTest, FromTheCurrentStateAFailedStepRecordsNothing) {
  struct Case {
    const char* step;
    VelPLMFaultPoint point;
  };
  const Case cases[] = {
      {"saving the shape", VelPLMFaultPoint::Save},
      {"making the iteration manual", VelPLMFaultPoint::MakeManual},
      {"duplicating", VelPLMFaultPoint::RunDuplicateOperation},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const std::string name = "Bracket-" + std::to_string(++round);
    WorkflowProduct product = Start(name);
    const std::string held = Settled();
    const size_t products = ProductCount();

    VelPLMFaults::Clear();
    VelPLMFaults::Arm(c.point, kArmed);
    const Branch branch = FromProduct(product, name + "-alt");
    EXPECT_GT(VelPLMFaults::Calls(c.point), 0) << "the fault did not fire";
    VelPLMFaults::Clear();

    EXPECT_EQ(branch.hr, kArmed);
    EXPECT_FALSE(branch.branched);
    EXPECT_EQ(branch.error, Catalog("CannotSaveProductMap"));
    EXPECT_EQ(MapText(), held);
    EXPECT_EQ(StoredText(product), "");
    EXPECT_EQ(ProductCount(), products);
    // The next command starts from the map as it was: the design point and
    // the branch are made now.
    const Branch again = FromProduct(product, name + "-alt");
    ASSERT_EQ(again.hr, S_OK) << again.error;
    MapOf stored(StoredText(product));
    EXPECT_EQ(stored.Nodes(), 3u);
    EXPECT_EQ(stored.Name("1"), Catalog("ConceptPoint.TitleTextPrefix") + " 1");
  }
}

TEST_F(DesignBranchTest, FromANodeOutsideTheLiveNodesHistoryFails) {
  WorkflowProduct product = Start("Bracket");
  ASSERT_EQ(FromProduct(product, "Alt").hr, S_OK);
  struct Case {
    const char* what;
    const char* node;
  };
  const Case cases[] = {
      {"the product's live node", "2"},
      {"the live node of the branch product", "3"},
      {"a node the map does not have", "99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string stored = StoredText(product);
    const size_t products = ProductCount();
    const Branch branch = FromNode(c.node, false, "Beta");
    EXPECT_EQ(branch.hr, E_FAIL);
    EXPECT_FALSE(branch.branched);
    EXPECT_EQ(branch.error, "untouched");
    EXPECT_EQ(StoredText(product), stored);
    EXPECT_EQ(ProductCount(), products);
  }
}

TEST_F(DesignBranchTest, WithoutABranchNameTheDuplicationIsNamedConceptBranch) {
  WorkflowProduct product = Start("Bracket");
  const Branch branch = FromProduct(product, "");
  ASSERT_EQ(branch.hr, S_OK) << branch.error;
  const std::vector<std::string> properties = MapOf(StoredText(product)).Properties("3");
  EXPECT_EQ(properties[0], "DmProduct@@ConceptBranch_1@@A");
  EXPECT_EQ(properties[1], "DmShape@@ConceptBranch_1@@A");
  EXPECT_FALSE(ProductNamed("ConceptBranch_1").empty());
}

TEST_F(DesignBranchTest, TheBranchNodesPictureIsACopyOfTheSourcePicture) {
  WorkflowProduct product = Start("Bracket");
  const std::string source = PicturePath(product.repId, product.repTime.ToUTF8());
  ASSERT_TRUE(fs::is_regular_file(source));
  ASSERT_EQ(FromProduct(product, "Alt").hr, S_OK);
  const WorkflowProduct duplicate = Duplicate("Alt_1");
  const std::string target = PicturePath(duplicate.repId, duplicate.repTime.ToUTF8());
  ASSERT_TRUE(fs::is_regular_file(target));
  EXPECT_EQ(ReadFile(target), ReadFile(source));
}

// Fault guarded: a branch name with a folder part or a drive named the
// duplicate's picture outside the scratch folder, and left the map with a
// node whose picture the image pass can never draw.
TEST_F(DesignBranchTest, ABranchNameLeadingOutOfTheScratchFolderIsRefused) {
  WorkflowProduct product = Start("Bracket");
  ASSERT_EQ(FromProduct(product, "Alt").hr, S_OK);
  // "DmShape@@x/../../escaped_1@@A_<stamp>.png" in the design map folder
  // names a file beside that folder once this folder exists.
  fs::create_directories(dir.Path() + "/DesignMap/DmShape@@x");
  const char* const names[] = {"x/../../escaped", "x\\..\\..\\escaped", "C:escaped"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string stored = StoredText(product);
    const size_t products = ProductCount();
    const Branch branch = FromProduct(product, name);
    EXPECT_EQ(branch.hr, E_INVALIDARG);
    EXPECT_FALSE(branch.branched);
    EXPECT_EQ(branch.error, Catalog("CannotSaveProductMap"));
    EXPECT_EQ(ProductCount(), products);
    EXPECT_EQ(StoredText(product), stored);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.Path())) {
      EXPECT_EQ(entry.path().filename().string().find("escaped"), std::string::npos) << entry.path();
    }
    // The map stays usable.
    bool changed = false, second = false;
    EXPECT_EQ(manager->UpdateCurrentMap(changed, second), S_OK);
  }
}

TEST_F(DesignBranchTest, ByProductWithoutALiveNodeFailsBeforeAnyPLMCall) {
  Start("Bracket");
  WorkflowProduct other = MakeShapedProduct("Other");
  VelPLMFaults::Clear();
  const Branch branch = FromProduct(other, "Alt");
  EXPECT_EQ(branch.hr, E_FAIL);
  EXPECT_FALSE(branch.branched);
  for (VelPLMFaultPoint point : VelPLMFaults::AllPoints()) {
    EXPECT_EQ(VelPLMFaults::Calls(point), 0) << VelPLMFaults::Name(point);
  }
}

TEST_F(DesignBranchTest, AMapDocumentHeldByAnotherUserIsNotOverwritten) {
  WorkflowProduct product = Start("Bracket");
  ASSERT_EQ(FromProduct(product, "Alt").hr, S_OK);
  const std::string document = MapDocumentOf(product);
  const std::string held = Settled();
  const std::string stored = StoredText(product);
  ASSERT_EQ(Store().Reserve(document, "bob"), S_OK);

  const Branch branch = FromProduct(product, "Beta");
  EXPECT_EQ(branch.hr, VEL_E_PLM_RESERVED_BY_OTHER);
  EXPECT_FALSE(branch.branched);
  EXPECT_EQ(branch.error, Catalog("CannotSaveProductMap"));
  EXPECT_EQ(StoredText(product), stored);
  EXPECT_EQ(MapText(), held);

  ASSERT_EQ(Store().Release(document, "bob"), S_OK);
  const Branch again = FromProduct(product, "Beta");
  ASSERT_EQ(again.hr, S_OK) << again.error;
  EXPECT_EQ(MapOf(StoredText(product)).Nodes(), 4u);
}

TEST_F(DesignBranchTest, AMapDocumentStoredByAnotherUserMeanwhileIsKeptAndReloaded) {
  WorkflowProduct product = Start("Bracket");
  ASSERT_EQ(FromProduct(product, "Alt").hr, S_OK);
  const std::string document = MapDocumentOf(product);
  const std::string held = Settled();
  std::string theirs = StoredText(product);
  const std::string name = "\"name\":\"" + Catalog("ConceptPoint.TitleTextPrefix") + " 1\"";
  ASSERT_NE(theirs.find(name), std::string::npos);
  theirs.replace(theirs.find(name), name.size(), "\"name\":\"Bob's point\"");

  // Another user stores the map while the branch is being made: when the
  // session hears that the shape was put back.
  const VelPLMAttrModifEventManager_var events =
      VelPLMAttrModifEventManager_var::Adopt(VelPLMGenericServices::GetAttrModifEventManager());
  ASSERT_NE(events.Get(), nullptr);
  bool storedMeanwhile = false;
  const VelCallbackToken token = events->GetCallbackManager()->AddListener([&](const VelPLMAttrModifNotif&) {
    if (storedMeanwhile) return;
    storedMeanwhile = true;
    std::string stamp;
    EXPECT_EQ(Store().Reserve(document, "bob"), S_OK);
    EXPECT_EQ(Store().PutBack(document, "bob", theirs, true, stamp), S_OK);
  });
  const Branch branch = FromNode("1", false, "Beta");
  events->GetCallbackManager()->RemoveListener(token);
  ASSERT_TRUE(storedMeanwhile);

  EXPECT_EQ(branch.hr, VEL_E_PDMDH_MAP_CHANGED);
  EXPECT_FALSE(branch.branched);
  EXPECT_EQ(branch.error, Catalog("CannotSaveProductMap"));
  EXPECT_EQ(StoredText(product), theirs);
  EXPECT_EQ(MapText(), held);

  // The next command reloads the map, and stops there when it may not go on.
  const Branch next = FromNode("1", false, "Beta", false);
  EXPECT_EQ(next.hr, S_OK);
  EXPECT_TRUE(next.mapChanged);
  EXPECT_FALSE(next.branched);
  EXPECT_NE(MapText().find("Bob's point"), std::string::npos);
  EXPECT_EQ(StoredText(product), theirs);
}

}  // namespace
