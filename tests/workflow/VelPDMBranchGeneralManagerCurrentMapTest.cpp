// Selecting the current product and keeping its map in line with the map
// document: the branch manager over a real PLM database, with fault
// injection for the failure paths.
//
// The map files and the pictures of a test both go to its own scratch
// folder (WorkflowFixture.h).
//
// Another user takes turns as another login of this process: the session's
// current user is switched around the services' call.
#include "FolderEntries.h"
#include "MapTexts.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "WorkflowFixture.h"

#include "VelMsgCatalog.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFaults.h"
#include "VelString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The failure armed in host services: one that no step makes itself.
constexpr HRESULT kArmed = E_NOTIMPL;

VelPDMDHMapDocumentServices& Services() { return *VelPDMDHMapDocumentServices::GetMapDocumentServices(); }

VelUnicodeString U(const std::string& text) { return VelUnicodeString(text.c_str()); }

VelUnicodeString CatalogText(const char* key) {
  return VelMsgCatalog::BuildMessage(VelString("VelPLMNexavo"), VelString(key));
}

// The text with its empty "readonly" setting given the value.
std::string WithReadOnly(std::string text, const std::string& value) {
  const std::string empty = "\"readonly\":\"\"";
  const std::string::size_type at = text.find(empty);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no empty readonly setting";
    return text;
  }
  return text.replace(at, empty.size(), "\"readonly\":\"" + value + "\"");
}

class CurrentMapTest : public WorkflowTest {
 protected:
  // The one-node map of product with the given description, its "path"
  // being the web form of this test's scratch folder (as the manager sets
  // it on every load) unless path is given.
  std::string OneNodeMap(const WorkflowProduct& product, const std::string& description,
                         const std::string& path = std::string()) {
    InitialMapArgs args;
    args.path = path.empty() ? VelPDMDHUtils::GetDesignMapFilePath_WebFormat().ToUTF8() : path;
    args.name = product.title.ToUTF8();
    args.imageUrl = PictureName(product);
    args.description = description;
    args.productId = product.id.ToUTF8();
    args.repId = product.repId.ToUTF8();
    args.repTime = product.repTime.ToUTF8();
    const char* keys[7] = {"NodeContextMenu.ViewReadOnly",       "NodeContextMenu.CreateConceptBranch",
                           "NodeContextMenu.Comments",           "NodeContextMenu.AllComments",
                           "NodeContextMenu.CreateConceptPoint", "NodeContextMenu.OpenEdit",
                           "NodeContextMenu.Properties"};
    for (int i = 0; i < 7; ++i) args.menuText[i] = CatalogText(keys[i]).ToUTF8();
    return CompactInitialMapText(args);
  }
  // The initial map the manager builds for product: its title as name and
  // description.
  std::string InitialMap(const WorkflowProduct& product) { return OneNodeMap(product, product.title.ToUTF8()); }
  // A map as another session stored it: its own description and path.
  std::string StoredMap(const WorkflowProduct& product, const std::string& description) {
    return OneNodeMap(product, description, "file:///elsewhere/DesignMap");
  }
  // That map as the manager shows it after loading it.
  std::string LoadedMap(const WorkflowProduct& product, const std::string& description,
                        const std::string& readOnly = "false") {
    return WithReadOnly(OneNodeMap(product, description), readOnly);
  }

  static std::string PictureName(const WorkflowProduct& product) {
    return product.repId.ToUTF8() + "_" + product.repTime.ToUTF8() + ".png";
  }

  // Stores text as product's map document through the map document
  // services, as login; the document's id.
  std::string StoreMap(const WorkflowProduct& product, const std::string& text, const std::string& login = "ada") {
    EXPECT_EQ(fixture.SetUser(login), S_OK);
    VelUnicodeString stamp;
    EXPECT_EQ(Services().SaveMapDocument(Component(product.product), U(text), stamp), S_OK);
    EXPECT_EQ(fixture.SetUser("ada"), S_OK);
    const std::vector<std::string> documents = DocumentsOf(product);
    return documents.empty() ? std::string() : documents.front();
  }

