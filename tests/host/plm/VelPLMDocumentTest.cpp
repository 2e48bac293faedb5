#include "PLMDocumentFixture.h"

#include "FolderEntries.h"
#include "NoDatabase.h"

#include "VelPLMFaults.h"
#include "VelPLMSQLiteStore.h"
#include "VelPLMStoreTypes.h"
#include "VelProcess.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class VelPLMDocumentTest : public PLMDocumentFixture {};

TEST_F(VelPLMDocumentTest, ReserveCopyPutBackReleaseAndSave) {
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_7.txt", "first map");
  const std::string created = ObjectStamp(document);
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");

  const VelUnicodeString local = Local("fetched.txt");
  ASSERT_EQ(document->ReserveAndCopyFileTo(local, true, false, false), S_OK);
  EXPECT_EQ(dir.Read("fetched.txt"), "first map");
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "TRUE");
  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "ada");
  VelUnicodeString reservedBy;
  EXPECT_EQ(VelCkeObjectAttrReadServices::GetValueAsString(
                VelICkeObject_var(document),
                VelCkePLMNavPublicServices::GetReservedByAttributeNameFromObject(VelBaseUnknown_var(document)),
                reservedBy),
            S_OK);
  EXPECT_EQ(reservedBy, VelUnicodeString("ada"));
  EXPECT_EQ(ObjectStamp(document), created);  // taking the reservation saves nothing

  dir.Write("fetched.txt", "second map");
  ASSERT_EQ(document->PutBackFileFrom(local, false), S_OK);
  const std::string putBack = ObjectStamp(document);
  EXPECT_NE(putBack, created);
  EXPECT_EQ(StoredBytes(document), "second map");
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "TRUE");

  EXPECT_EQ(VelPLMDocManager::ModifyAttributes(document, {"V_CheckedOutUser"}, {""}), S_OK);
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
  ASSERT_EQ(VelPLMDocManager::SaveDocument(document), S_OK);
  const std::string saved = ObjectStamp(document);
  EXPECT_NE(saved, putBack);
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "");
  EXPECT_EQ(StoredBytes(document), "second map");
}

TEST_F(VelPLMDocumentTest, StampFormsHandBackTheStampOfTheStateTheyMoved) {
  // Guards against a caller pairing bytes with the stamp of another state:
  // each form hands back the stamp of the bytes it copied or stored.
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_9.txt", "first map");
  VelUnicodeString copied("untouched");
  ASSERT_EQ(document->CopyFileTo(Local("copy.txt"), true, copied), S_OK);
  EXPECT_EQ(copied.ToUTF8(), ObjectStamp(document));
  VelUnicodeString reserved;
  ASSERT_EQ(document->ReserveAndCopyFileTo(Local("fetched.txt"), true, false, false, reserved), S_OK);
  EXPECT_EQ(reserved, copied);

  dir.Write("fetched.txt", "second map");
  VelUnicodeString stored;
  ASSERT_EQ(document->PutBackFileFrom(Local("fetched.txt"), true, stored), S_OK);
  EXPECT_NE(stored, reserved);
  EXPECT_EQ(stored.ToUTF8(), ObjectStamp(document));
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");  // released in the same step
  EXPECT_EQ(StoredBytes(document), "second map");

  // Failures leave the stamp alone.
  VelUnicodeString kept("kept");
  EXPECT_EQ(document->PutBackFileFrom(Local("fetched.txt"), true, kept), VEL_E_PLM_NOT_HOLDER);
  EXPECT_EQ(document->CopyFileTo(Local("no_folder\\x.txt"), true, kept), E_FAIL);
  EXPECT_EQ(kept, VelUnicodeString("kept"));
}

TEST_F(VelPLMDocumentTest, SaveGivesUpTheCurrentUsersReservation) {
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_8.txt", "map");
  ASSERT_EQ(document->ReserveAndCopyFileTo(Local("a.txt"), true, false, false), S_OK);
  // A second reservation by the holder fetches again and keeps it.
  dir.Write("a.txt", "edited");
  ASSERT_EQ(document->ReserveAndCopyFileTo(Local("a.txt"), true, false, false), S_OK);
  EXPECT_EQ(dir.Read("a.txt"), "map");
  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "ada");
  EXPECT_EQ(VelPLMDocManager::SaveDocument(document), S_OK);
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
}

