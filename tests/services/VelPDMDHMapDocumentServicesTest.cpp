// The map document of a product in the PLM database, driven through the
// host PLM session on a real database file, with its fault injection for the
// failure paths.
//
// The map document services are one instance per process whose
// MapFolderPath is taken from the scratch settings when it is first made. A
// global environment of this test binary makes it first, with "VelTemp" set
// to a folder of its own for the whole binary and put back right after (so
// the other tests of the binary see the settings they set), whatever test
// runs first. Each test then starts from an empty design map folder and an
// empty LocalMapFilePath, the state of a new process.
#include "AuthoringSessionFixture.h"
#include "FolderEntries.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include "PLMPSISessionHelpers.h"
#include "VelCkePLMDefinitions.h"
#include "VelFilePath.h"
#include "VelIPLMDmtDocument.h"
#include "VelIPLMDocumentedReference.h"
#include "VelMsgCatalog.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFixture.h"
#include "VelPLMStoreTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The failure armed in host services: one that no step makes itself, so a
// result equal to it was passed through unchanged.
constexpr HRESULT kArmed = E_NOTIMPL;

// The scratch root of the whole binary; the design map folder is its
// "DesignMap" folder.
class MapFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = std::make_unique<TempDir>();
    ScopedEnv velTemp("VelTemp", root_->Path().c_str());
    ScopedEnv alternative("HSK_PRB_TMP", nullptr);
    VelPDMDHMapDocumentServices::GetMapDocumentServices();
  }
  void TearDown() override { root_.reset(); }

  static std::string Root() { return root_->Path(); }

 private:
  static std::unique_ptr<TempDir> root_;
};
std::unique_ptr<TempDir> MapFolderEnvironment::root_;

::testing::Environment* const kMapFolderEnvironment =
    ::testing::AddGlobalTestEnvironment(new MapFolderEnvironment);

VelPDMDHMapDocumentServices& Services() { return *VelPDMDHMapDocumentServices::GetMapDocumentServices(); }

std::string MapFolder() { return MapFolderEnvironment::Root() + "/DesignMap"; }

VelUnicodeString U(const std::string& text) { return VelUnicodeString(text.c_str()); }

class MapDocumentServicesTest : public AuthoringSessionTest {
 protected:
  void SetUp() override {
    AuthoringSessionTest::SetUp();
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(MapFolder(), error)) {
      fs::remove_all(entry.path(), error);
    }
    Services().LocalMapFilePath = VelUnicodeString();
    // Unique names come from the clock: 1000000 - 3600 x 2 = 992800.
    fixture.SetClock(1000000, 2);
  }
  void TearDown() override {
    fixture.ResetClock();
    AuthoringSessionTest::TearDown();
  }

  std::string MakeDocument(const std::string& fileName, const std::string& bytes, const std::string& productId) {
    return CreateDocument("doc-" + fileName, fileName, bytes, productId);
  }

  static VelIPLMDmtDocument_var Document(const std::string& id) { return VelIPLMDmtDocument_var(Component(id)); }

  // The ids of the documents attached to a product, in attach order.
  static std::vector<std::string> DocumentsOf(const std::string& productId) {
    std::vector<std::string> ids;
    EXPECT_EQ(Store().ListDocuments(productId, ids), S_OK);
    return ids;
  }

  static std::string StoredBytes(const std::string& documentId) {
    std::string name, bytes;
    EXPECT_EQ(Store().GetDocumentFile(documentId, name, bytes), S_OK);
    return bytes;
  }

  static std::string StoredName(const std::string& documentId) {
    std::string name, bytes;
    EXPECT_EQ(Store().GetDocumentFile(documentId, name, bytes), S_OK);
    return name;
  }

  static std::string Holder(const std::string& documentId) {
    std::string holder;
    EXPECT_EQ(Store().GetReservation(documentId, holder), S_OK);
    return holder;
  }

  static std::string Attribute(const std::string& documentId, const std::string& name) {
    VelUnicodeString value;
    EXPECT_EQ(Services().GetDocumentAttribute(Document(documentId), U(name), value), S_OK);
    return value.ToUTF8();
  }

  // The modification stamp of the object id, in the form the services hand
  // stamps out.
  static VelUnicodeString StampOf(const std::string& id) { return U(ObjectStamp(Component(id))); }

  static VelUnicodeString LocalPathOf(const std::string& fileName) {
    return Services().MapFolderPath + VelUnicodeString("\\") + U(fileName);
  }
};

