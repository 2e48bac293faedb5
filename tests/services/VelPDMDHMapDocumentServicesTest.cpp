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
// empty LocalMapFilePath, the state of a new process (the stamps the
// instance remembers are of documents of earlier tests' databases, which no
// test sees again).
//
// Another user takes turns in one of two ways: as another login of this
// process (the session's current user switched), for what the services do
// for a user; or straight through the database, for what another process
// does, since the services remember what this process read.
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
#include "VelProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The failure armed in host services: one that no step makes itself, so a
// result equal to it was passed through unchanged.
constexpr HRESULT kArmed = E_NOTIMPL;

// A process id that no process can have (above the largest the system
// gives): a process that no longer runs.
constexpr int kGonePid = 99999999;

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

  // <machine>-<pid> of a process of this machine, as local file names carry
  // it (the machine name with anything but letters, digits, ".", "_" and
  // "-" made "_").
  static std::string Tag(int pid = VelGetProcessId()) {
    std::string machine = VelGetMachineName();
    for (char& c : machine) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '_';
    }
    return machine + "-" + std::to_string(pid);
  }
  // The name of the local map file of the document file fileName.
  static std::string LocalName(const std::string& fileName, int pid = VelGetProcessId()) {
    return fileName + "." + Tag(pid) + ".local";
  }

  // Reads the product's map as the caller of a change does first (result
  // read: S_FALSE for a product without a map); its stamp.
  static VelUnicodeString ReadMap(const std::string& product, HRESULT read = S_OK) {
    VelUnicodeString text, stamp;
    EXPECT_EQ(Services().ReadMapDocument(Component(product), text, stamp), read);
    return stamp;
  }

  // A save of another process: its user reserves, puts bytes back and gives
  // the reservation up, straight through the database.
  static void OtherProcessSaves(const std::string& map, const std::string& bytes,
                                const std::string& user = "grace") {
    std::string stamp;
    ASSERT_EQ(Store().Reserve(map, user), S_OK);
    ASSERT_EQ(Store().PutBack(map, user, bytes, true, stamp), S_OK);
  }

  static void SwitchUser(const std::string& login) { ASSERT_EQ(Session().SetCurrentUser(login), S_OK); }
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

TEST_F(MapDocumentServicesTest, FindingFailsForANullProductAFailedListingOrAnUnreadableName) {
  VelIPLMDmtDocument_var document;
  EXPECT_EQ(Services().FindMapDocument(VelIPLMComponent_var(), document), E_FAIL);
  EXPECT_FALSE(Services().HasMapDocument(VelIPLMComponent_var()));

  const std::string product = MakeProduct("listing");
  MakeDocument("notes.txt", "x", product);
  MakeDocument("ConceptMap_1.txt", "{}", product);
  // The name of "notes.txt" cannot be read: it might have been the map.
  for (VelPLMFaultPoint service : {VelPLMFaultPoint::ListDocuments, VelPLMFaultPoint::GetFileName}) {
    SCOPED_TRACE(VelPLMFaults::Name(service));
    VelPLMFaults::Arm(service, kArmed);
    EXPECT_EQ(Services().FindMapDocument(Component(product), document), E_FAIL);
    EXPECT_EQ(document.Get(), nullptr);
    VelPLMFaults::Clear();
  }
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
  EXPECT_EQ(Services().LocalMapFilePath, LocalPathOf(LocalName("ConceptMap_5.txt")));
  EXPECT_EQ(FolderEntries(MapFolder()), std::vector<std::string>{LocalName("ConceptMap_5.txt")});
  EXPECT_EQ(Holder(map), "");
}

TEST_F(MapDocumentServicesTest, ReadingAnEmptyMapGivesTheEmptyText) {
  const std::string product = MakeProduct("empty");
  MakeDocument("ConceptMap_5.txt", "", product);
  VelUnicodeString text("the last product's map"), stamp;
  EXPECT_EQ(Services().ReadMapDocument(Component(product), text, stamp), S_OK);
  EXPECT_EQ(text, VelUnicodeString());
}

