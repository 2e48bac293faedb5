// The image pass that ends every load and refresh of the map: node statuses,
// titles and representation stamps taken over from the PLM database, and the
// node pictures drawn into the scratch folder (live states from the product,
// past states from the iteration service), driven through SetCurrentProduct
// and UpdateCurrentMap on a real database file. Pictures are checked by
// decoding them with libpng; what was drawn is counted at the host's
// preview services.
#include "WorkflowFixture.h"

#include "VelAdpOpenSaveServices.h"
#include "VelCkeObjectAttrWriteServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelICkeObject.h"
#include "VelLists.h"
#include "VelPDMDHDatum.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHString.h"
#include "VelPLMFaults.h"
#include "VelPLMStore.h"
#include "VelPLMStoreOpen.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The failure armed in host services: one that no step makes itself, so a
// result equal to it was passed through unchanged.
constexpr HRESULT kArmed = static_cast<HRESULT>(0x8004F0A1u);

VelPDMDHString M(const std::string& text) {
  return VelPDMDHString(text.data(), static_cast<unsigned int>(text.size()));
}
VelPDMDHString M(const char* text) { return VelPDMDHString(text); }
VelPDMDHString M(const VelUnicodeString& text) { return M(text.ToUTF8()); }

std::string ImageName(const VelUnicodeString& repId, const std::string& stamp) {
  return VelPDMDHUtils::GetDesignMapImageFileName(repId, VelUnicodeString(stamp.c_str())).ToUTF8();
}