TEST(MapDocumentPlainFileName, OnlyANameWithoutFolderDriveOrDotsIsPlain) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"ConceptMap_992800.txt", true}, {"a..b.txt", true},       {"...", true},         {"x", true},
      {"", false},                     {".", false},             {"..", false},         {"..\\x.txt", false},
      {"a/b.txt", false},              {"C:evil.txt", false},    {"\\root.txt", false}, {"/etc/x", false},
      {"ConceptMap_..\\..\\x.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VelPDMDHIsPlainFileName(U(c.name)), c.plain);
  }
}

TEST_F(MapDocumentServicesTest, TheMapFolderIsTheScratchRootsDesignMapFolder) {
  EXPECT_EQ(VelFilePath::NativeForm(Services().MapFolderPath), MapFolder());
  EXPECT_TRUE(fs::is_directory(MapFolder()));
}

// ---- Finding the map document ---------------------------------------------

TEST_F(MapDocumentServicesTest, TheFirstDocumentWhoseFileNameHoldsThePrefixIsTheMap) {
  const struct {
    const char* label;
    std::vector<std::string> files;
    int map;  // index into files of the map document, -1 for none
  } cases[] = {
      {"one of several", {"notes.txt", "ConceptMap_7.txt", "ConceptMap_8.txt", "drawing.pdf"}, 1},
      {"the prefix anywhere in the name", {"notes.txt", "old_ConceptMap_3.txt"}, 1},
      {"only other names", {"notes.txt", "conceptmap_1.txt"}, -1},
      {"no documents at all", {}, -1},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string product = MakeProduct("find-" + std::to_string(n++));
    std::vector<std::string> ids;
    for (const std::string& file : c.files) ids.push_back(MakeDocument(file, "{}", product));

    VelIPLMDmtDocument_var document;
    EXPECT_EQ(Services().FindMapDocument(Component(product), document), S_OK);
    if (c.map < 0) {
      EXPECT_EQ(document.Get(), nullptr);
    } else {
      EXPECT_EQ(IdOf(document.Get()), ids[static_cast<std::size_t>(c.map)]);
    }
    EXPECT_EQ(Services().HasMapDocument(Component(product)), c.map >= 0);
    EXPECT_EQ(VelPDMDHUtils::DoesDesignMapExist(Component(product)), c.map >= 0);
  }
}

TEST_F(MapDocumentServicesTest, FindingFailsForANullProductAndAFailedListing) {
  VelIPLMDmtDocument_var document;
  EXPECT_EQ(Services().FindMapDocument(VelIPLMComponent_var(), document), E_FAIL);
  EXPECT_FALSE(Services().HasMapDocument(VelIPLMComponent_var()));

  const std::string product = MakeProduct("listing");
  MakeDocument("ConceptMap_1.txt", "{}", product);
  VelPLMFaults::Arm(VelPLMFaultPoint::ListDocuments, E_FAIL);
  EXPECT_EQ(Services().FindMapDocument(Component(product), document), E_FAIL);
  EXPECT_EQ(document.Get(), nullptr);
}

// ---- Reading ----------------------------------------------------------------

TEST_F(MapDocumentServicesTest, ReadingCopiesTheFileIntoTheMapFolderAndReadsIt) {
  const std::string product = MakeProduct("read");
  MakeDocument("notes.txt", "not the map", product);
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"settings\":{\"path\":\"\u00e9\"}}", product);

  VelUnicodeString text, stamp;
  EXPECT_EQ(Services().ReadMapDocument(Component(product), text, stamp), S_OK);
  EXPECT_EQ(text.ToUTF8(), "{\"settings\":{\"path\":\"\u00e9\"}}");
  EXPECT_EQ(stamp, StampOf(map));
  EXPECT_FALSE(stamp.IsEmpty());
  EXPECT_EQ(Services().LocalMapFilePath, LocalPathOf("ConceptMap_5.txt"));
  EXPECT_EQ(FolderEntries(MapFolder()), std::vector<std::string>{"ConceptMap_5.txt"});
  EXPECT_EQ(Holder(map), "");
}