TEST_F(MapDocumentServicesTest, TheTextReadIsWhatTheLocalMapFileHolds) {
  // Guards against a text handed out that differs from the copy that
  // LocalMapFilePath names, and against bytes that are not UTF-8 read as a
  // map (and remembered as the state read).
  std::string large;
  while (large.size() < 600 * 1024) large += "{\"\u00e9t\u00e9\":\"\u65e5\u672c\",\"n\":" + std::to_string(large.size()) + "}";
  const struct {
    const char* label;
    const char* fileName;
    std::string bytes;
    HRESULT read;
  } cases[] = {
      {"a map of many pieces and characters", "ConceptMap_21.txt", large, S_OK},
      {"bytes that are not UTF-8", "ConceptMap_22.txt", "{\"a\":\"\xff\"}", E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string product = MakeProduct(c.fileName);
    const std::string map = MakeDocument(c.fileName, c.bytes, product);
    VelUnicodeString text("kept"), stamp("kept");
    EXPECT_EQ(Services().ReadMapDocument(Component(product), text, stamp), c.read);
    EXPECT_EQ(Services().LocalMapFilePath, LocalPathOf(LocalName(c.fileName)));
    std::ifstream in(MapFolder() + "/" + LocalName(c.fileName), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
    if (c.read == S_OK) {
      EXPECT_EQ(text.ToUTF8(), c.bytes);
      EXPECT_EQ(stamp, StampOf(map));
    } else {
      EXPECT_EQ(text, VelUnicodeString("kept"));
      EXPECT_EQ(stamp, VelUnicodeString("kept"));
      // Nothing read is remembered: there is no state to save over.
      EXPECT_EQ(Services().SaveMapDocument(Component(product), "{}", stamp), VEL_E_PDMDH_MAP_CHANGED);
      EXPECT_EQ(StoredBytes(map), c.bytes);
    }
  }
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

TEST_F(MapDocumentServicesTest, AFailedLookUpCopyOrFileNameGivesEFailAndLeavesTheTexts) {
  const std::string product = MakeProduct("copy");
  MakeDocument("ConceptMap_5.txt", "{}", product);
  const struct {
    VelPLMFaultPoint service;
    int skip;           // FindMapDocument asks for file names too
    const char* local;  // LocalMapFilePath afterwards
  } cases[] = {
      {VelPLMFaultPoint::ListDocuments, 0, "stale"},  // a failed look-up is no "no map"
      {VelPLMFaultPoint::CopyFileTo, 0, ""},
      {VelPLMFaultPoint::GetFileName, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(VelPLMFaults::Name(c.service));
    Services().LocalMapFilePath = "stale";
    VelPLMFaults::Arm(c.service, kArmed, 1, c.skip);
    VelUnicodeString text("kept"), stamp("kept");
    EXPECT_EQ(Services().ReadMapDocument(Component(product), text, stamp), E_FAIL);
    EXPECT_EQ(text, VelUnicodeString("kept"));
    EXPECT_EQ(stamp, VelUnicodeString("kept"));
    EXPECT_EQ(Services().LocalMapFilePath, U(c.local));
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
    // Made from the copy in the process's own folder, which keeps the name.
    EXPECT_EQ(U(Attribute(map, "V_PrimaryFileName")), LocalPathOf(Tag()) + "\\" + U(unique + ".txt"));
    EXPECT_EQ(U(Attribute(map, "V_description")),
              VelMsgCatalog::BuildMessage("VelPLMNexavo", "ConceptMapFileDescription"));
    EXPECT_FALSE(Attribute(map, "V_description").empty());
    // Both local files are gone; LocalMapFilePath still names the local map
    // file.
    EXPECT_FALSE(fs::exists(MapFolder() + "/" + LocalName(unique + ".txt")));
    EXPECT_FALSE(fs::exists(MapFolder() + "/" + Tag()));  // the own folder goes with its copy
    EXPECT_EQ(Services().LocalMapFilePath, LocalPathOf(LocalName(unique + ".txt")));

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
  const VelUnicodeString before = ReadMap(product);

  VelUnicodeString stamp;
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"new\":2}", stamp), S_OK);
  EXPECT_EQ(StoredBytes(map), "{\"new\":2}");
  EXPECT_EQ(Holder(map), "");
  EXPECT_EQ(Attribute(map, "V_CheckedOutUser"), "");
  EXPECT_EQ(stamp, StampOf(map));
  EXPECT_NE(stamp, before);
  EXPECT_EQ(Services().LocalMapFilePath, LocalPathOf(LocalName("ConceptMap_5.txt")));
  EXPECT_EQ(DocumentsOf(product), std::vector<std::string>{map});

  // An empty map is stored too.
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "", stamp), S_OK);
  EXPECT_EQ(StoredBytes(map), "");
}

TEST_F(MapDocumentServicesTest, ASaveFetchesAndReadsBackNothingAndLeavesItsTextInTheLocalMapFile) {
  // Guards against a save that copies the stored file out only to write
  // over it or reads back what it wrote, and against a local map file that
  // holds anything but the text stored.
  const std::string product = MakeProduct("no-fetch");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"old\":1,\"longer than the new map\":1}", product);
  ReadMap(product);
  const std::string local = MapFolder() + "/" + LocalName("ConceptMap_5.txt");
  std::ofstream(local) << "something else, and longer than the map";

  // Any copy of the stored file, or put-back read from the local one, would
  // fail; the calls are counted from here.
  VelPLMFaults::Clear();
  for (VelPLMFaultPoint point : {VelPLMFaultPoint::CopyFileTo, VelPLMFaultPoint::ReserveAndCopyFileTo,
                                 VelPLMFaultPoint::PutBackFileFrom}) {
    VelPLMFaults::Arm(point, kArmed, -1);
  }
  VelUnicodeString stamp;
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"new\":2}", stamp), S_OK);
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::CopyFileTo), 0);
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::ReserveAndCopyFileTo), 0);
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::PutBackFileFrom), 0);
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::Reserve), 1);
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::PutBackFileBytes), 1);
  VelPLMFaults::Clear();
  EXPECT_EQ(StoredBytes(map), "{\"new\":2}");
  EXPECT_EQ(stamp, StampOf(map));
  EXPECT_EQ(Holder(map), "");
  EXPECT_EQ(Services().LocalMapFilePath, LocalPathOf(LocalName("ConceptMap_5.txt")));
  std::ifstream in(local, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"new\":2}");
  EXPECT_EQ(FolderEntries(MapFolder()), std::vector<std::string>{LocalName("ConceptMap_5.txt")});
}