// Whether the file at path is a PNG of 320 by 240 pixels that libpng
// decodes whole.
bool IsNodePicture(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  const bool decoded = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  const bool sized = image.width == 320u && image.height == 240u;
  png_image_free(&image);
  return decoded && sized;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The value of member key of the record with this id in a section of a
// compact map text, as the map stores it (escaped); "<no record>" when the
// record is missing.
std::string Member(const std::string& mapText, const char* section, const std::string& id, const char* key) {
  VelPDMDHDatum root(VelPDMDHString("root"), M(mapText));
  root.Parse();
  const VelPDMDHDatum* record =
      VelPDMDHDatum::FindElementOf(VelPDMDHDatum::FindChildOf(&root, section), "id", M(id));
  if (record == nullptr) return "<no record>";
  const VelPDMDHString value = record->GetMemberValue(VelPDMDHString(key));
  return std::string(value.ToCharString(), value.Size());
}

// What the host's preview services were asked since the last
// VelPLMFaults::Clear.
struct Asked {
  int leafPictures;
  int pastPictures;
  int selections;
};
Asked AskedSoFar() {
  return {VelPLMFaults::Calls(VelPLMFaultPoint::GetBest2DComparePreview),
          VelPLMFaults::Calls(VelPLMFaultPoint::GetIterationPreview),
          VelPLMFaults::Calls(VelPLMFaultPoint::SetRepresentation)};
}

// A shown product whose shape was saved twice after it was made: the map
// records its first two states as design points, and another product, not
// loaded, as a branch.
struct Scene {
  WorkflowProduct shown;   // nodes 1 and 2 (past states), leaf 3
  std::string first;       // stamp of node 1
  std::string second;      // stamp of node 2
  WorkflowProduct closed;  // leaf 4
};

class ImagePassTest : public WorkflowTest {
 protected:
  // The map document services keep the scratch folder they were made with,
  // once per process: for the test they use its own, as a new process would
  // find it, and get theirs back afterwards.

  std::string Folder() const { return dir.Path() + "/DesignMap"; }
  std::string PictureOf(const VelUnicodeString& repId, const std::string& stamp) const {
    return Folder() + "/" + ImageName(repId, stamp);
  }

  // Every PNG file anywhere under the test's folder, with its modification
  // time.
  std::map<std::string, fs::file_time_type> Pictures() const {
    std::map<std::string, fs::file_time_type> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.Path())) {
      if (entry.path().extension() == ".png") found[entry.path().string()] = entry.last_write_time();
    }
    return found;
  }
  std::set<std::string> PictureNames() const {
    std::set<std::string> names;
    for (const auto& picture : Pictures()) names.insert(picture.first);
    return names;
  }

  // A shaped product saved again through the host, as the user saving it
  // does: the state it replaces stays as an iteration. The new stamp.
  std::string SaveShape(const WorkflowProduct& product) {
    const VelIPLMComponent_var shape = Component(product.shape);
    VelListPtrVelBaseUnknown objects;
    objects.Append(shape.Get());
    EXPECT_EQ(VelAdpOpenSaveServices::Save(objects, nullptr), S_OK);
    return Identity(product.product).repTime.ToUTF8();
  }
  // The product's identity read again (after a save), its shape kept.
  WorkflowProduct Reread(const WorkflowProduct& product) {
    WorkflowProduct now = Identity(product.product);
    now.shape = product.shape;
    return now;
  }

  // The map a product's first design point gives: node 1 frozen at stamp,
  // leaf 2 live with the same stamp and saved since at saveTimeStamp (a
  // further design point needs one that differs from stamp).
  void StartMap(VelPDMDHJsonManager& map, const WorkflowProduct& product, const std::string& stamp,
                const std::string& saveTimeStamp = std::string()) {
    map.SetToInitialString(M(product.title), M(ImageName(product.repId, stamp)), M(product.title),
                           M(product.id), M(product.repId), M(stamp),
                           M(VelPDMDHUtils::GetDesignMapFilePath_WebFormat()));
    EXPECT_EQ(map.AddDesignPoint(M("1"), M("first point"), M(""), M("ada"), M("100"), M(stamp), M(saveTimeStamp)),
              S_OK);
  }
  // Another product as a branch below node 1.
  static void AddBranch(VelPDMDHJsonManager& map, const WorkflowProduct& product) {
    EXPECT_EQ(map.AddBranch(M("1"), M(product.title), M(ImageName(product.repId, product.repTime.ToUTF8())),
                            M(""), M(product.repTime), M(product.id), M(product.repId), M("ada"), M("300")),
              S_OK);
  }
  // Stores map as the product's map document.
  void StoreMap(const WorkflowProduct& owner, VelPDMDHJsonManager& map) {
    VelIPLMDmtDocument_var document;
    VelUnicodeString stamp;
    EXPECT_EQ(VelPDMDHMapDocumentServices::GetMapDocumentServices()->CreateMapDocument(
                  Component(owner.product), VelUnicodeString(map.ToCharacterString()), document, stamp),
              S_OK);
  }

  Scene MakeScene(const std::string& name) {
    Scene s;
    s.shown = MakeShapedProduct(name);
    s.first = s.shown.repTime.ToUTF8();
    s.second = SaveShape(s.shown);
    SaveShape(s.shown);
    s.shown = Reread(s.shown);
    s.closed = MakeShapedProduct(name + "-branch", false);

    VelPDMDHJsonManager map;
    StartMap(map, s.shown, s.first, s.second);
    EXPECT_EQ(map.AddDesignPoint(M("2"), M("second point"), M(""), M("ada"), M("200"), M(s.second), M("")), S_OK);
    AddBranch(map, s.closed);
    StoreMap(s.shown, map);
    return s;
  }

  HRESULT Update(bool& changed) {
    bool second = false;
    return manager->UpdateCurrentMap(changed, second);
  }

 private:
};