TEST_F(MapDocumentServicesTest, ReadingAProductWithoutMapGivesSFalseAndEmptyTexts) {
  const std::string product = MakeProduct("no-map");
  MakeDocument("notes.txt", "x", product);
  VelUnicodeString text("before"), stamp("before");
  EXPECT_EQ(Services().ReadMapDocument(Component(product), text, stamp), S_FALSE);
  EXPECT_EQ(text, VelUnicodeString());
  EXPECT_EQ(stamp, VelUnicodeString());

  // A null product: success, nothing touched.
  text = "kept";
  stamp = "kept";
  EXPECT_EQ(Services().ReadMapDocument(VelIPLMComponent_var(), text, stamp), S_OK);
  EXPECT_EQ(text, VelUnicodeString("kept"));
  EXPECT_EQ(stamp, VelUnicodeString("kept"));
}

TEST_F(MapDocumentServicesTest, AFailedCopyOrFileNameGivesEFailWithNoLocalPath) {
  const std::string product = MakeProduct("copy");
  MakeDocument("ConceptMap_5.txt", "{}", product);
  for (VelPLMFaultPoint service : {VelPLMFaultPoint::CopyFileTo, VelPLMFaultPoint::GetFileName}) {
    SCOPED_TRACE(VelPLMFaults::Name(service));
    Services().LocalMapFilePath = "stale";
    // FindMapDocument asks for file names too: fail the second call only.
    VelPLMFaults::Arm(service, E_FAIL, 1, service == VelPLMFaultPoint::GetFileName ? 1 : 0);
    VelUnicodeString text("kept"), stamp;
    EXPECT_EQ(Services().ReadMapDocument(Component(product), text, stamp), E_FAIL);
    EXPECT_EQ(text, VelUnicodeString("kept"));
    EXPECT_EQ(Services().LocalMapFilePath, VelUnicodeString());
    VelPLMFaults::Clear();
  }
  EXPECT_EQ(FolderEntries(MapFolder()), std::vector<std::string>{});
}

// ---- File names from the database that would leave the map folder ---------

TEST_F(MapDocumentServicesTest, AMapFileNameWithAFolderDriveOrDotsIsRefusedBeforeAnyFileIsTouched) {
  // Fault guarded against: a stored file name joined to the map folder made
  // the library read, reserve and write files outside it.
  TempDir drive;  // the root that a drive letter or a leading backslash names
  ScopedEnv driveRoot("DESIGNMAP_DRIVE_ROOT", drive.Path().c_str());
  const char* names[] = {"..\\ConceptMap_x.txt", "../ConceptMap_x.txt", "sub/ConceptMap_b.txt",
                         "C:ConceptMap_evil.txt", "ConceptMap_..\\..\\x.txt", "\\ConceptMap_root.txt",
                         "ConceptMap_/.."};
  int n = 0;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string product = MakeProduct("hostile-" + std::to_string(n++));
    const std::string map = MakeDocument(name, "{\"stored\":1}", product);
    const VelUnicodeString stampBefore = StampOf(map);
    const VelIPLMComponent_var component = Component(product);

    Services().LocalMapFilePath = "stale";
    VelUnicodeString text("kept"), stamp;
    EXPECT_EQ(Services().ReadMapDocument(component, text, stamp), E_FAIL);
    EXPECT_EQ(text, VelUnicodeString("kept"));
    EXPECT_EQ(Services().LocalMapFilePath, VelUnicodeString());

    EXPECT_EQ(Services().CheckOutMapDocument(component), E_FAIL);
    EXPECT_EQ(Holder(map), "");  // no reservation taken

    VelUnicodeString newStamp("kept");
    EXPECT_EQ(Services().SaveMapDocument(component, "{\"new\":1}", newStamp), E_FAIL);
    EXPECT_EQ(newStamp, VelUnicodeString("kept"));
    EXPECT_EQ(Holder(map), "");
    EXPECT_EQ(StoredBytes(map), "{\"stored\":1}");
    EXPECT_EQ(StampOf(map), stampBefore);
    EXPECT_EQ(DocumentsOf(product), std::vector<std::string>{map});  // no second map made

    EXPECT_EQ(FolderEntries(MapFolder()), std::vector<std::string>{});
    EXPECT_EQ(FolderEntries(MapFolderEnvironment::Root()), std::vector<std::string>{"DesignMap"});
    EXPECT_EQ(FolderEntries(drive.Path()), std::vector<std::string>{});
  }
}

// ---- Creating and saving ----------------------------------------------------