TEST_F(MapDocumentServicesTest, ARefusedSaveNamesNoLocalMapFileToCheckIn) {
  // Guards against a check-in after a refused save that stores a file the
  // save never wrote for the document.
  const std::string product = MakeProduct("refused");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"v\":1}", product);
  ReadMap(product);
  OtherProcessSaves(map, "{\"grace\":2}");
  ASSERT_EQ(Services().CheckOutMapDocument(Component(product)), S_OK);  // fetches grace's map
  const VelUnicodeString graces = StampOf(map);

  VelUnicodeString stamp("kept");
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"ada\":3}", stamp), VEL_E_PDMDH_MAP_CHANGED);
  EXPECT_EQ(Services().LocalMapFilePath, VelUnicodeString());
  EXPECT_EQ(Holder(map), "ada");  // the check-out's reservation stays
  EXPECT_EQ(Services().CheckInMapDocument(Document(map)), E_FAIL);
  EXPECT_EQ(StoredBytes(map), "{\"grace\":2}");
  EXPECT_EQ(StampOf(map), graces);
  EXPECT_EQ(stamp, VelUnicodeString("kept"));

  // A check-out fetches the map again, and its check-in stores it.
  ASSERT_EQ(Services().CheckOutMapDocument(Component(product)), S_OK);
  EXPECT_EQ(Services().LocalMapFilePath, LocalPathOf(LocalName("ConceptMap_5.txt")));
  EXPECT_EQ(Services().CheckInMapDocument(Document(map)), S_OK);
  EXPECT_EQ(StoredBytes(map), "{\"grace\":2}");
  EXPECT_EQ(Holder(map), "");
}

TEST_F(MapDocumentServicesTest, WhatThisProcessReadOrStoredIsWhatItMaySaveOver) {
  const std::string product = MakeProduct("remembered");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"v\":0}", product);
  VelUnicodeString stamp;
  ReadMap(product);
  // Its own saves: each stored state is the next one to save over.
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"v\":1}", stamp), S_OK);
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"v\":2}", stamp), S_OK);
  EXPECT_EQ(StoredBytes(map), "{\"v\":2}");

  // A map it made.
  const std::string made = MakeProduct("remembered-made");
  ASSERT_EQ(Services().SaveMapDocument(Component(made), "{\"m\":1}", stamp), S_OK);
  EXPECT_EQ(Services().SaveMapDocument(Component(made), "{\"m\":2}", stamp), S_OK);
  EXPECT_EQ(StoredBytes(DocumentsOf(made).front()), "{\"m\":2}");

  // A map it took off the product itself: the next save makes a new one.
  ASSERT_EQ(Services().DetachMapDocument(Component(product)), S_OK);
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"v\":3}", stamp), S_OK);
  const std::vector<std::string> documents = DocumentsOf(product);
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_NE(documents.front(), map);
  EXPECT_EQ(StoredBytes(documents.front()), "{\"v\":3}");
}