TEST_F(ImagePassTest, LiveStatesAreDrawnFromTheProductAndPastStatesFromTheIterationService) {
  Scene s = MakeScene("bracket");
  const std::string current = s.shown.repTime.ToUTF8();
  VelPLMFaults::Clear();
  ASSERT_EQ(Select(s.shown), S_OK);

  const std::set<std::string> expected = {PictureOf(s.shown.repId, current), PictureOf(s.shown.repId, s.first),
                                          PictureOf(s.shown.repId, s.second),
                                          PictureOf(s.closed.repId, s.closed.repTime.ToUTF8())};
  EXPECT_EQ(PictureNames(), expected);
  for (const std::string& picture : expected) {
    SCOPED_TRACE(picture);
    EXPECT_TRUE(IsNodePicture(picture));
  }
  // Two live pictures (the shown product and the closed one, opened for
  // it), two past states under one selection of the representation.
  const Asked asked = AskedSoFar();
  EXPECT_EQ(asked.leafPictures, 2);
  EXPECT_EQ(asked.pastPictures, 2);
  EXPECT_EQ(asked.selections, 1);
  EXPECT_FALSE(Session().IsLoaded(s.closed.product));

  const std::string map = MapText();
  EXPECT_EQ(Member(map, "nodeproperties", "3", "reptime"), current);
  EXPECT_EQ(Member(map, "nodes", "3", "imageurl"), ImageName(s.shown.repId, current));
  EXPECT_EQ(Member(map, "nodeproperties", "1", "reptime"), s.first);
  EXPECT_EQ(Member(map, "nodeproperties", "2", "reptime"), s.second);
  for (const char* node : {"1", "2", "3", "4"}) {
    SCOPED_TRACE(node);
    EXPECT_EQ(Member(map, "nodes", node, "status"), "none");
  }
}

TEST_F(ImagePassTest, ASecondPassInAFreshManagerDrawsNothing) {
  Scene s = MakeScene("bracket");
  ASSERT_EQ(Select(s.shown), S_OK);
  const auto drawn = Pictures();
  ASSERT_EQ(drawn.size(), 4u);

  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
  manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
  VelPLMFaults::Clear();
  ASSERT_EQ(Select(s.shown), S_OK);
  bool changed = true;
  EXPECT_EQ(Update(changed), S_OK);
  EXPECT_FALSE(changed);

  const Asked asked = AskedSoFar();
  EXPECT_EQ(asked.leafPictures, 0);
  EXPECT_EQ(asked.pastPictures, 0);
  EXPECT_EQ(Pictures(), drawn);
  EXPECT_EQ(Member(MapText(), "nodeproperties", "3", "reptime"), s.shown.repTime.ToUTF8());
}

// With the map held, and with the map stored again since (as by another
// user: loaded anew, its past states those of the map held before).
class PicturesDeletedTest : public ImagePassTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PicturesDeletedTest, PicturesDeletedFromTheFolderBetweenTwoPassesAreDrawnAgain) {
  // Fault: the folder's names kept from an earlier pass took deleted pictures for present.
  const bool storedAgain = GetParam();
  Scene s = MakeScene("bracket");
  ASSERT_EQ(Select(s.shown), S_OK);
  const std::set<std::string> drawn = PictureNames();
  ASSERT_EQ(drawn.size(), 4u);
  bool changed = true;
  ASSERT_EQ(Update(changed), S_OK);
  ASSERT_FALSE(changed);

  for (const std::string& picture : drawn) ASSERT_TRUE(fs::remove(picture));
  if (storedAgain) {
    VelUnicodeString stamp;
    ASSERT_EQ(VelPDMDHMapDocumentServices::GetMapDocumentServices()->SaveMapDocument(
                  Component(s.shown.product), VelUnicodeString(MapText().c_str()), stamp),
              S_OK);
  }
  VelPLMFaults::Clear();
  EXPECT_EQ(Update(changed), S_OK);
  EXPECT_TRUE(changed);
  const Asked asked = AskedSoFar();
  EXPECT_EQ(asked.leafPictures, 2);
  EXPECT_EQ(asked.pastPictures, 2);
  EXPECT_EQ(PictureNames(), drawn);
  for (const std::string& picture : drawn) {
    SCOPED_TRACE(picture);
    EXPECT_TRUE(IsNodePicture(picture));
  }

  // Drawn once: the pass after finds them.
  VelPLMFaults::Clear();
  EXPECT_EQ(Update(changed), S_OK);
  EXPECT_FALSE(changed);
  EXPECT_EQ(AskedSoFar().leafPictures, 0);
  EXPECT_EQ(AskedSoFar().pastPictures, 0);
}