TEST_F(MapDocumentServicesTest, SavingWithoutMapDocumentCreatesOneNamedFromAUniqueName) {
  const struct {
    const char* label;
    std::vector<std::string> others;
    std::string text;
  } cases[] = {
      {"no documents", {}, "{\"nodes\":[]}"},
      {"another document", {"notes.txt"}, "{\"nodes\":[]}"},
      {"an empty map", {}, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string product = MakeProduct("create-" + std::to_string(n));
    fixture.SetClock(1000000 + n, 2);
    const std::string unique = "ConceptMap_" + std::to_string(992800 + n);
    ++n;
    for (const std::string& file : c.others) MakeDocument(file, "x", product);

    VelUnicodeString stamp;
    ASSERT_EQ(Services().SaveMapDocument(Component(product), U(c.text), stamp), S_OK);

    const std::vector<std::string> documents = DocumentsOf(product);
    ASSERT_EQ(documents.size(), c.others.size() + 1);
    const std::string map = documents.back();
    EXPECT_EQ(StoredName(map), unique + ".txt");
    EXPECT_EQ(StoredBytes(map), c.text);
    EXPECT_EQ(stamp, StampOf(map));
    EXPECT_FALSE(stamp.IsEmpty());
    EXPECT_EQ(Attribute(map, "V_CheckedOutUser"), "");
    EXPECT_EQ(Attribute(map, "V_IsCheckedOut"), "FALSE");
    EXPECT_EQ(Attribute(map, VelCkePLMDefinitions::Attribute_PLM_ExternalID), unique);
    EXPECT_EQ(Attribute(map, VelCkePLMDefinitions::Attribute_V_Name), unique);
    EXPECT_EQ(Attribute(map, "V_DocumentName"), unique);
    EXPECT_EQ(Attribute(map, "V_DocType"), "1");
    EXPECT_EQ(U(Attribute(map, "V_PrimaryFileName")), LocalPathOf(unique + ".txt"));
    EXPECT_EQ(U(Attribute(map, "V_description")),
              VelMsgCatalog::BuildMessage("VelPLMNexavo", "ConceptMapFileDescription"));
    EXPECT_FALSE(Attribute(map, "V_description").empty());
    // The local file is gone; LocalMapFilePath still names it.
    EXPECT_FALSE(fs::exists(MapFolder() + "/" + unique + ".txt"));
    EXPECT_EQ(Services().LocalMapFilePath, LocalPathOf(unique + ".txt"));

    // Reading it back.
    VelUnicodeString text, readStamp;
    EXPECT_EQ(Services().ReadMapDocument(Component(product), text, readStamp), S_OK);
    EXPECT_EQ(text, U(c.text));
    EXPECT_EQ(readStamp, stamp);
  }
}

TEST_F(MapDocumentServicesTest, SavingAFreeMapReservesWritesPutsBackAndFreesIt) {
  const std::string product = MakeProduct("save");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"old\":1}", product);
  const VelUnicodeString before = StampOf(map);

  VelUnicodeString stamp;
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"new\":2}", stamp), S_OK);
  EXPECT_EQ(StoredBytes(map), "{\"new\":2}");
  EXPECT_EQ(Holder(map), "");
  EXPECT_EQ(Attribute(map, "V_CheckedOutUser"), "");
  EXPECT_EQ(stamp, StampOf(map));
  EXPECT_NE(stamp, before);
  EXPECT_EQ(Services().LocalMapFilePath, LocalPathOf("ConceptMap_5.txt"));
  EXPECT_EQ(DocumentsOf(product), std::vector<std::string>{map});
}

TEST_F(MapDocumentServicesTest, ACheckOutThenASaveInOneCommandUseTheFetchedFile) {
  const std::string product = MakeProduct("checkout");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"old\":1}", product);

  EXPECT_EQ(Services().CheckOutMapDocument(Component(product)), S_OK);
  EXPECT_EQ(Holder(map), "ada");
  EXPECT_EQ(Attribute(map, "V_IsCheckedOut"), "TRUE");
  EXPECT_EQ(Services().LocalMapFilePath, LocalPathOf("ConceptMap_5.txt"));
  EXPECT_EQ(FolderEntries(MapFolder()), std::vector<std::string>{"ConceptMap_5.txt"});

  // Checked out already: not fetched again, the path stays.
  EXPECT_EQ(Services().CheckOutMapDocument(Component(product)), S_OK);

  VelUnicodeString stamp;
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"new\":2}", stamp), S_OK);
  EXPECT_EQ(StoredBytes(map), "{\"new\":2}");
  EXPECT_EQ(Holder(map), "");
  EXPECT_EQ(stamp, StampOf(map));
}