TEST_F(MapDocumentServicesTest, ACheckOutThenASaveInOneCommandUseTheFetchedFile) {
  const std::string product = MakeProduct("checkout");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"old\":1}", product);
  ReadMap(product);

  EXPECT_EQ(Services().CheckOutMapDocument(Component(product)), S_OK);
  EXPECT_EQ(Holder(map), "ada");
  EXPECT_EQ(Attribute(map, "V_IsCheckedOut"), "TRUE");
  EXPECT_EQ(Services().LocalMapFilePath, LocalPathOf(LocalName("ConceptMap_5.txt")));
  EXPECT_EQ(FolderEntries(MapFolder()), std::vector<std::string>{LocalName("ConceptMap_5.txt")});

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
  ReadMap(product);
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
  EXPECT_EQ(Holder(map), "ada");  // the check-out's reservation stays: the save can be tried again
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

TEST_F(MapDocumentServicesTest, AFailingStepOfASaveLeavesTheStoredMapAndNoReservation) {
  const std::string product = MakeProduct("faults");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"old\":1}", product);
  ReadMap(product);
  const VelUnicodeString before = StampOf(map);
  // The check-out fetches with its reservation; the save reserves without
  // fetching, since it writes the whole file. A step that an operation does
  // not take leaves it a success.
  const struct {
    VelPLMFaultPoint service;
    HRESULT checkOut;  // CheckOutMapDocument's result
  } checkOuts[] = {
      {VelPLMFaultPoint::ReserveAndCopyFileTo, E_FAIL},
      {VelPLMFaultPoint::GetAttributeValues, E_FAIL},
      {VelPLMFaultPoint::PutBackFileFrom, S_OK},
      {VelPLMFaultPoint::PutBackFileBytes, S_OK},
      {VelPLMFaultPoint::Reserve, S_OK},
  };
  for (const auto& c : checkOuts) {
    SCOPED_TRACE(VelPLMFaults::Name(c.service));
    VelPLMFaults::Arm(c.service, kArmed);
    EXPECT_EQ(Services().CheckOutMapDocument(Component(product)), c.checkOut);
    VelPLMFaults::Clear();
    EXPECT_EQ(Holder(map), c.checkOut == S_OK ? "ada" : "");
    Store().Release(map, "ada");
  }
  const struct {
    VelPLMFaultPoint service;
    HRESULT save;  // SaveMapDocument's result
  } saves[] = {
      {VelPLMFaultPoint::Reserve, E_FAIL},
      {VelPLMFaultPoint::GetAttributeValues, kArmed},  // the reserved-by read: returned as is by the save
      {VelPLMFaultPoint::PutBackFileBytes, kArmed},    // after the reservation: given back
  };
  for (const auto& c : saves) {
    SCOPED_TRACE(VelPLMFaults::Name(c.service));
    VelPLMFaults::Arm(c.service, kArmed);
    VelUnicodeString stamp("kept");
    EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"new\":2}", stamp), c.save);
    VelPLMFaults::Clear();
    EXPECT_EQ(stamp, VelUnicodeString("kept"));
    EXPECT_EQ(StoredBytes(map), "{\"old\":1}");
    EXPECT_EQ(StampOf(map), before);
    EXPECT_EQ(Holder(map), "");
  }
  // Nothing was stored, so the state read is still the one to save over.
  VelUnicodeString stamp;
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"new\":2}", stamp), S_OK);
}

TEST_F(MapDocumentServicesTest, ACheckInPutsBackOnlyThisObjectsCopyOfThatDocument) {
  // Two products whose maps have one file name share one local map file.
  const std::string first = MakeProduct("check-in-1");
  const std::string second = MakeProduct("check-in-2");
  const std::string firstMap = MakeDocument("ConceptMap_5.txt", "{\"first\":1}", first);
  MakeDocument("ConceptMap_5.txt", "{\"second\":1}", second);
  ReadMap(first);
  ASSERT_EQ(Services().CheckOutMapDocument(Component(first)), S_OK);
  ReadMap(second);  // the local file now holds the second map

  EXPECT_EQ(Services().CheckInMapDocument(Document(firstMap)), E_FAIL);
  EXPECT_EQ(StoredBytes(firstMap), "{\"first\":1}");
  EXPECT_EQ(Holder(firstMap), "ada");

  // A check-out of a map held already fetches it again when the local file
  // is not its own.
  ASSERT_EQ(Services().CheckOutMapDocument(Component(first)), S_OK);
  const VelUnicodeString path = Services().LocalMapFilePath;
  Services().LocalMapFilePath = LocalPathOf("elsewhere.txt");
  EXPECT_EQ(Services().CheckInMapDocument(Document(firstMap)), E_FAIL);  // a path set from outside
  Services().LocalMapFilePath = path;
  EXPECT_EQ(Services().CheckInMapDocument(Document(firstMap)), S_OK);
  EXPECT_EQ(StoredBytes(firstMap), "{\"first\":1}");
  EXPECT_EQ(Holder(firstMap), "");

  EXPECT_EQ(Services().CheckInMapDocument(VelIPLMDmtDocument_var()), E_FAIL);
}