TEST_F(VelPLMDocumentTest, AnotherUsersReservationBlocksEveryChange) {
  // Guards against a second user fetching, overwriting or releasing a
  // document that the first one holds.
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_9.txt", "ada's map");
  ASSERT_EQ(document->ReserveAndCopyFileTo(Local("ada.txt"), true, false, false), S_OK);
  const std::string stamp = ObjectStamp(document);

  ASSERT_EQ(Session().SetCurrentUser("grace"), S_OK);
  dir.Write("grace.txt", "grace's copy");
  EXPECT_EQ(document->ReserveAndCopyFileTo(Local("grace.txt"), true, false, false), VEL_E_PLM_RESERVED_BY_OTHER);
  EXPECT_EQ(dir.Read("grace.txt"), "grace's copy");
  EXPECT_EQ(document->ReserveAndCopyFileTo(Local("other.txt"), true, false, false), VEL_E_PLM_RESERVED_BY_OTHER);
  EXPECT_FALSE(dir.Exists("other.txt"));
  EXPECT_EQ(document->PutBackFileFrom(Local("grace.txt"), false), VEL_E_PLM_NOT_HOLDER);
  EXPECT_EQ(VelPLMDocManager::ModifyAttributes(document, {"V_CheckedOutUser"}, {""}), VEL_E_PLM_NOT_HOLDER);
  EXPECT_EQ(VelPLMDocManager::SaveDocument(document), VEL_E_PLM_RESERVED_BY_OTHER);

  EXPECT_EQ(StoredBytes(document), "ada's map");
  EXPECT_EQ(ObjectStamp(document), stamp);
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "TRUE");
  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "ada");
  // Reading and copying stay open to everybody.
  EXPECT_EQ(document->CopyFileTo(Local("grace.txt"), true), S_OK);
  EXPECT_EQ(dir.Read("grace.txt"), "ada's map");

  ASSERT_EQ(Session().SetCurrentUser("ada"), S_OK);
  EXPECT_EQ(document->PutBackFileFrom(Local("grace.txt"), false), S_OK);
}

TEST_F(VelPLMDocumentTest, AKilledHoldersReservationIsTakenOverWithTheStateItLastPutBack) {
  // Guards against a map left reserved for good by a user whose process was
  // killed during a save, with no way out for the colleagues.
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_16.txt", "first map");
  const std::string id = IdOf(document.Get());
  const std::string path = dir.File("plm.db");
  Session().Close();  // no connection crosses the fork
  int toParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  const pid_t bob = fork();
  ASSERT_NE(bob, -1);
  if (bob == 0) {
    close(toParent[0]);
    std::unique_ptr<VelPLMStore> store;
    std::string error, stamp;
    const bool holds = VelPLMSQLiteStore::Open(path, store, error) == S_OK && store->Reserve(id, "bob") == S_OK &&
                       store->PutBack(id, "bob", "bob's map", false, stamp) == S_OK;
    const char reply = holds ? 'R' : 'F';
    if (write(toParent[1], &reply, 1) != 1 || !holds) _exit(1);
    for (;;) pause();  // holds the reservation until killed
  }
  close(toParent[1]);
  char reply = 0;
  const bool held = read(toParent[0], &reply, 1) == 1 && reply == 'R';
  close(toParent[0]);
  kill(bob, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(bob, &status, 0), bob);
  ASSERT_TRUE(held);
  ASSERT_EQ(Session().Open(path), S_OK) << Session().LastError();
  ASSERT_EQ(Session().SetCurrentUser("ada"), S_OK);
  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "bob");

  VelUnicodeString stamp;
  ASSERT_EQ(document->ReserveAndCopyFileTo(Local("fetched.txt"), true, false, false, stamp), S_OK);
  EXPECT_EQ(dir.Read("fetched.txt"), "bob's map");
  EXPECT_EQ(stamp.ToUTF8(), ObjectStamp(document));
  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "ada");
  std::vector<VelPLMTakeover> takeovers;
  ASSERT_EQ(Store().ListTakeovers(id, takeovers), S_OK);
  ASSERT_EQ(takeovers.size(), 1u);
  EXPECT_EQ(takeovers[0].reason, VelPLMTakeoverReason::HolderGone);
  EXPECT_EQ(takeovers[0].from.login, "bob");
  EXPECT_EQ(takeovers[0].from.pid, static_cast<int>(bob));
  EXPECT_EQ(takeovers[0].by.login, "ada");
  EXPECT_EQ(takeovers[0].by.pid, VelGetProcessId());

  // Whatever bob's login sends after the takeover is refused and stores
  // nothing.
  ASSERT_EQ(Session().SetCurrentUser("bob"), S_OK);
  dir.Write("bob.txt", "bob's late map");
  EXPECT_EQ(document->PutBackFileFrom(Local("bob.txt"), true), VEL_E_PLM_NOT_HOLDER);
  EXPECT_EQ(StoredBytes(document), "bob's map");
  EXPECT_EQ(ObjectStamp(document), stamp.ToUTF8());
  ASSERT_EQ(Session().SetCurrentUser("ada"), S_OK);
  dir.Write("fetched.txt", "ada's map");
  EXPECT_EQ(document->PutBackFileFrom(Local("fetched.txt"), true), S_OK);
  EXPECT_EQ(StoredBytes(document), "ada's map");
}