// A map text that cannot reach the local file must not be reported as saved
// while the old fetched file is put back in its place.
TEST_F(MapDocumentServicesTest, AFailedLocalWriteIsTheSavesResultAndPutsNothingBack) {
  const std::string product = MakeProduct("unwritable");
  const std::string map = MakeDocument("ConceptMap_6.txt", "{\"old\":1}", product);
  ASSERT_EQ(Services().CheckOutMapDocument(Component(product)), S_OK);
  const VelUnicodeString before = StampOf(map);

  // Something else takes the place of the fetched file: the write must fail.
  const std::string local = Services().LocalMapFilePath.ToUTF8();
  const std::string native = VelFilePath(Services().LocalMapFilePath).NativePath();
  ASSERT_TRUE(std::filesystem::remove(native)) << local;
  ASSERT_TRUE(std::filesystem::create_directory(native)) << local;

  VelUnicodeString stamp("untouched");
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"new\":2}", stamp), E_FAIL);
  EXPECT_EQ(StoredBytes(map), "{\"old\":1}");
  EXPECT_EQ(StampOf(map), before);
  EXPECT_EQ(Holder(map), "ada");  // still reserved: the save can be tried again
  EXPECT_EQ(stamp, VelUnicodeString("untouched"));
}

TEST_F(MapDocumentServicesTest, CheckOutOfNothingSucceedsWithoutDoingAnything) {
  EXPECT_EQ(Services().CheckOutMapDocument(VelIPLMComponent_var()), S_OK);
  const std::string bare = MakeProduct("bare");
  EXPECT_EQ(Services().CheckOutMapDocument(Component(bare)), S_OK);
  const std::string other = MakeProduct("other");
  const std::string notes = MakeDocument("notes.txt", "x", other);
  EXPECT_EQ(Services().CheckOutMapDocument(Component(other)), S_OK);
  EXPECT_EQ(Holder(notes), "");
  EXPECT_EQ(FolderEntries(MapFolder()), std::vector<std::string>{});

  VelUnicodeString stamp("kept");
  EXPECT_EQ(Services().SaveMapDocument(VelIPLMComponent_var(), "{}", stamp), S_OK);
  EXPECT_EQ(stamp, VelUnicodeString("kept"));
}

TEST_F(MapDocumentServicesTest, FailuresOfTheReservationAreReported) {
  const std::string product = MakeProduct("faults");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"old\":1}", product);
  const struct {
    VelPLMFaultPoint service;
    int skip;
    HRESULT checkOut;  // CheckOutMapDocument's result
    HRESULT save;      // SaveMapDocument's result
  } cases[] = {
      {VelPLMFaultPoint::ReserveAndCopyFileTo, 0, E_FAIL, E_FAIL},
      {VelPLMFaultPoint::GetAttributeValues, 0, E_FAIL, kArmed},  // the first read: returned as is by the save
      {VelPLMFaultPoint::GetAttributeValues, 1, E_FAIL, E_FAIL},  // the read after the reservation
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(VelPLMFaults::Name(c.service)) + " after " + std::to_string(c.skip));
    VelPLMFaults::Arm(c.service, kArmed, 1, c.skip);
    EXPECT_EQ(Services().CheckOutMapDocument(Component(product)), c.checkOut);
    VelPLMFaults::Clear();
    Store().Release(map, "ada");

    VelPLMFaults::Arm(c.service, kArmed, 1, c.skip);
    VelUnicodeString stamp("kept");
    EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"new\":2}", stamp), c.save);
    EXPECT_EQ(stamp, VelUnicodeString("kept"));
    EXPECT_EQ(StoredBytes(map), "{\"old\":1}");
    VelPLMFaults::Clear();
    Store().Release(map, "ada");
  }
}

TEST_F(MapDocumentServicesTest, AFailedFinalSaveIsTheSavesResult) {
  const std::string product = MakeProduct("final");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"old\":1}", product);
  VelPLMFaults::Arm(VelPLMFaultPoint::SaveDocument, E_FAIL);
  VelUnicodeString stamp("kept");
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"new\":2}", stamp), E_FAIL);
  EXPECT_EQ(stamp, VelUnicodeString("kept"));
  EXPECT_EQ(Services().CheckInMapDocument(VelIPLMDmtDocument_var()), E_FAIL);
}