TEST_F(MapDocumentServicesTest, AFailedCreationLeavesNoFileAndNoDocument) {
  const std::string product = MakeProduct("creation");
  VelPLMFaults::Arm(VelPLMFaultPoint::CreatePLMDmtDocumentFromFile, E_FAIL);
  VelIPLMDmtDocument_var document;
  VelUnicodeString stamp("kept");
  EXPECT_EQ(Services().CreateMapDocument(Component(product), "{\"a\":1}", document, stamp), E_FAIL);
  EXPECT_EQ(document.Get(), nullptr);
  EXPECT_EQ(stamp, VelUnicodeString("kept"));
  EXPECT_EQ(DocumentsOf(product), std::vector<std::string>{});
  EXPECT_EQ(FolderEntries(MapFolder()), std::vector<std::string>{});
  EXPECT_EQ(Services().LocalMapFilePath, VelUnicodeString());
}

TEST_F(MapDocumentServicesTest, AFailureAfterTheCreationTakesTheNewDocumentOffTheProduct) {
  const struct {
    VelPLMFaultPoint service;
    HRESULT result;
  } cases[] = {
      {VelPLMFaultPoint::AttachDocument, kArmed},
      {VelPLMFaultPoint::Save, kArmed},           // the attach's save: the link was made
      {VelPLMFaultPoint::ListDocuments, E_FAIL},  // the look-up after the attach
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(VelPLMFaults::Name(c.service));
    const std::string product = MakeProduct("after-creation-" + std::to_string(n++));
    VelPLMFaults::Arm(c.service, kArmed);
    VelIPLMDmtDocument_var document;
    VelUnicodeString stamp("kept");
    EXPECT_EQ(Services().CreateMapDocument(Component(product), "{\"a\":1}", document, stamp), c.result);
    VelPLMFaults::Clear();
    ASSERT_NE(document.Get(), nullptr);
    EXPECT_EQ(StoredBytes(IdOf(document.Get())), "{\"a\":1}");
    EXPECT_EQ(Holder(IdOf(document.Get())), "");
    EXPECT_EQ(stamp, VelUnicodeString("kept"));
    EXPECT_EQ(DocumentsOf(product), std::vector<std::string>{});
    EXPECT_EQ(FolderEntries(MapFolder()), std::vector<std::string>{});
    EXPECT_EQ(Services().LocalMapFilePath, LocalPathOf(LocalName("ConceptMap_992800.txt")));
  }
}

// ---- A map held by another user ---------------------------------------------

TEST_F(MapDocumentServicesTest, AMapHeldByAnotherUserIsReportedAndNotChangedBySaving) {
  const std::string product = MakeProduct("held");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"bob's\":1}", product);
  ReadMap(product);
  ASSERT_EQ(Store().Reserve(map, "bob"), S_OK);
  const VelUnicodeString before = StampOf(map);

  bool locked = false;
  EXPECT_EQ(Services().IsMapDocumentLockedByOther(Component(product), locked), S_OK);
  EXPECT_TRUE(locked);
  locked = false;
  EXPECT_EQ(VelPDMDHUtils::IsDesignedMapLockedByOther(Component(product), locked), S_OK);
  EXPECT_TRUE(locked);

  EXPECT_EQ(Services().CheckOutMapDocument(Component(product)), VEL_E_PLM_RESERVED_BY_OTHER);

  VelUnicodeString stamp("kept");
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"ada's\":1}", stamp), VEL_E_PLM_RESERVED_BY_OTHER);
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

// ---- Several users on one map -----------------------------------------------