  static std::vector<std::string> DocumentsOf(const WorkflowProduct& product) {
    std::vector<std::string> ids;
    EXPECT_EQ(Store().ListDocuments(product.product, ids), S_OK);
    return ids;
  }

  static std::string StoredBytes(const std::string& documentId) {
    std::string name, bytes;
    EXPECT_EQ(Store().GetDocumentFile(documentId, name, bytes), S_OK);
    return bytes;
  }

  // The files of the scratch folder with their modification times.
  std::map<std::string, fs::file_time_type> ScratchFiles() {
    const std::string folder = dir.Path() + "/DesignMap";
    std::map<std::string, fs::file_time_type> files;
    for (const std::string& name : FolderEntries(folder)) files[name] = fs::last_write_time(folder + "/" + name);
    return files;
  }

  std::string Stamp() {
    VelUnicodeString text, stamp;
    EXPECT_EQ(manager->GetCurrentMap(text, stamp), S_OK);
    return stamp.ToUTF8();
  }
};

// The map held must stay, unread and with no picture drawn again, while its
// document is unchanged; for a product shown in a window and for one that
// the manager has to open.
TEST_F(CurrentMapTest, SecondSelectWithAnUnchangedDocumentKeepsTheMapAndDrawsNothing) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown in a window" : "opened by the manager");
    WorkflowProduct product = MakeShapedProduct(shown ? "Shown" : "Closed", shown);
    StoreMap(product, StoredMap(product, "stored"));

    bool known = true, changed = false;
    VelUnicodeString message;
    EXPECT_EQ(Select(product, known, changed, message), S_OK);
    EXPECT_FALSE(known);
    EXPECT_TRUE(changed);
    EXPECT_EQ(message, VelUnicodeString(""));
    EXPECT_EQ(MapText(), LoadedMap(product, "stored"));
    const std::map<std::string, fs::file_time_type> drawn = ScratchFiles();
    EXPECT_EQ(drawn.count(PictureName(product)), 1u);
    const std::string stamp = Stamp();
    EXPECT_FALSE(stamp.empty());
    const int copies = VelPLMFaults::Calls(VelPLMFaultPoint::CopyFileTo);

    known = false;
    changed = true;
    EXPECT_EQ(Select(product, known, changed, message), S_OK);
    EXPECT_TRUE(known);
    EXPECT_FALSE(changed);
    EXPECT_EQ(message, VelUnicodeString(""));
    EXPECT_EQ(MapText(), LoadedMap(product, "stored"));
    EXPECT_EQ(Stamp(), stamp);
    EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::CopyFileTo), copies);
    EXPECT_EQ(ScratchFiles(), drawn);
  }
}

TEST_F(CurrentMapTest, ProductWithoutMapDocumentGetsTheInitialMapUntilOneIsStored) {
  WorkflowProduct product = MakeShapedProduct("Bracket");

  bool known = true, changed = false;
  VelUnicodeString message;
  EXPECT_EQ(Select(product, known, changed, message), S_OK);
  EXPECT_FALSE(known);
  EXPECT_TRUE(changed);
  EXPECT_EQ(message, VelUnicodeString(""));
  EXPECT_EQ(MapText(), InitialMap(product));
  EXPECT_EQ(Stamp(), "");
  EXPECT_EQ(ScratchFiles().count(PictureName(product)), 1u);
  // The initial map lives in memory only.
  EXPECT_TRUE(DocumentsOf(product).empty());

  // Still no document: the map held, which shows the product, stays.
  known = false;
  changed = false;
  EXPECT_EQ(Select(product, known, changed, message), S_OK);
  EXPECT_TRUE(known);
  EXPECT_TRUE(changed);
  EXPECT_EQ(MapText(), InitialMap(product));
}