TEST_F(MapDocumentServicesTest, AFailedCreationLeavesTheLocalFileAndNoDocument) {
  const std::string product = MakeProduct("creation");
  VelPLMFaults::Arm(VelPLMFaultPoint::CreatePLMDmtDocumentFromFile, E_FAIL);
  VelIPLMDmtDocument_var document;
  VelUnicodeString stamp("kept");
  EXPECT_EQ(Services().CreateMapDocument(Component(product), "{\"a\":1}", document, stamp), E_FAIL);
  EXPECT_EQ(document.Get(), nullptr);
  EXPECT_EQ(stamp, VelUnicodeString("kept"));
  EXPECT_EQ(DocumentsOf(product), std::vector<std::string>{});
  EXPECT_EQ(FolderEntries(MapFolder()), std::vector<std::string>{"ConceptMap_992800.txt"});
  EXPECT_EQ(Services().LocalMapFilePath, VelUnicodeString());
}

TEST_F(MapDocumentServicesTest, AFailedAttachAfterCreationHandsTheDocumentOutAndDeletesTheFile) {
  const std::string product = MakeProduct("attach-fails");
  VelPLMFaults::Arm(VelPLMFaultPoint::AttachDocument, E_FAIL);
  VelIPLMDmtDocument_var document;
  VelUnicodeString stamp("kept");
  EXPECT_EQ(Services().CreateMapDocument(Component(product), "{\"a\":1}", document, stamp), E_FAIL);
  ASSERT_NE(document.Get(), nullptr);
  EXPECT_EQ(StoredBytes(IdOf(document.Get())), "{\"a\":1}");
  EXPECT_EQ(stamp, VelUnicodeString("kept"));
  EXPECT_EQ(DocumentsOf(product), std::vector<std::string>{});
  EXPECT_EQ(FolderEntries(MapFolder()), std::vector<std::string>{});
  EXPECT_EQ(Services().LocalMapFilePath, LocalPathOf("ConceptMap_992800.txt"));
}

// ---- A map held by another user ---------------------------------------------

TEST_F(MapDocumentServicesTest, AMapHeldByAnotherUserIsReportedAndNotChangedBySaving) {
  const std::string product = MakeProduct("held");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"bob's\":1}", product);
  VelUnicodeString text, readStamp;
  ASSERT_EQ(Services().ReadMapDocument(Component(product), text, readStamp), S_OK);
  ASSERT_EQ(Store().Reserve(map, "bob"), S_OK);
  const VelUnicodeString before = StampOf(map);

  bool locked = false;
  EXPECT_EQ(Services().IsMapDocumentLockedByOther(Component(product), locked), S_OK);
  EXPECT_TRUE(locked);
  locked = false;
  EXPECT_EQ(VelPDMDHUtils::IsDesignedMapLockedByOther(Component(product), locked), S_OK);
  EXPECT_TRUE(locked);

  // It reads "TRUE": the check-out succeeds without fetching.
  EXPECT_EQ(Services().CheckOutMapDocument(Component(product)), S_OK);

  VelUnicodeString stamp("kept");
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"ada's\":1}", stamp), VEL_E_PLM_NOT_HOLDER);
  EXPECT_EQ(stamp, VelUnicodeString("kept"));
  EXPECT_EQ(StoredBytes(map), "{\"bob's\":1}");
  EXPECT_EQ(Holder(map), "bob");
  EXPECT_EQ(StampOf(map), before);
}