TEST_F(VelPLMDocumentTest, PutBackNeedsTheReservationAndAReadableFile) {
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_10.txt", "map");
  const std::string stamp = ObjectStamp(document);
  dir.Write("new.txt", "new");
  EXPECT_EQ(document->PutBackFileFrom(Local("new.txt"), false), VEL_E_PLM_NOT_HOLDER);
  ASSERT_EQ(document->ReserveAndCopyFileTo(Local("copy.txt"), true, false, false), S_OK);
  EXPECT_EQ(document->PutBackFileFrom(Local("missing.txt"), false), E_FAIL);
  EXPECT_EQ(StoredBytes(document), "map");
  EXPECT_EQ(ObjectStamp(document), stamp);
}

TEST_F(VelPLMDocumentTest, FailedCopyGivesTheNewReservationBack) {
  // Guards against a reservation left behind by a fetch that wrote nothing.
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_11.txt", "map");
  const VelUnicodeString nowhere = Local("no_folder\\copy.txt");
  EXPECT_EQ(document->ReserveAndCopyFileTo(nowhere, true, false, false), E_FAIL);
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
  // A reservation held before the failed fetch stays.
  ASSERT_EQ(document->ReserveAndCopyFileTo(Local("copy.txt"), true, false, false), S_OK);
  EXPECT_EQ(document->ReserveAndCopyFileTo(nowhere, true, false, false), E_FAIL);
  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "ada");
}

TEST_F(VelPLMDocumentTest, ACopyCutShortLeavesTheOldFileAndGivesTheNewReservationBack) {
  // Guards against a fetch whose write fails part way (the copy is written
  // while the file is read) that keeps the reservation, reports success or
  // leaves a cut or temporary file.
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_14.txt", std::string(300000, 'm'));
  VelIPLMDmtDocument_var small = MakeDocument("ConceptMap_15.txt", "small map");
  dir.Write("copy.txt", "older");
  // From an empty log the database's own writes stay far below the limit
  // that cuts the copy short.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("plm.db").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit cut = saved;
  cut.rlim_cur = 100000;
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
  const HRESULT reserved = document->ReserveAndCopyFileTo(Local("copy.txt"), true, false, false);
  const HRESULT copied = document->CopyFileTo(Local("copy.txt"), true);
  // Under the same limit the database and a small copy are written.
  const HRESULT smallReserved = small->ReserveAndCopyFileTo(Local("small.txt"), true, false, false);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(reserved, E_FAIL);
  EXPECT_EQ(copied, E_FAIL);
  EXPECT_EQ(smallReserved, S_OK);
  EXPECT_EQ(dir.Read("small.txt"), "small map");
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
  EXPECT_EQ(dir.Read("copy.txt"), "older");
  for (const std::string& entry : FolderEntries(dir.Path())) EXPECT_EQ(entry.find(".tmp"), std::string::npos) << entry;
  ASSERT_EQ(document->ReserveAndCopyFileTo(Local("copy.txt"), true, false, false), S_OK);
  EXPECT_EQ(dir.Read("copy.txt"), std::string(300000, 'm'));
}