// A document whose text is not a whole map must not be loaded in part (and
// stored back over the document by the next save).
TEST_F(CurrentMapTest, DocumentThatIsNotAMapGivesTheInitialMapAndStaysAsStored) {
  struct Case {
    const char* name;
    bool truncated;  // the product's own map cut in half, else another program's JSON
  };
  const Case cases[] = {{"truncated map", true}, {"another program's JSON", false}};
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkflowProduct damaged = MakeShapedProduct("Damaged" + std::to_string(++made));
    const std::string whole = StoredMap(damaged, "stored");
    const std::string bytes = c.truncated ? whole.substr(0, whole.size() / 2)
                                          : "{\"application\":\"viewer\",\"version\":\"3\",\"recent\":[\"a.step\"]}";
    const std::string name = "ConceptMap_" + std::to_string(made);
    const std::string document = CreateDocument(name, name + ".txt", bytes, damaged.product);

    bool known = true, changed = false;
    VelUnicodeString message;
    EXPECT_EQ(Select(damaged, known, changed, message), S_OK);
    EXPECT_FALSE(known);
    EXPECT_TRUE(changed);
    EXPECT_EQ(message, CatalogText("CorruptMap"));
    EXPECT_EQ(MapText(), InitialMap(damaged));
    EXPECT_EQ(StoredBytes(document), bytes);
    EXPECT_EQ(DocumentsOf(damaged), std::vector<std::string>{document});
  }
}

TEST_F(CurrentMapTest, DocumentHoldingAnotherProductsMapIsDetachedFromThisProduct) {
  WorkflowProduct owner = MakeShapedProduct("Owner");
  WorkflowProduct other = MakeShapedProduct("Other");
  const std::string ownersMap = StoredMap(owner, "owner's map");
  const std::string document = StoreMap(owner, ownersMap);
  ASSERT_EQ(Services().AttachMapDocument(Component(owner.product), Component(other.product), true), S_OK);
  ASSERT_EQ(DocumentsOf(other), std::vector<std::string>{document});

  bool known = true, changed = false;
  VelUnicodeString message;
  EXPECT_EQ(Select(other, known, changed, message), S_OK);
  EXPECT_FALSE(known);
  EXPECT_TRUE(changed);
  EXPECT_EQ(message, VelUnicodeString(""));
  EXPECT_EQ(MapText(), InitialMap(other));
  EXPECT_TRUE(DocumentsOf(other).empty());
  EXPECT_EQ(DocumentsOf(owner), std::vector<std::string>{document});
  EXPECT_EQ(StoredBytes(document), ownersMap);
}

TEST_F(CurrentMapTest, DocumentReservedByAnotherUserLoadsReadOnly) {
  WorkflowProduct product = MakeShapedProduct("Reserved");
  StoreMap(product, StoredMap(product, "stored"));
  ASSERT_EQ(fixture.SetUser("bob"), S_OK);
  ASSERT_EQ(Services().CheckOutMapDocument(Component(product.product)), S_OK);
  ASSERT_EQ(fixture.SetUser("ada"), S_OK);

  EXPECT_EQ(Select(product), S_OK);
  EXPECT_EQ(MapText(), LoadedMap(product, "stored", "true"));
}

TEST_F(CurrentMapTest, ProductTheDatabaseDoesNotHaveGetsTheInitialMapAndFails) {
  WorkflowProduct missing;
  missing.id = U("DmProduct@@Nowhere@@A");
  missing.title = U("Nowhere");
  missing.repId = U("DmShape@@Nowhere@@A");
  missing.repTime = U("t-1");

  bool known = true, changed = false;
  VelUnicodeString message;
  EXPECT_EQ(Select(missing, known, changed, message), E_FAIL);
  EXPECT_FALSE(known);
  EXPECT_TRUE(changed);
  EXPECT_EQ(message, CatalogText("CannotRetrieveMap"));
  EXPECT_EQ(MapText(), InitialMap(missing));
}