TEST_F(MapDocumentServicesTest, LockedByOtherIsTrueOnlyForAnotherUsersReservation) {
  const struct {
    const char* label;
    const char* holder;  // null: free
    bool locked;
  } cases[] = {{"free", nullptr, false}, {"held by me", "ada", false}, {"held by bob", "bob", true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string product = MakeProduct("lock-" + std::to_string(n++));
    const std::string map = MakeDocument("ConceptMap_5.txt", "{}", product);
    if (c.holder != nullptr) {
      ASSERT_EQ(Store().Reserve(map, c.holder), S_OK);
    }
    bool locked = !c.locked;
    EXPECT_EQ(Services().IsMapDocumentLockedByOther(Component(product), locked), S_OK);
    EXPECT_EQ(locked, c.locked);
  }

  const std::string bare = MakeProduct("lock-bare");
  bool locked = true;
  EXPECT_EQ(Services().IsMapDocumentLockedByOther(Component(bare), locked), S_OK);
  EXPECT_FALSE(locked);
  locked = true;
  EXPECT_EQ(Services().IsMapDocumentLockedByOther(VelIPLMComponent_var(), locked), E_FAIL);
  EXPECT_FALSE(locked);
}

// ---- Stamps ------------------------------------------------------------------

TEST_F(MapDocumentServicesTest, TheModificationStampOfTheMapDocument) {
  const std::string product = MakeProduct("stamp");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{}", product);
  VelUnicodeString stamp;
  EXPECT_EQ(Services().GetMapDocumentModificationStamp(Component(product), stamp), S_OK);
  EXPECT_EQ(stamp, StampOf(map));

  const std::string bare = MakeProduct("stamp-bare");
  stamp = "kept";
  EXPECT_EQ(Services().GetMapDocumentModificationStamp(Component(bare), stamp), E_FAIL);
  EXPECT_EQ(Services().GetMapDocumentModificationStamp(VelIPLMComponent_var(), stamp), E_FAIL);
  EXPECT_EQ(stamp, VelUnicodeString("kept"));

  VelPLMFaults::Arm(VelPLMFaultPoint::GetValueAsString, E_FAIL);
  EXPECT_EQ(Services().GetModificationStamp(Document(map), stamp), E_FAIL);
  EXPECT_EQ(stamp, VelUnicodeString());
  EXPECT_EQ(Services().GetModificationStamp(VelIPLMDmtDocument_var(), stamp), E_FAIL);
}

// ---- Attach and detach ---------------------------------------------------------

TEST_F(MapDocumentServicesTest, AttachingHangsTheMapOnBothProductsAndDetachingTakesItOff) {
  const std::string source = MakeProduct("source");
  const std::string target = MakeProduct("target");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"shared\":1}", source);

  EXPECT_EQ(Services().AttachMapDocument(Component(source), Component(target), true), S_OK);
  EXPECT_EQ(DocumentsOf(target), std::vector<std::string>{map});
  EXPECT_EQ(DocumentsOf(source), std::vector<std::string>{map});
  VelUnicodeString text, stamp;
  EXPECT_EQ(Services().ReadMapDocument(Component(target), text, stamp), S_OK);
  EXPECT_EQ(text, VelUnicodeString("{\"shared\":1}"));

  EXPECT_EQ(VelPDMDHUtils::RemoveProductMap(Component(target)), S_OK);
  EXPECT_EQ(DocumentsOf(target), std::vector<std::string>{});
  EXPECT_EQ(DocumentsOf(source), std::vector<std::string>{map});

  EXPECT_EQ(Services().DetachMapDocument(Component(source)), S_OK);
  EXPECT_EQ(DocumentsOf(source), std::vector<std::string>{});

  // Nothing to attach or detach: success, nothing done.
  EXPECT_EQ(Services().AttachMapDocument(Component(source), Component(target), true), S_OK);
  EXPECT_EQ(Services().DetachMapDocument(Component(source)), S_OK);
  EXPECT_EQ(DocumentsOf(target), std::vector<std::string>{});
  EXPECT_EQ(Services().AttachMapDocument(VelIPLMComponent_var(), Component(target), true), E_FAIL);
  EXPECT_EQ(Services().DetachMapDocument(VelIPLMComponent_var()), E_FAIL);
}