TEST_F(MapDocumentServicesTest, AStaleSaveStoresNothingAndSaysTheMapChanged) {
  // Fault guarded against: a second user's check-out answered S_OK without a
  // reservation, and its save of the text it had read stored over the first
  // user's newer map with S_OK.
  const std::string product = MakeProduct("stale");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"v\":1}", product);
  ReadMap(product);
  ASSERT_EQ(Services().CheckOutMapDocument(Component(product)), S_OK);

  // grace's turn while ada holds the map.
  SwitchUser("grace");
  EXPECT_EQ(Services().CheckOutMapDocument(Component(product)), VEL_E_PLM_RESERVED_BY_OTHER);
  VelUnicodeString stamp("kept");
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"grace\":1}", stamp), VEL_E_PLM_RESERVED_BY_OTHER);
  EXPECT_EQ(stamp, VelUnicodeString("kept"));
  EXPECT_EQ(Holder(map), "ada");
  SwitchUser("ada");
  ASSERT_EQ(Services().SaveMapDocument(Component(product), "{\"ada\":2}", stamp), S_OK);

  // grace's process, which read the map before, saves; ada's text is now
  // stale.
  OtherProcessSaves(map, "{\"grace\":3}");
  const VelUnicodeString graces = StampOf(map);
  stamp = "kept";
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"ada\":4}", stamp), VEL_E_PDMDH_MAP_CHANGED);
  EXPECT_EQ(stamp, VelUnicodeString("kept"));
  EXPECT_EQ(StoredBytes(map), "{\"grace\":3}");
  EXPECT_EQ(StampOf(map), graces);
  EXPECT_EQ(Holder(map), "");

  // Brought up to date, ada's save goes through.
  VelUnicodeString text;
  ASSERT_EQ(Services().ReadMapDocument(Component(product), text, stamp), S_OK);
  EXPECT_EQ(text, VelUnicodeString("{\"grace\":3}"));
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"ada\":5}", stamp), S_OK);
  EXPECT_EQ(StoredBytes(map), "{\"ada\":5}");
}

TEST_F(MapDocumentServicesTest, ASaveNeverReplacesAStateThisProcessDidNotStartFrom) {
  // Fault guarded against: a save stored over whatever the map was, read or
  // not, and reported S_OK.
  enum class Before { Nothing, ReadThenOtherSaves, ReadThenOtherCheckOutSave, ReadNoMapThenOtherMakesIt,
                      ReadThenOtherRemovesIt };
  const struct {
    const char* label;
    Before before;
    const char* holder;  // the reservation afterwards
  } cases[] = {
      {"never read", Before::Nothing, ""},
      {"another process saved since the read", Before::ReadThenOtherSaves, ""},
      {"checked out after another process saved", Before::ReadThenOtherCheckOutSave, "ada"},
      {"read with no map, another process made it", Before::ReadNoMapThenOtherMakesIt, ""},
      {"another user took the map off the product", Before::ReadThenOtherRemovesIt, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string product = MakeProduct("not-read-" + std::to_string(n++));
    std::string map;
    if (c.before == Before::ReadNoMapThenOtherMakesIt) {
      EXPECT_EQ(ReadMap(product, S_FALSE), VelUnicodeString());
      map = MakeDocument("ConceptMap_7.txt", "{\"other\":1}", product);
    } else {
      map = MakeDocument("ConceptMap_7.txt", "{\"other\":1}", product);
      if (c.before != Before::Nothing) ReadMap(product);
      if (c.before == Before::ReadThenOtherSaves || c.before == Before::ReadThenOtherCheckOutSave) {
        OtherProcessSaves(map, "{\"other\":1}");
      }
      if (c.before == Before::ReadThenOtherCheckOutSave) {
        ASSERT_EQ(Services().CheckOutMapDocument(Component(product)), S_OK);
      }
      if (c.before == Before::ReadThenOtherRemovesIt) {
        ASSERT_EQ(Store().DetachDocument(product, map), S_OK);
      }
    }
    const std::vector<std::string> documents = DocumentsOf(product);
    const VelUnicodeString before = StampOf(map);

    VelUnicodeString stamp("kept");
    EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"ada\":1}", stamp), VEL_E_PDMDH_MAP_CHANGED);
    EXPECT_EQ(stamp, VelUnicodeString("kept"));
    EXPECT_EQ(StoredBytes(map), "{\"other\":1}");
    EXPECT_EQ(StampOf(map), before);
    EXPECT_EQ(Holder(map), c.holder);
    EXPECT_EQ(DocumentsOf(product), documents);  // nothing made
    Store().Release(map, "ada");
  }
}