INSTANTIATE_TEST_SUITE_P(MapHeldOrStoredAgain, PicturesDeletedTest, ::testing::Bool());

// A design point's image pass draws its pictures while the design point is
// made: each is whole in the folder when the command returns.
TEST_F(ImagePassTest, ADesignPointReturnsWithThePicturesOfItsPassInTheFolder) {
  WorkflowProduct product = MakeShapedProduct("drawn");
  ASSERT_EQ(Select(product), S_OK);
  for (int point = 0; point < 3; ++point) {
    SCOPED_TRACE(point);
    // A state whose picture the design point's pass draws, and then freezes.
    const std::string stamp = SaveShape(product);
    product = Reread(product);
    ASSERT_FALSE(fs::exists(PictureOf(product.repId, stamp)));
    VelUnicodeString title("point"), description("why"), message;
    bool created = false, mapChanged = false, second = false, unchanged = false, isLeaf = false;
    ASSERT_EQ(manager->CreateDesignPoint(product.id, title, true, product.repId, product.repTime, description,
                                         created, mapChanged, second, unchanged, isLeaf, message),
              S_OK);
    ASSERT_TRUE(created);
    EXPECT_TRUE(IsNodePicture(PictureOf(product.repId, stamp)));
  }
}

TEST_F(ImagePassTest, AProductGoneFromTheDatabaseIsMarkedDeletedAndAStaleMarkIsCleared) {
  WorkflowProduct shown = MakeShapedProduct("kept");
  const WorkflowProduct gone = MakeShapedProduct("gone", false);
  VelPDMDHJsonManager map;
  StartMap(map, shown, shown.repTime.ToUTF8());
  AddBranch(map, gone);
  // Left by an earlier pass whose look-up failed.
  ASSERT_EQ(map.SetStatusFlag(M(shown.id), M(shown.repId), M("deleted"), M("")), S_OK);
  StoreMap(shown, map);
  ASSERT_EQ(Store().DeleteObject(gone.product), S_OK);
  ASSERT_EQ(Store().DeleteObject(gone.shape), S_OK);

  ASSERT_EQ(Select(shown), S_OK);
  const std::string text = MapText();
  EXPECT_EQ(Member(text, "nodes", "1", "status"), "none");
  EXPECT_EQ(Member(text, "nodes", "2", "status"), "none");
  EXPECT_EQ(Member(text, "nodes", "3", "status"), "deleted");
  EXPECT_EQ(PictureNames(), std::set<std::string>{PictureOf(shown.repId, shown.repTime.ToUTF8())});
}

TEST_F(ImagePassTest, APassAfterNothingChangedLooksNothingUpAndAnyChangeBringsTheLookUpsBack) {
  WorkflowProduct shown = MakeShapedProduct("shown");
  const WorkflowProduct closed = MakeShapedProduct("closed", false);
  VelPDMDHJsonManager map;
  StartMap(map, shown, shown.repTime.ToUTF8());
  AddBranch(map, closed);
  StoreMap(shown, map);
  ASSERT_EQ(Select(shown), S_OK);
  // The closed product's node, read once and not again: reading the map
  // into a tree is a change of the process's map data, after which every
  // pass is a whole one.
  const std::string before = MapText();
  ASSERT_EQ(Member(before, "nodes", "3", "name"), "closed");
  bool changed = true;
  ASSERT_EQ(Update(changed), S_OK);
  const auto searches = [] { return VelPLMFaults::Calls(VelPLMFaultPoint::BuildPLMSearchMetadataEnv); };

  // Nothing changed since: nothing is looked up, nothing drawn.
  const int quiet = searches();
  const Asked asked = AskedSoFar();
  EXPECT_EQ(Update(changed), S_OK);
  EXPECT_FALSE(changed);
  EXPECT_EQ(searches(), quiet);
  EXPECT_EQ(AskedSoFar().leafPictures, asked.leafPictures);

  // Another process renames the closed product: the pass looks again and
  // takes the title over.
  {
    std::unique_ptr<VelPLMStore> other;
    std::string error;
    ASSERT_EQ(VelPLMOpenStore(TestDatabaseLocation(dir), other, error), S_OK) << error;
    std::string stamp;
    ASSERT_EQ(other->SetAttributes(closed.product, {{"title", "renamed"}}, stamp), S_OK) << other->LastError();
  }
  EXPECT_EQ(Update(changed), S_OK);
  EXPECT_TRUE(changed);
  EXPECT_GT(searches(), quiet);
  EXPECT_NE(MapText().find("\"renamed\""), std::string::npos);

  // The editor window of the shown product closes: it is looked up in the
  // database now.
  EXPECT_EQ(Update(changed), S_OK);
  const int beforeHiding = searches();
  EXPECT_EQ(Update(changed), S_OK);
  EXPECT_EQ(searches(), beforeHiding);
  VelPLMSession::Get().Hide(shown.product);
  EXPECT_EQ(Update(changed), S_OK);
  EXPECT_GT(searches(), beforeHiding);
}