// The stamp query decides whether the map held is current: when it fails,
// nothing may be reloaded or rebuilt.
TEST_F(CurrentMapTest, FailedStampQueryEndsTheCallWithTheMapHeld) {
  WorkflowProduct product = MakeShapedProduct("Stamped");
  StoreMap(product, StoredMap(product, "stored"));
  ASSERT_EQ(Select(product), S_OK);

  // The first listing answers whether the map document exists, the second
  // is the stamp query's.
  VelPLMFaults::Clear();
  VelPLMFaults::Arm(VelPLMFaultPoint::ListDocuments, kArmed, 1, 1);
  bool known = false, changed = true;
  VelUnicodeString message;
  EXPECT_EQ(Select(product, known, changed, message), E_FAIL);
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::ListDocuments), 2);
  EXPECT_TRUE(known);
  EXPECT_FALSE(changed);
  EXPECT_EQ(message, CatalogText("CannotRetrieveMap"));
  EXPECT_EQ(MapText(), LoadedMap(product, "stored"));
}

TEST_F(CurrentMapTest, FailedDocumentReadGivesTheInitialMap) {
  WorkflowProduct product = MakeShapedProduct("Unreadable");
  const std::string stored = StoredMap(product, "stored");
  const std::string document = StoreMap(product, stored);

  VelPLMFaults::Arm(VelPLMFaultPoint::CopyFileTo, kArmed);
  bool known = true, changed = false;
  VelUnicodeString message;
  EXPECT_EQ(Select(product, known, changed, message), S_OK);
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::CopyFileTo), 1);
  EXPECT_FALSE(known);
  EXPECT_TRUE(changed);
  EXPECT_EQ(message, VelUnicodeString(""));
  EXPECT_EQ(MapText(), InitialMap(product));
  EXPECT_EQ(StoredBytes(document), stored);
}

TEST_F(CurrentMapTest, UpdateCurrentMapReloadsWhatAnotherUserStoredAndOnlyThat) {
  WorkflowProduct product = MakeShapedProduct("Shared");
  StoreMap(product, StoredMap(product, "first"));
  ASSERT_EQ(Select(product), S_OK);
  const std::string firstStamp = Stamp();

  StoreMap(product, StoredMap(product, "second"), "bob");
  bool changed = false, second = false;
  EXPECT_EQ(manager->UpdateCurrentMap(changed, second), S_OK);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(second);
  EXPECT_EQ(MapText(), LoadedMap(product, "second"));
  const std::string secondStamp = Stamp();
  EXPECT_NE(secondStamp, firstStamp);

  // Equal stamps: nothing is read, whichever form is called.
  const int copies = VelPLMFaults::Calls(VelPLMFaultPoint::CopyFileTo);
  changed = true;
  second = false;
  EXPECT_EQ(manager->UpdateCurrentMap(Component(product.product), changed, second), S_OK);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(second);
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::CopyFileTo), copies);
  EXPECT_EQ(MapText(), LoadedMap(product, "second"));
  EXPECT_EQ(Stamp(), secondStamp);
}

TEST_F(CurrentMapTest, UpdateCurrentMapWithoutAnyProductFails) {
  bool changed = true, second = false;
  EXPECT_EQ(manager->UpdateCurrentMap(changed, second), E_FAIL);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(second);
}

// A stored text that is not a whole map must not replace the map held
// before a command changes and stores it.
TEST_F(CurrentMapTest, UpdateCurrentMapKeepsTheMapHeldWhenTheDocumentIsNoLongerAMap) {
  WorkflowProduct product = MakeShapedProduct("Overwritten");
  StoreMap(product, StoredMap(product, "stored"));
  ASSERT_EQ(Select(product), S_OK);
  const std::string stamp = Stamp();
  const std::string damaged = StoredMap(product, "damaged").substr(0, 120);
  StoreMap(product, damaged, "bob");

  bool changed = true, second = false;
  EXPECT_EQ(manager->UpdateCurrentMap(changed, second), E_FAIL);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(second);
  EXPECT_EQ(MapText(), LoadedMap(product, "stored"));
  EXPECT_EQ(Stamp(), stamp);

  // Selecting the product again tells the user and starts a new map.
  bool known = false;
  VelUnicodeString message;
  EXPECT_EQ(Select(product, known, changed, message), S_OK);
  EXPECT_EQ(message, CatalogText("CorruptMap"));
  EXPECT_EQ(MapText(), InitialMap(product));
}

}  // namespace