TEST_F(MapDocumentServicesTest, ProcessesSharingAScratchFolderNeverUseEachOthersLocalFiles) {
  // Fault guarded against: two processes on one scratch folder used one
  // local map file, so a refused save left its text there and the other
  // process's check-in stored it with S_OK.
  const std::string product = MakeProduct("shared");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"stored\":1}", product);
  ReadMap(product);
  ASSERT_EQ(Services().CheckOutMapDocument(Component(product)), S_OK);

  // grace's process writes its text where its refused save leaves it: its
  // own local map file (and, for the old shared name, the plain one).
  const int grace = VelGetProcessId() + 1;
  const std::string graces = "{\"grace\":1}";
  for (const std::string& name : {LocalName("ConceptMap_5.txt", grace), std::string("ConceptMap_5.txt")}) {
    std::ofstream(MapFolder() + "/" + name) << graces;
  }

  EXPECT_EQ(Services().CheckInMapDocument(Document(map)), S_OK);
  EXPECT_EQ(StoredBytes(map), "{\"stored\":1}");
  VelUnicodeString text, stamp;
  ASSERT_EQ(Services().ReadMapDocument(Component(product), text, stamp), S_OK);
  EXPECT_EQ(text, VelUnicodeString("{\"stored\":1}"));
  ASSERT_EQ(Services().SaveMapDocument(Component(product), "{\"ada\":2}", stamp), S_OK);
  EXPECT_EQ(StoredBytes(map), "{\"ada\":2}");

  // Two processes making maps in the same second: grace's copies have the
  // same document file name and stay hers.
  const std::string unique = "ConceptMap_992800.txt";
  fs::create_directories(MapFolder() + "/" + Tag(grace));
  std::ofstream(MapFolder() + "/" + Tag(grace) + "/" + unique) << graces;
  std::ofstream(MapFolder() + "/" + LocalName(unique, grace)) << graces;
  const std::string fresh = MakeProduct("shared-new");
  ASSERT_EQ(Services().SaveMapDocument(Component(fresh), "{\"ada\":1}", stamp), S_OK);
  EXPECT_EQ(StoredName(DocumentsOf(fresh).front()), unique);
  EXPECT_EQ(StoredBytes(DocumentsOf(fresh).front()), "{\"ada\":1}");

  // Nothing of grace's was read, written or removed.
  std::vector<std::string> entries{"ConceptMap_5.txt", LocalName("ConceptMap_5.txt", grace),
                                   LocalName("ConceptMap_5.txt"), LocalName(unique, grace), Tag(grace)};
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(FolderEntries(MapFolder()), entries);
  for (const std::string& name : {LocalName("ConceptMap_5.txt", grace), std::string("ConceptMap_5.txt"),
                                  Tag(grace) + "/" + unique, LocalName(unique, grace)}) {
    SCOPED_TRACE(name);
    std::ifstream in(MapFolder() + "/" + name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), graces);
  }
}

TEST_F(MapDocumentServicesTest, AStoredMapIsReportedStoredWithThePutBacksStamp) {
  // Fault guarded against: the put-back stored the map, then the separate
  // release or document save failed and the caller was told E_FAIL.
  const std::string product = MakeProduct("stored");
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"old\":1}", product);
  const VelPLMFaultPoint after[] = {VelPLMFaultPoint::ModifyAttributes, VelPLMFaultPoint::SaveDocument,
                                    VelPLMFaultPoint::GetValueAsString};  // no stamp read after it either
  ReadMap(product);
  for (VelPLMFaultPoint point : after) VelPLMFaults::Arm(point, E_FAIL, -1);
  VelUnicodeString stamp;
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"saved\":1}", stamp), S_OK);
  VelPLMFaults::Clear();
  EXPECT_EQ(StoredBytes(map), "{\"saved\":1}");
  EXPECT_EQ(stamp, StampOf(map));
  // Free for grace's turn.
  EXPECT_EQ(Holder(map), "");
  ASSERT_EQ(Store().Reserve(map, "grace"), S_OK);
  ASSERT_EQ(Store().Release(map, "grace"), S_OK);

  // The check-in is the same one step.
  ASSERT_EQ(Services().CheckOutMapDocument(Component(product)), S_OK);
  std::ofstream(VelFilePath(Services().LocalMapFilePath).NativePath()) << "{\"checked in\":1}";
  for (VelPLMFaultPoint point : after) VelPLMFaults::Arm(point, E_FAIL, -1);
  EXPECT_EQ(Services().CheckInMapDocument(Document(map)), S_OK);
  VelPLMFaults::Clear();
  EXPECT_EQ(StoredBytes(map), "{\"checked in\":1}");
  EXPECT_EQ(Holder(map), "");
}