TEST_F(ImagePassTest, AProductMarkedDeletedByAFailedLookUpIsNoneAgainAtTheNextPass) {
  // Fault: a pass over the unchanged map kept the mark that the pass before had set.
  Scene s = MakeScene("bracket");
  ASSERT_EQ(Select(s.shown), S_OK);
  // The look-up of the closed product is the last search of a pass; a
  // failed search is tried once more.
  VelPLMFaults::Clear();
  bool changed = false;
  ASSERT_EQ(Update(changed), S_OK);
  const int searches = VelPLMFaults::Calls(VelPLMFaultPoint::SubmitQuery);
  ASSERT_GT(searches, 0);
  VelPLMFaults::Arm(VelPLMFaultPoint::SubmitQuery, kArmed, 2, searches - 1);
  EXPECT_EQ(Update(changed), kArmed);
  // Looked at in the text only: reading it into a tree of its own would
  // count as a change of the map's data.
  ASSERT_NE(MapText().find("\"status\":\"deleted\""), std::string::npos);

  VelPLMFaults::Clear();
  EXPECT_EQ(Update(changed), S_OK);
  const std::string text = MapText();
  for (const char* node : {"1", "2", "3", "4"}) {
    SCOPED_TRACE(node);
    EXPECT_EQ(Member(text, "nodes", node, "status"), "none");
  }
}