TEST_F(VelPLMDocumentTest, CopyWritesTheStoredBytesAtTheGivenPath) {
  const std::string bytes("line 1\r\nline 2\0\xff\xfe end", 22);
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_12.txt", bytes);
  dir.Write("there.txt", "older and longer content");
  EXPECT_EQ(document->CopyFileTo(Local("there.txt"), true), S_OK);
  EXPECT_EQ(dir.Read("there.txt"), bytes);
  EXPECT_EQ(document->CopyFileTo(Local("there.txt"), false), E_INVALIDARG);
  EXPECT_EQ(document->CopyFileTo(Local("no_folder\\x.txt"), true), E_FAIL);
  EXPECT_EQ(document->CopyFileTo(VelUnicodeString(), true), E_INVALIDARG);
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
}

TEST_F(VelPLMDocumentTest, AttributeValuesFollowTheNamesInOrder) {
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_13.txt", "map", "ConceptMap_13");
  VelListValVelUnicodeString values{"stale"};
  ASSERT_EQ(document->GetAttributeValues({"V_DocType", "no_such_attribute", VelCkePLMDefinitions::Attribute_V_Name,
                                          "V_IsCheckedOut", VelCkePLMDefinitions::Attribute_ModificationStamp},
                                         values),
            S_OK);
  ASSERT_EQ(values.Size(), 5);
  EXPECT_EQ(values[1], VelUnicodeString("1"));
  EXPECT_EQ(values[2], VelUnicodeString(""));
  EXPECT_EQ(values[3], VelUnicodeString("ConceptMap_13"));
  EXPECT_EQ(values[4], VelUnicodeString("FALSE"));
  EXPECT_EQ(values[5].ToUTF8(), ObjectStamp(document));

  ASSERT_EQ(document->GetAttributeValues({}, values), S_OK);
  EXPECT_EQ(values.Size(), 0);

  // A document gone from the database answers nothing.
  ASSERT_EQ(Store().DeleteObject(IdOf(document.Get())), S_OK);
  values = {"kept"};
  EXPECT_EQ(document->GetAttributeValues({"V_DocType"}, values), E_FAIL);
  ASSERT_EQ(values.Size(), 1);
  EXPECT_EQ(values[1], VelUnicodeString("kept"));
  VelUnicodeString name("kept");
  EXPECT_EQ(document->GetFileName(name), E_FAIL);
  EXPECT_EQ(name, VelUnicodeString("kept"));
  EXPECT_EQ(document->CopyFileTo(Local("gone.txt"), true), E_FAIL);
  EXPECT_EQ(document->ReserveAndCopyFileTo(Local("gone.txt"), true, false, false), E_FAIL);
  EXPECT_FALSE(dir.Exists("gone.txt"));
}

TEST_F(VelPLMDocumentTest, NamesWithQuotesPercentSignsAndNonAsciiLetters) {
  const std::string fileName = "Carte \"d'\xC3\xA9t\xC3\xA9\" 100% _\xE6\x97\xA5\xE6\x9C\xAC.txt";
  const std::string title = "Plan 50% \"\xC3\x9C" "ber\" d'\xC3\xA9t\xC3\xA9";
  VelIPLMDmtDocument_var document = MakeDocument(fileName, "bytes", title);
  VelUnicodeString name;
  ASSERT_EQ(document->GetFileName(name), S_OK);
  EXPECT_EQ(name.ToUTF8(), fileName);
  EXPECT_EQ(Attribute(document, VelCkePLMDefinitions::Attribute_V_Name), title);

  VelUnicodeString localName;
  localName.BuildFromUTF8(fileName.data(), fileName.size());
  EXPECT_EQ(document->CopyFileTo(Local("out_") + localName, true), S_OK);
  EXPECT_EQ(dir.Read("out_" + fileName), "bytes");

  const std::string attribute = "V_note \"%\xC3\xA9'";
  VelUnicodeString attributeName, attributeValue;
  attributeName.BuildFromUTF8(attribute.data(), attribute.size());
  attributeValue.BuildFromUTF8(title.data(), title.size());
  ASSERT_EQ(VelPLMDocManager::ModifyAttributes(document, {attributeName}, {attributeValue}), S_OK);
  EXPECT_EQ(Attribute(document, attribute.c_str()), title);
  EXPECT_EQ(Attribute(document, "V_note %"), "");
}