TEST_F(MapDocumentServicesTest, AttachDocumentToProductReportsEachFailingStep) {
  const std::string product = MakeProduct("attach");
  std::string documentId;
  ASSERT_EQ(fixture.CreateDocument("free", "ConceptMap_9.txt", "{}", std::string(), documentId), S_OK);
  const VelIPLMComponent_var document = Component(documentId);

  EXPECT_EQ(VelPDMDHUtils::AttachDocumentToProduct(Component(product), nullptr, true), E_FAIL);
  EXPECT_EQ(VelPDMDHUtils::AttachDocumentToProduct(VelIPLMComponent_var(), document.Get(), true), E_FAIL);
  const struct {
    VelPLMFaultPoint service;
    HRESULT result;
  } faults[] = {{VelPLMFaultPoint::GetSessionHelpers, E_FAIL},
                {VelPLMFaultPoint::GetCurrentEnvironment, E_FAIL},
                {VelPLMFaultPoint::AttachDocument, kArmed},
                {VelPLMFaultPoint::Save, kArmed}};
  for (const auto& f : faults) {
    SCOPED_TRACE(VelPLMFaults::Name(f.service));
    VelPLMFaults::Arm(f.service, f.result);
    EXPECT_EQ(VelPDMDHUtils::AttachDocumentToProduct(Component(product), document.Get(), true), f.result);
    VelPLMFaults::Clear();
    if (f.service != VelPLMFaultPoint::Save) {
      EXPECT_EQ(DocumentsOf(product), std::vector<std::string>{});
    }
    Store().DetachDocument(product, documentId);
  }
  // Without the save the link is made all the same (links are written at
  // once by this host).
  VelPLMFaults::Arm(VelPLMFaultPoint::Save, E_FAIL, -1);
  EXPECT_EQ(VelPDMDHUtils::AttachDocumentToProduct(Component(product), document.Get(), false), S_OK);
  EXPECT_EQ(DocumentsOf(product), std::vector<std::string>{documentId});
}

TEST_F(MapDocumentServicesTest, DetachDocumentFromProductRefusesNullsAndReportsTheSave) {
  const std::string product = MakeProduct("detach");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{}", product);
  EXPECT_EQ(VelPDMDHUtils::DetachDocumentFromProduct(Component(product), VelIPLMDmtDocument_var()), E_FAIL);
  EXPECT_EQ(VelPDMDHUtils::DetachDocumentFromProduct(VelIPLMComponent_var(), Document(map)), E_FAIL);
  VelPLMFaults::Arm(VelPLMFaultPoint::DetachDocument, kArmed);
  EXPECT_EQ(VelPDMDHUtils::DetachDocumentFromProduct(Component(product), Document(map)), kArmed);
  EXPECT_EQ(DocumentsOf(product), std::vector<std::string>{map});
  VelPLMFaults::Clear();
  // Not attached: the host's S_FALSE, then the save.
  const std::string other = MakeProduct("detach-other");
  EXPECT_EQ(VelPDMDHUtils::DetachDocumentFromProduct(Component(other), Document(map)), S_OK);
}

TEST_F(MapDocumentServicesTest, CreateAndSaveDocumentFromFilesSetsTheSixAttributes) {
  TempDir local;
  local.Write("ConceptMap_3.txt", "{\"x\":1}");
  const VelUnicodeString path = U(local.File("ConceptMap_3.txt"));
  VelIPLMDmtDocument* document = nullptr;
  ASSERT_EQ(VelPDMDHUtils::CreateAndSaveDocumentFromFiles(path, "ConceptMap_3", "not read", "txt", "the description",
                                                          &document),
            S_OK);
  ASSERT_NE(document, nullptr);
  const VelIPLMDmtDocument_var made = VelIPLMDmtDocument_var::Adopt(document);
  const std::string id = IdOf(made.Get());
  EXPECT_EQ(StoredName(id), "ConceptMap_3.txt");
  EXPECT_EQ(StoredBytes(id), "{\"x\":1}");
  EXPECT_EQ(Attribute(id, VelCkePLMDefinitions::Attribute_PLM_ExternalID), "ConceptMap_3");
  EXPECT_EQ(Attribute(id, VelCkePLMDefinitions::Attribute_V_Name), "ConceptMap_3");
  EXPECT_EQ(Attribute(id, "V_DocumentName"), "ConceptMap_3");
  EXPECT_EQ(Attribute(id, "V_description"), "the description");
  EXPECT_EQ(U(Attribute(id, "V_PrimaryFileName")), path);
  EXPECT_EQ(Attribute(id, "V_DocType"), "1");
  EXPECT_EQ(Attribute(id, "V_IsCheckedOut"), "FALSE");

  EXPECT_EQ(VelPDMDHUtils::CreateAndSaveDocumentFromFiles(path, "t", "", "txt", "", nullptr), E_FAIL);
  VelPLMFaults::Arm(VelPLMFaultPoint::CreatePLMDmtDocumentFromFile, kArmed);
  document = nullptr;
  EXPECT_EQ(VelPDMDHUtils::CreateAndSaveDocumentFromFiles(path, "t", "", "txt", "", &document), kArmed);
  EXPECT_EQ(document, nullptr);
}

}  // namespace