TEST_F(ImagePassTest, ANewRepresentationStampGivesTheNodeItsNewPicture) {
  // Fault (second case): a node moved to a picture drawn earlier for its new stamp, and changed stayed false.
  const struct {
    const char* label;
    const char* product;
    bool drawnBefore;
  } cases[] = {{"picture missing", "reshaped", false}, {"picture drawn by another process", "redrawn", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WorkflowProduct product = MakeShapedProduct(c.product);
    ASSERT_EQ(Select(product), S_OK);
    const std::string old = PictureOf(product.repId, product.repTime.ToUTF8());
    ASSERT_TRUE(IsNodePicture(old));
    const std::string stamp = SaveShape(product);
    ASSERT_NE(stamp, product.repTime.ToUTF8());
    const std::string picture = PictureOf(product.repId, stamp);
    if (c.drawnBefore) fs::copy_file(old, picture);
    const std::string bytesBefore = c.drawnBefore ? FileBytes(picture) : std::string();

    VelPLMFaults::Clear();
    bool changed = false;
    EXPECT_EQ(Update(changed), S_OK);
    EXPECT_TRUE(changed);
    const std::string text = MapText();
    EXPECT_EQ(Member(text, "nodeproperties", "1", "reptime"), stamp);
    EXPECT_EQ(Member(text, "nodes", "1", "imageurl"), ImageName(product.repId, stamp));
    EXPECT_TRUE(IsNodePicture(picture));
    EXPECT_TRUE(IsNodePicture(old));
    EXPECT_EQ(AskedSoFar().leafPictures, c.drawnBefore ? 0 : 1);
    if (c.drawnBefore) {
      EXPECT_EQ(FileBytes(picture), bytesBefore);
    }
  }
}

TEST_F(ImagePassTest, ANewTitleIsTakenOverOnceEvenWithQuotesAndBackslashes) {
  // Fault: the escaped node name was compared with the raw title, so such a title was new on every pass.
  VelPLMNewProduct made;
  made.name = "titled";
  made.title = "say \"hi\" \\ there";
  made.shape = VelTriangleMesh::LBracket(40, 30, 4, 20);
  const VelPLMProductIds ids = CreateProduct(made);
  ASSERT_EQ(fixture.ShowProduct(ids.product), S_OK) << fixture.LastError();
  WorkflowProduct product = Identity(ids.product);
  ASSERT_EQ(Select(product), S_OK);
  EXPECT_EQ(Member(MapText(), "nodes", "1", "name"), "say \\\"hi\\\" \\\\ there");

  bool changed = true;
  EXPECT_EQ(Update(changed), S_OK);
  EXPECT_FALSE(changed);

  ASSERT_EQ(VelCkeObjectAttrWriteServices::SetValueWithString(VelICkeObject_var(Component(ids.product)),
                                                              VelCkePLMDefinitions::Attribute_Title,
                                                              "new \"one\" \\ here"),
            S_OK);
  EXPECT_EQ(Update(changed), S_OK);
  EXPECT_TRUE(changed);
  EXPECT_EQ(Member(MapText(), "nodes", "1", "name"), "new \\\"one\\\" \\\\ here");
  EXPECT_EQ(Update(changed), S_OK);
  EXPECT_FALSE(changed);
}

TEST_F(ImagePassTest, AnOpenedProductWithoutA3DShapeFailsThePassAndNothingIsDrawn) {
  WorkflowProduct shown = MakeShapedProduct("shaped");
  VelPLMNewProduct made;
  made.name = "bare";
  const VelPLMProductIds bareIds = CreateProduct(made);
  ASSERT_EQ(fixture.ShowProduct(bareIds.product), S_OK) << fixture.LastError();
  WorkflowProduct bare;
  VelUnicodeString stamp;
  ASSERT_EQ(VelPDMDHUtils::GetDesignMapIDParams(Component(bareIds.product), bare.id, stamp, bare.title), S_OK);

  VelPDMDHJsonManager map;
  StartMap(map, shown, shown.repTime.ToUTF8());
  AddBranch(map, bare);
  StoreMap(shown, map);

  VelPLMFaults::Clear();
  EXPECT_EQ(Select(shown), E_FAIL);
  EXPECT_EQ(AskedSoFar().leafPictures, 0);
  EXPECT_EQ(PictureNames(), std::set<std::string>{});
}

TEST_F(ImagePassTest, AMissingPastStatePictureIsTriedAgainOnTheNextPass) {
  const struct {
    const char* label;
    const char* product;
    VelPLMFaultPoint point;
    int count;
    HRESULT firstPass;
    bool secondDrawnFirst;  // the second past state drawn by the first pass (the first one never is)
  } cases[] = {{"selection fails once", "selected", VelPLMFaultPoint::SetRepresentation, 1, S_OK, true},
               {"previews fail", "previewed", VelPLMFaultPoint::GetIterationPreview, -1, kArmed, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Scene s = MakeScene(c.product);
    VelPLMFaults::Clear();
    VelPLMFaults::Arm(c.point, kArmed, c.count);
    EXPECT_EQ(Select(s.shown), c.firstPass);
    EXPECT_FALSE(fs::exists(PictureOf(s.shown.repId, s.first)));
    EXPECT_EQ(fs::exists(PictureOf(s.shown.repId, s.second)), c.secondDrawnFirst);

    VelPLMFaults::Clear();
    bool changed = false;
    EXPECT_EQ(Update(changed), S_OK);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(IsNodePicture(PictureOf(s.shown.repId, s.first)));
    EXPECT_TRUE(IsNodePicture(PictureOf(s.shown.repId, s.second)));
    EXPECT_EQ(AskedSoFar().pastPictures, c.secondDrawnFirst ? 1 : 2);
  }
}

TEST_F(ImagePassTest, AStoredNodeCannotPlaceAPictureOutsideTheScratchFolder) {
  // Fault: a stored "repid" starting with ..\ put a past state's picture beside the scratch folder.
  WorkflowProduct shown = MakeShapedProduct("guarded");
  const std::string first = shown.repTime.ToUTF8();
  SaveShape(shown);
  shown = Reread(shown);
  WorkflowProduct hostile = shown;
  hostile.repId = "..\\escaped";
  VelPDMDHJsonManager map;
  StartMap(map, hostile, first);  // node 1 frozen at a real past state
  StoreMap(shown, map);

  VelPLMFaults::Clear();
  EXPECT_EQ(Select(shown), S_OK);
  EXPECT_EQ(AskedSoFar().pastPictures, 0);
  EXPECT_EQ(PictureNames(), std::set<std::string>{PictureOf(shown.repId, shown.repTime.ToUTF8())});
}

TEST_F(ImagePassTest, AProductNamedWithAPathSeparatorGoesWithoutAPictureAndKeepsItsMap) {
  // Fault: a picture name holding a separator made the drawing, and so the whole pass, fail.
  for (const char* name : {"say \"hi\"\\now", "half/way"}) {
    SCOPED_TRACE(name);
    WorkflowProduct product = MakeShapedProduct(name);
    ASSERT_EQ(Select(product), S_OK);
    const std::string stamp = SaveShape(product);
    bool changed = false;
    EXPECT_EQ(Update(changed), S_OK);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Member(MapText(), "nodeproperties", "1", "reptime"), stamp);
  }
  EXPECT_EQ(PictureNames(), std::set<std::string>{});
}

TEST_F(ImagePassTest, AClosedProductThatFailsToOpenLeavesTheOthersPicturesInPlace) {
  // Fault: opened products were paired by position, so one that failed to open got the next one's picture.
  WorkflowProduct shown = MakeShapedProduct("hub");
  const WorkflowProduct spoke1 = MakeShapedProduct("spoke-1", false);
  const WorkflowProduct spoke2 = MakeShapedProduct("spoke-2", false);
  VelPDMDHJsonManager map;
  StartMap(map, shown, shown.repTime.ToUTF8());
  AddBranch(map, spoke1);  // node 3
  AddBranch(map, spoke2);  // node 4
  StoreMap(shown, map);
  ASSERT_EQ(Select(shown), S_OK);
  const std::string picture1 = PictureOf(spoke1.repId, spoke1.repTime.ToUTF8());
  const std::string picture2 = PictureOf(spoke2.repId, spoke2.repTime.ToUTF8());
  ASSERT_TRUE(fs::remove(picture1));
  ASSERT_TRUE(fs::remove(picture2));

  VelPLMFaults::Arm(VelPLMFaultPoint::GetComponent, kArmed, 1);  // spoke-1 does not open
  bool changed = false;
  EXPECT_EQ(Update(changed), S_OK);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(fs::exists(picture1));
  EXPECT_TRUE(IsNodePicture(picture2));
  const std::string text = MapText();
  EXPECT_EQ(Member(text, "nodeproperties", "3", "reptime"), spoke1.repTime.ToUTF8());
  EXPECT_EQ(Member(text, "nodes", "3", "imageurl"), ImageName(spoke1.repId, spoke1.repTime.ToUTF8()));
  EXPECT_EQ(Member(text, "nodeproperties", "4", "reptime"), spoke2.repTime.ToUTF8());

  VelPLMFaults::Clear();
  EXPECT_EQ(Update(changed), S_OK);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(IsNodePicture(picture1));
}

}  // namespace