TEST_F(MapDocumentServicesTest, AFailedLookUpNeverMakesASecondMapDocument) {
  // Fault guarded against: a failed listing read as "no map", so the save
  // made and attached a second map document and said S_OK.
  const std::string product = MakeProduct("look-up");
  MakeDocument("notes.txt", "x", product);
  const std::string map = MakeDocument("ConceptMap_5.txt", "{\"old\":1}", product);
  ReadMap(product);
  const std::vector<std::string> documents = DocumentsOf(product);
  for (VelPLMFaultPoint service : {VelPLMFaultPoint::ListDocuments, VelPLMFaultPoint::GetFileName}) {
    SCOPED_TRACE(VelPLMFaults::Name(service));
    VelPLMFaults::Arm(service, kArmed);
    VelUnicodeString stamp("kept");
    EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"new\":1}", stamp), E_FAIL);
    VelPLMFaults::Clear();
    EXPECT_EQ(stamp, VelUnicodeString("kept"));
    EXPECT_EQ(DocumentsOf(product), documents);
    EXPECT_EQ(StoredBytes(map), "{\"old\":1}");
  }
}

TEST_F(MapDocumentServicesTest, AMapMadeWhileAnotherProcessMadeTheFirstIsTakenOffAgain) {
  // Fault guarded against: two processes made the first map of one product
  // at once and the product kept two map documents, the second never read.
  // A creation over a product that has a map is where the later of the two
  // stands after its attach.
  const std::string product = MakeProduct("race");
  ReadMap(product, S_FALSE);  // no map yet
  const std::string graces = CreateDocument("grace's map", "ConceptMap_4.txt", "{\"grace\":1}", product);

  VelIPLMDmtDocument_var made;
  VelUnicodeString stamp("kept");
  EXPECT_EQ(Services().CreateMapDocument(Component(product), "{\"ada\":1}", made, stamp), VEL_E_PDMDH_MAP_CHANGED);
  ASSERT_NE(made.Get(), nullptr);
  EXPECT_EQ(stamp, VelUnicodeString("kept"));
  EXPECT_EQ(DocumentsOf(product), std::vector<std::string>{graces});
  EXPECT_EQ(StoredBytes(graces), "{\"grace\":1}");

  // The save that follows reads grace's map first.
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"ada\":1}", stamp), VEL_E_PDMDH_MAP_CHANGED);
  ReadMap(product);
  EXPECT_EQ(Services().SaveMapDocument(Component(product), "{\"ada\":2}", stamp), S_OK);
  EXPECT_EQ(DocumentsOf(product), std::vector<std::string>{graces});
  EXPECT_EQ(StoredBytes(graces), "{\"ada\":2}");
}

// ---- Files left by processes that no longer run -------------------------------

TEST_F(MapDocumentServicesTest, LeftoversOfProcessesOfThisMachineThatNoLongerRunAreRemoved) {
  // Fault guarded against: saves killed on the way left their files in the
  // scratch folder for good.
  const std::string gone = Tag(kGonePid);
  const std::string me = Tag();
  const struct {
    std::string name;  // below the map folder
    bool removed;
  } cases[] = {
      {LocalName("ConceptMap_5.txt", kGonePid), true},
      {LocalName("ConceptMap_5.txt", kGonePid) + ".~" + std::to_string(kGonePid) + "-0.tmp", true},
      {LocalName("ConceptMap_6.txt", kGonePid) + ".~" + std::to_string(kGonePid) + "-12.tmp", true},
      {gone + "/ConceptMap_5.txt", true},  // a creation's copy, found through its local map file
      {gone + "/ConceptMap_5.txt.~" + std::to_string(kGonePid) + "-1.tmp", true},
      {LocalName("ConceptMap_5.txt"), false},  // this process runs
      {LocalName("ConceptMap_5.txt") + ".~" + std::to_string(VelGetProcessId()) + "-0.tmp", false},
      {me + "/ConceptMap_5.txt", false},
      {"ConceptMap_5.txt.elsewhere-" + std::to_string(kGonePid) + ".local", false},  // another machine
      {"node.png.~" + std::to_string(kGonePid) + "-0.tmp", false},  // no machine known
      {"ConceptMap_5.txt", false},
      {"notes.local", false},
      {"ConceptMap_5.txt." + me + "x.local", false},
      {"." + gone + ".local", false},
      {LocalName("ConceptMap_5.txt", kGonePid) + ".~x-0.tmp", false},
  };
  fs::create_directories(MapFolder() + "/" + gone);
  fs::create_directories(MapFolder() + "/" + me);
  for (const auto& c : cases) std::ofstream(MapFolder() + "/" + c.name) << "x";

  EXPECT_EQ(Services().RemoveLeftoverFiles(), S_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(MapFolder() + "/" + c.name), !c.removed);
  }
  // The gone process's own folder goes with its files; a running one's stays.
  EXPECT_FALSE(fs::exists(MapFolder() + "/" + gone));
  EXPECT_TRUE(fs::exists(MapFolder() + "/" + me));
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