TEST_F(VelPLMDocumentTest, EachServiceFailsWithTheArmedResultAndChangesNothing) {
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_14.txt", "map");
  dir.Write("local.txt", "local");
  const std::string stamp = ObjectStamp(document);
  struct Case {
    VelPLMFaultPoint service;
    std::function<HRESULT()> call;
  };
  const std::vector<Case> cases = {
      {VelPLMFaultPoint::GetAttributeValues,
       [&] {
         VelListValVelUnicodeString values;
         const HRESULT hr = document->GetAttributeValues({"V_DocType"}, values);
         EXPECT_EQ(values.Size(), 0);
         return hr;
       }},
      {VelPLMFaultPoint::GetFileName,
       [&] {
         VelUnicodeString name("kept");
         const HRESULT hr = document->GetFileName(name);
         EXPECT_EQ(name, VelUnicodeString("kept"));
         return hr;
       }},
      {VelPLMFaultPoint::CopyFileTo, [&] { return document->CopyFileTo(Local("local.txt"), true); }},
      {VelPLMFaultPoint::ReserveAndCopyFileTo,
       [&] { return document->ReserveAndCopyFileTo(Local("local.txt"), true, false, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VelPLMFaults::Name(c.service));
    VelPLMFaults::Arm(c.service, E_OUTOFMEMORY);
    EXPECT_EQ(c.call(), E_OUTOFMEMORY);
    EXPECT_EQ(VelPLMFaults::Calls(c.service), 1);
    VelPLMFaults::Clear();
    EXPECT_EQ(dir.Read("local.txt"), "local");
    EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
    EXPECT_EQ(StoredBytes(document), "map");
    EXPECT_EQ(ObjectStamp(document), stamp);
  }

  // The put-back is armed while the document is reserved, when it would
  // otherwise succeed.
  ASSERT_EQ(document->ReserveAndCopyFileTo(Local("fetched.txt"), true, false, false), S_OK);
  VelPLMFaults::Arm(VelPLMFaultPoint::PutBackFileFrom, E_OUTOFMEMORY);
  EXPECT_EQ(document->PutBackFileFrom(Local("local.txt"), false), E_OUTOFMEMORY);
  EXPECT_EQ(StoredBytes(document), "map");
  EXPECT_EQ(ObjectStamp(document), stamp);
  EXPECT_EQ(document->PutBackFileFrom(Local("local.txt"), false), S_OK);
  EXPECT_EQ(StoredBytes(document), "local");
}

TEST_F(VelPLMDocumentTest, WithoutADatabaseEveryServiceFails) {
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_15.txt", "map");
  dir.Write("local.txt", "local");
  NoDatabase none;
  VelListValVelUnicodeString values;
  VelUnicodeString name;
  EXPECT_EQ(document->GetAttributeValues({"V_DocType"}, values), E_FAIL);
  EXPECT_EQ(document->GetFileName(name), E_FAIL);
  EXPECT_EQ(document->CopyFileTo(Local("local.txt"), true), E_FAIL);
  EXPECT_EQ(document->ReserveAndCopyFileTo(Local("local.txt"), true, false, false), E_FAIL);
  EXPECT_EQ(document->PutBackFileFrom(Local("local.txt"), false), E_FAIL);
  EXPECT_EQ(VelPLMDocManager::ModifyAttributes(document, {"V_description"}, {"x"}), E_FAIL);
  EXPECT_EQ(VelPLMDocManager::SaveDocument(document), E_FAIL);
  VelIPLMDmtDocument* created = nullptr;
  EXPECT_EQ(VelPLMDocManager::CreatePLMDmtDocumentFromFile({}, {}, created, "PLMDmtDocument", Local("local.txt"),
                                                           "txt", nullptr, 0, nullptr),
            E_FAIL);
  EXPECT_EQ(created, nullptr);
  EXPECT_EQ(dir.Read("local.txt"), "local");
}

}  // namespace
