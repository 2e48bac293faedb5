/*
 * Exercises the manager's calls for creating a document from a local file, changing its attributes
 * and saving it. The tests call the manager and then read the result back through the document,
 * the session or a search in the store, so a wrong return code and a wrong database state both
 * show. A refused or failed call has to leave the database and the caller's output as they were.
 * Attribute names and values pair by position, and a save or a stored attribute change gives the
 * document a new stamp.
 */
#include "PLMDocumentFixture.h"

#include "VelFile.h"
#include "VelFilePath.h"
#include "VelPLMFaults.h"
#include "VelPLMStoreTypes.h"

#include <string>
#include <vector>

namespace {

class VelPLMDocManagerTest : public PLMDocumentFixture {
 protected:
  // Ids of the documents in the database (every test document has an
  // external id).
  static std::vector<std::string> DocumentIds() {
    VelPLMSearch query;
    query.type = "PLMDmtDocument";
    query.attribute = VelCkePLMDefinitions::Attribute_PLM_ExternalID;
    query.pattern = "%";
    std::vector<std::string> ids;
    // EXPECT, because ASSERT cannot be used in a function that returns a value. An empty database
    // has to answer S_OK with no ids, which the test of refused creations relies on.
    EXPECT_EQ(Store().Search(query, ids), S_OK);
    return ids;
  }
};

TEST_F(VelPLMDocManagerTest, CreateCopiesTheLocalFileWithTheAttributes) {
  // The length is given because a plain C string would end at the zero byte: 9 characters of JSON,
  // the line feed, the zero byte and 0x80 make 12.
  const std::string bytes("{\"map\":1}\n\0\x80", 12);
  dir.Write("ConceptMap_42.txt", bytes);
  const VelUnicodeString path = Local("ConceptMap_42.txt");
  VelIPLMDmtDocument* created = nullptr;
  ASSERT_EQ(VelPLMDocManager::CreatePLMDmtDocumentFromFile(
                MapNames(), {"ConceptMap_42", "A design map", "ConceptMap_42", "ConceptMap_42", path, "1"}, created,
                "PLMDmtDocument", path, "txt", nullptr, 0, nullptr),
            S_OK);
  ASSERT_NE(created, nullptr);
  // Adopt takes over the reference that the creation handed out without adding one; the count of 3
  // at the end depends on it.
  VelIPLMDmtDocument_var document = VelIPLMDmtDocument_var::Adopt(created);

  // The local file may go at once: the database holds the bytes.
  ASSERT_EQ(_VelDeleteFile(path), S_OK);
  EXPECT_EQ(StoredBytes(document), bytes);
  VelUnicodeString name;
  ASSERT_EQ(document->GetFileName(name), S_OK);
  EXPECT_EQ(name, VelUnicodeString("ConceptMap_42.txt"));

  VelListValVelUnicodeString values;
  ASSERT_EQ(document->GetAttributeValues(
                {VelCkePLMDefinitions::Attribute_PLM_ExternalID, "V_description", VelCkePLMDefinitions::Attribute_V_Name,
                 "V_DocumentName", "V_PrimaryFileName", "V_DocType", "V_IsCheckedOut", "V_CheckedOutUser"},
                values),
            S_OK);
  ASSERT_EQ(values.Size(), 8);
  // The last two values were not passed in: a new document is free, so it reads FALSE and has no
  // holder. V_PrimaryFileName keeps the whole local path, while GetFileName gives only its last
  // element.
  const std::vector<std::string> expected = {"ConceptMap_42", "A design map", "ConceptMap_42", "ConceptMap_42",
                                             path.ToUTF8(),   "1",            "FALSE",         ""};
  // The value list counts from 1 and the vector from 0, so values[1] is compared with expected[0].
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(values[i].ToUTF8(), expected[static_cast<std::size_t>(i - 1)]) << i;
  EXPECT_FALSE(ObjectStamp(document).empty());

  // The document handed out is the session's live object, with one
  // reference for the caller.
  VelIPLMComponent_var bound;
  ASSERT_EQ(Session().Bind(IdOf(document.Get()), bound), S_OK);
  EXPECT_EQ(IdOf(bound.Get()), IdOf(document.Get()));
  EXPECT_EQ(VelIPLMDmtDocument_var(bound).Get(), document.Get());
  // One reference belongs to document and one to bound, the temporary of the line before is gone,
  // and this AddRef makes 3. The Release below restores the balance.
  EXPECT_EQ(document->AddRef(), 3u);
  document->Release();
}

TEST_F(VelPLMDocManagerTest, TheFileNameIsTheLastElementOfThePath) {
  ASSERT_EQ(VelFilePath(VelUnicodeString((dir.Path() + "/sub").c_str())).CreateRecursiveDirectory(), S_OK);
  dir.Write("sub/f.txt", "x");
  // One file, spelled with the four mixes of the two separators. Slash and backslash both have to
  // end a path element, whichever comes last.
  const std::vector<std::string> paths = {dir.Path() + "/sub/f.txt", dir.Path() + "\\sub\\f.txt",
                                          dir.Path() + "\\sub/f.txt", dir.Path() + "/sub\\f.txt"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    VelIPLMDmtDocument* created = nullptr;
    ASSERT_EQ(VelPLMDocManager::CreatePLMDmtDocumentFromFile({}, {}, created, "PLMDmtDocument", path.c_str(), "txt",
                                                             nullptr, 0, nullptr),
              S_OK);
    VelIPLMDmtDocument_var document = VelIPLMDmtDocument_var::Adopt(created);
    VelUnicodeString name;
    ASSERT_EQ(document->GetFileName(name), S_OK);
    EXPECT_EQ(name, VelUnicodeString("f.txt"));
  }
}

TEST_F(VelPLMDocManagerTest, CreateRefusesBadRequestsAndMakesNothing) {
  dir.Write("m.txt", "x");
  const VelUnicodeString path = Local("m.txt");
  // The environment case needs a non-null pointer to a live object. The case holds it raw, so this
  // handle has to outlive the loop.
  VelBaseUnknown_var environment = VelNewCounted<VelBaseUnknown>();
  struct Case {
    const char* what;
    VelListValVelUnicodeString names, values;
    const char* type;
    VelUnicodeString path;
    VelBaseUnknown* environment;
    int flag;
    HRESULT expected;
  };
  // Each row spoils one argument and leaves the rest valid, so the result can only come from that
  // one. Bad arguments give E_INVALIDARG; a well-formed request whose file cannot be read gives
  // E_FAIL.
  const std::vector<Case> cases = {
      {"another type", {"external_id"}, {"a"}, "DmProduct", path, nullptr, 0, E_INVALIDARG},
      {"lists of different sizes", {"external_id", "V_Name"}, {"a"}, "PLMDmtDocument", path, nullptr, 0,
       E_INVALIDARG},
      {"empty name", {"external_id", ""}, {"a", "b"}, "PLMDmtDocument", path, nullptr, 0, E_INVALIDARG},
      {"repeated name", {"external_id", "external_id"}, {"a", "b"}, "PLMDmtDocument", path, nullptr, 0,
       E_INVALIDARG},
      {"computed reservation", {"external_id", "V_IsCheckedOut"}, {"a", "TRUE"}, "PLMDmtDocument", path, nullptr,
       0, E_INVALIDARG},
      {"computed holder", {"external_id", "V_CheckedOutUser"}, {"a", "eve"}, "PLMDmtDocument", path, nullptr, 0,
       E_INVALIDARG},
      {"computed stamp", {"external_id", "modification_stamp"}, {"a", "s"}, "PLMDmtDocument", path, nullptr, 0,
       E_INVALIDARG},
      {"no file name", {"external_id"}, {"a"}, "PLMDmtDocument", Local(""), nullptr, 0, E_INVALIDARG},
      {"an environment", {"external_id"}, {"a"}, "PLMDmtDocument", path, environment.Get(), 0, E_INVALIDARG},
      {"a flag", {"external_id"}, {"a"}, "PLMDmtDocument", path, nullptr, 1, E_INVALIDARG},
      {"missing file", {"external_id"}, {"a"}, "PLMDmtDocument", Local("missing.txt"), nullptr, 0, E_FAIL},
      {"a folder", {"external_id"}, {"a"}, "PLMDmtDocument", VelUnicodeString(dir.Path().c_str()), nullptr, 0,
       E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A marker that is never dereferenced. Starting from null would hide a call that resets the
    // output on failure; a refusal has to leave the pointer alone.
    VelIPLMDmtDocument* created = reinterpret_cast<VelIPLMDmtDocument*>(0x1);
    EXPECT_EQ(VelPLMDocManager::CreatePLMDmtDocumentFromFile(c.names, c.values, created, c.type, c.path, "txt",
                                                             c.environment, c.flag, nullptr),
              c.expected);
    EXPECT_EQ(created, reinterpret_cast<VelIPLMDmtDocument*>(0x1));
  }
  EXPECT_TRUE(DocumentIds().empty());
}

TEST_F(VelPLMDocManagerTest, ModifyWritesAllTheAttributesOrNone) {
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_5.txt", "map");
  const std::string stamp = ObjectStamp(document);
  ASSERT_EQ(VelPLMDocManager::ModifyAttributes(document, {"V_description", "V_extra"}, {"changed", ""}), S_OK);
  EXPECT_EQ(Attribute(document, "V_description"), "changed");
  VelListValVelUnicodeString values;
  ASSERT_EQ(document->GetAttributeValues({"V_extra"}, values), S_OK);
  EXPECT_EQ(values[1], VelUnicodeString(""));
  const std::string modified = ObjectStamp(document);
  EXPECT_NE(modified, stamp);

  struct Case {
    const char* what;
    VelListValVelUnicodeString names, values;
    HRESULT expected;
  };
  // The first pair of each row is valid and comes before the bad one, so a call that wrote as it
  // went would leave "lost" behind. The read-only names give E_FAIL here, though the creation
  // answers E_INVALIDARG for them.
  const std::vector<Case> cases = {
      {"read-only reservation", {"V_description", "V_IsCheckedOut"}, {"lost", "TRUE"}, E_FAIL},
      {"read-only stamp", {"V_description", "modification_stamp"}, {"lost", "forged"}, E_FAIL},
      {"another login", {"V_description", "V_CheckedOutUser"}, {"lost", "eve"}, E_INVALIDARG},
      {"lists of different sizes", {"V_description", "V_DocType"}, {"lost"}, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VelPLMDocManager::ModifyAttributes(document, c.names, c.values), c.expected);
    EXPECT_EQ(Attribute(document, "V_description"), "changed");
    EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
    EXPECT_EQ(ObjectStamp(document), modified);
  }
  EXPECT_EQ(VelPLMDocManager::ModifyAttributes(VelIPLMDmtDocument_var(), {}, {}), E_INVALIDARG);

  // The current user's login takes the reservation; the empty text gives it
  // up, also when it is free.
  EXPECT_EQ(VelPLMDocManager::ModifyAttributes(document, {"V_CheckedOutUser"}, {"ada"}), S_OK);
  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "ada");
  // Writing this attribute acts on the reservation: V_IsCheckedOut, which cannot be written
  // itself, reads FALSE afterwards.
  EXPECT_EQ(VelPLMDocManager::ModifyAttributes(document, {"V_CheckedOutUser"}, {""}), S_OK);
  EXPECT_EQ(VelPLMDocManager::ModifyAttributes(document, {"V_CheckedOutUser"}, {""}), S_OK);
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
}

TEST_F(VelPLMDocManagerTest, SaveOfAFreeDocumentGivesANewStamp) {
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_6.txt", "map");
  const std::string stamp = ObjectStamp(document);
  // Nothing was changed, yet the save counts as a new state and renews the stamp. It needs no
  // reservation and leaves none.
  EXPECT_EQ(VelPLMDocManager::SaveDocument(document), S_OK);
  EXPECT_NE(ObjectStamp(document), stamp);
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
  EXPECT_EQ(VelPLMDocManager::SaveDocument(VelIPLMDmtDocument_var()), E_INVALIDARG);
}

TEST_F(VelPLMDocManagerTest, EachServiceFailsWithTheArmedResultAndChangesNothing) {
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_3.txt", "map");
  // Gives the armed calls something to do if they ran: copy.txt exists for the creation to read,
  // and ada's reservation is there for the other two to give up.
  ASSERT_EQ(document->ReserveAndCopyFileTo(Local("copy.txt"), true, false, false), S_OK);
  const std::string stamp = ObjectStamp(document);
  const std::vector<std::string> before = DocumentIds();
  VelPLMFaults::Clear();  // counts only the calls below

  VelPLMFaults::Arm(VelPLMFaultPoint::CreatePLMDmtDocumentFromFile, E_OUTOFMEMORY);
  VelIPLMDmtDocument* created = nullptr;
  EXPECT_EQ(VelPLMDocManager::CreatePLMDmtDocumentFromFile(MapNames(), {"a", "b", "c", "d", "e", "f"}, created,
                                                           "PLMDmtDocument", Local("copy.txt"), "txt", nullptr, 0,
                                                           nullptr),
            E_OUTOFMEMORY);
  EXPECT_EQ(created, nullptr);
  EXPECT_EQ(DocumentIds(), before);

  VelPLMFaults::Arm(VelPLMFaultPoint::ModifyAttributes, E_OUTOFMEMORY);
  // Both pairs are valid for the holder; a release done before the failure would show below as an
  // empty V_CheckedOutUser.
  EXPECT_EQ(VelPLMDocManager::ModifyAttributes(document, {"V_CheckedOutUser", "V_description"}, {"", "lost"}),
            E_OUTOFMEMORY);
  VelPLMFaults::Arm(VelPLMFaultPoint::SaveDocument, E_OUTOFMEMORY);
  EXPECT_EQ(VelPLMDocManager::SaveDocument(document), E_OUTOFMEMORY);

  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "ada");
  EXPECT_EQ(Attribute(document, "V_description"), "A design map");
  EXPECT_EQ(ObjectStamp(document), stamp);
  // A call that fails with an armed result still counts, so each service shows exactly one.
  for (VelPLMFaultPoint service : {VelPLMFaultPoint::CreatePLMDmtDocumentFromFile, VelPLMFaultPoint::ModifyAttributes,
                                   VelPLMFaultPoint::SaveDocument}) {
    EXPECT_EQ(VelPLMFaults::Calls(service), 1) << VelPLMFaults::Name(service);
  }
}

}  // namespace
