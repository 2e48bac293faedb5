/*
 * Exercises a document's own calls: reading attributes and the file name, copying the stored bytes
 * out, reserving, and putting new bytes back. The usual path is to reserve, edit the local copy,
 * put it back, and release in the same step or later by an attribute change or a save. The session
 * supplies the current user at each call, while the tests use the store directly to act under
 * another login. Putting back and saving renew the stamp, taking a reservation does not, and a
 * failed call leaves the caller's outputs, the stored bytes and the stamp alone.
 */
#include "PLMDocumentFixture.h"

#include "FolderEntries.h"
#include "NoDatabase.h"
#include "ScopedEnv.h"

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

class VelPLMDocumentTest : public PLMDocumentFixture {
 protected:
  // The one takeover of document id; a test failure when it has no takeover
  // or several.
  static VelPLMTakeover OnlyTakeover(const std::string& id) {
    std::vector<VelPLMTakeover> takeovers;
    EXPECT_EQ(Store().ListTakeovers(id, takeovers), S_OK);
    EXPECT_EQ(takeovers.size(), 1u);
    // The EXPECT above does not stop the helper, so an empty list has to be handled here: front()
    // on it would be undefined. The caller then compares a default takeover.
    return takeovers.empty() ? VelPLMTakeover() : takeovers.front();
  }
};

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
  // Reads the holder a second way, with the attribute name asked from the object instead of
  // spelled out. Both ways have to give the same login.
  EXPECT_EQ(VelCkeObjectAttrReadServices::GetValueAsString(
                VelICkeObject_var(document),
                VelCkePLMNavPublicServices::GetReservedByAttributeNameFromObject(VelBaseUnknown_var(document)),
                reservedBy),
            S_OK);
  EXPECT_EQ(reservedBy, VelUnicodeString("ada"));
  EXPECT_EQ(ObjectStamp(document), created);  // taking the reservation saves nothing

  dir.Write("fetched.txt", "second map");
  // The second argument says whether to release. With false the bytes are stored and ada still
  // holds the document, as the TRUE below shows.
  ASSERT_EQ(document->PutBackFileFrom(local, false), S_OK);
  const std::string putBack = ObjectStamp(document);
  EXPECT_NE(putBack, created);
  EXPECT_EQ(StoredBytes(document), "second map");
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "TRUE");

  EXPECT_EQ(VelPLMDocManager::ModifyAttributes(document, {"V_CheckedOutUser"}, {""}), S_OK);
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
  // The document is already free here, so the new stamp comes from the save itself. It concerns
  // the stored state only and leaves the bytes of the last put-back in place.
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
  // A non-empty start value shows that the call really wrote the stamp.
  VelUnicodeString copied("untouched");
  ASSERT_EQ(document->CopyFileTo(Local("copy.txt"), true, copied), S_OK);
  EXPECT_EQ(copied.ToUTF8(), ObjectStamp(document));
  VelUnicodeString reserved;
  ASSERT_EQ(document->ReserveAndCopyFileTo(Local("fetched.txt"), true, false, false, reserved), S_OK);
  // The reservation changed no state, so the plain copy before it and the reserving copy give the
  // same stamp.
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
  // The put-back above released the reservation, so ada is no longer the holder, although she was
  // a moment ago.
  EXPECT_EQ(document->PutBackFileFrom(Local("fetched.txt"), true, kept), VEL_E_PLM_NOT_HOLDER);
  EXPECT_EQ(document->CopyFileTo(Local("no_folder\\x.txt"), true, kept), E_FAIL);
  EXPECT_EQ(kept, VelUnicodeString("kept"));
}

TEST_F(VelPLMDocumentTest, ReserveTakesTheReservationWithTheStampOfItsStateAndWritesNoFile) {
  // Guards against a reservation without a copy that hands back the stamp
  // of another state than the one it covers, saves the document, or writes
  // a file.
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_17.txt", "first map");
  const std::string created = ObjectStamp(document);
  // Taken after the document is made, so that files already in the folder, the database's among
  // them, do not look like something Reserve wrote.
  const std::vector<std::string> files = FolderEntries(dir.Path());
  VelUnicodeString stamp("untouched");
  ASSERT_EQ(document->Reserve(stamp), S_OK);
  EXPECT_EQ(stamp.ToUTF8(), created);
  EXPECT_EQ(ObjectStamp(document), created);  // taking the reservation saves nothing
  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "ada");
  EXPECT_EQ(FolderEntries(dir.Path()), files);
  // The holder reserving again keeps it.
  ASSERT_EQ(document->Reserve(stamp), S_OK);
  EXPECT_EQ(stamp.ToUTF8(), created);

  dir.Write("second.txt", "second map");
  VelUnicodeString stored;
  ASSERT_EQ(document->PutBackFileFrom(Local("second.txt"), true, stored), S_OK);
  VelUnicodeString again;
  // Has to give the stamp of the put-back, not the one seen at the first reservation.
  ASSERT_EQ(document->Reserve(again), S_OK);
  EXPECT_EQ(again, stored);

  // The same document object now acts for grace: the user belongs to the session, not to the
  // handle.
  ASSERT_EQ(Session().SetCurrentUser("grace"), S_OK);
  VelUnicodeString kept("kept");
  EXPECT_EQ(document->Reserve(kept), VEL_E_PLM_RESERVED_BY_OTHER);
  EXPECT_EQ(kept, VelUnicodeString("kept"));
  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "ada");
  EXPECT_EQ(StoredBytes(document), "second map");
  EXPECT_EQ(ObjectStamp(document), stored.ToUTF8());
}

TEST_F(VelPLMDocumentTest, ReserveTakesOverATimedOutReservationWithTheStateItsHolderPutBack) {
  // Guards against a reservation without a copy that cannot take over a
  // stale one, or that hands back a stamp older than the holder's last
  // put-back.
  const ScopedEnv timeout("DESIGNMAP_RESERVATION_TIMEOUT", "0");
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_18.txt", "first map");
  const std::string id = IdOf(document.Get());
  std::string bobs;
  // The store takes the login as an argument, so bob can act without a change of the session's
  // user.
  ASSERT_EQ(Store().Reserve(id, "bob"), S_OK);
  ASSERT_EQ(Store().PutBack(id, "bob", "bob's map", false, bobs), S_OK);

  VelUnicodeString stamp;
  ASSERT_EQ(document->Reserve(stamp), S_OK);
  // The takeover saves nothing: ada gets the stamp of bob's put-back, which is still the current
  // state.
  EXPECT_EQ(stamp.ToUTF8(), bobs);
  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "ada");
  const VelPLMTakeover takeover = OnlyTakeover(id);
  EXPECT_EQ(takeover.reason, VelPLMTakeoverReason::TimedOut);
  EXPECT_EQ(takeover.from.login, "bob");
  EXPECT_EQ(takeover.by.login, "ada");
  EXPECT_EQ(StoredBytes(document), "bob's map");
  std::string late = "untouched";
  // bob's put-back worked before the takeover and is refused after it, so ada's reservation cannot
  // be undercut by a late save.
  EXPECT_EQ(Store().PutBack(id, "bob", "bob's late map", true, late), VEL_E_PLM_NOT_HOLDER);
  EXPECT_EQ(late, "untouched");
}

TEST_F(VelPLMDocumentTest, TheCopysBytesAreHandedBackWithTheStampOfTheirState) {
  // Guards against bytes handed back that are not those of the copy
  // written, or of another state than the stamp.
  std::string big(700 * 1024 + 3, '\0');
  // The pattern repeats every 251 bytes: index 0 gives 0, index 1 gives 7 and index 36 gives 252 %
  // 251 = 1. As 251 divides no power of two, a block of such a size that is repeated or misplaced
  // does not match.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  const struct {
    const char* fileName;
    std::string bytes;
  } cases[] = {
      {"ConceptMap_19.txt", std::string("line 1\r\nline 2\0\xff\xfe end", 22)},
      {"ConceptMap_20.txt", big},
      {"ConceptMap_21.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    VelIPLMDmtDocument_var document = MakeDocument(c.fileName, c.bytes);
    // These 24 characters are longer than the 22-byte and the empty content, so a copy that only
    // wrote over the start would leave an old tail.
    dir.Write("there.txt", "older and longer content");
    VelUnicodeString stamp("untouched");
    std::string bytes("untouched");
    ASSERT_EQ(document->CopyFileTo(Local("there.txt"), true, stamp, bytes), S_OK);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(dir.Read("there.txt"), c.bytes);
    EXPECT_EQ(stamp.ToUTF8(), ObjectStamp(document));
    EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
  }

  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_22.txt", "map");
  VelUnicodeString stamp("kept");
  std::string bytes("kept");
  EXPECT_EQ(document->CopyFileTo(Local("no_folder\\x.txt"), true, stamp, bytes), E_FAIL);
  EXPECT_EQ(document->CopyFileTo(Local("there.txt"), false, stamp, bytes), E_INVALIDARG);
  EXPECT_EQ(document->CopyFileTo(VelUnicodeString(), true, stamp, bytes), E_INVALIDARG);
  // The form that also hands back the bytes answers to the same fault point as the plain copy.
  VelPLMFaults::Arm(VelPLMFaultPoint::CopyFileTo, E_OUTOFMEMORY);
  EXPECT_EQ(document->CopyFileTo(Local("there.txt"), true, stamp, bytes), E_OUTOFMEMORY);
  VelPLMFaults::Clear();
  EXPECT_EQ(stamp, VelUnicodeString("kept"));
  EXPECT_EQ(bytes, "kept");
  // Empty because the last case above copied an empty document there. The refused and failed calls
  // since then have not touched it.
  EXPECT_EQ(dir.Read("there.txt"), "");
  EXPECT_FALSE(dir.Exists("no_folder"));
}

TEST_F(VelPLMDocumentTest, PutBackFileBytesStoresThemAsAPutBackOfTheirFileWould) {
  // Guards against bytes put back without the reservation, stored cut, or
  // under another stamp than the one handed back.
  std::string big(700 * 1024 + 3, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 11 % 241);
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_23.txt", "first map");
  VelUnicodeString kept("kept");
  EXPECT_EQ(document->PutBackFileBytes("nobody's", false, kept), VEL_E_PLM_NOT_HOLDER);  // free: nobody holds it
  ASSERT_EQ(document->Reserve(kept), S_OK);
  // The rows share the one reservation taken above and run in order. Only the last may release,
  // since a later row would then be refused as not the holder.
  const struct {
    const char* label;
    std::string bytes;
    bool release;
  } cases[] = {
      {"binary", std::string("line 1\r\nline 2\0\xff\xfe end", 22), false},
      {"many pages", big, false},
      {"empty", "", false},
      {"released in the same step", "last map", true},
  };
  // Moves along with each row, so a stamp is compared with the one just before it and not only
  // with the first.
  std::string previous = ObjectStamp(document);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    VelUnicodeString stamp;
    ASSERT_EQ(document->PutBackFileBytes(c.bytes, c.release, stamp), S_OK);
    EXPECT_EQ(StoredBytes(document), c.bytes);
    EXPECT_EQ(stamp.ToUTF8(), ObjectStamp(document));
    EXPECT_NE(stamp.ToUTF8(), previous);
    EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), c.release ? "FALSE" : "TRUE");
    previous = stamp.ToUTF8();
  }
  EXPECT_EQ(document->PutBackFileBytes("after the release", false, kept), VEL_E_PLM_NOT_HOLDER);

  ASSERT_EQ(document->Reserve(kept), S_OK);
  ASSERT_EQ(Session().SetCurrentUser("grace"), S_OK);
  EXPECT_EQ(document->PutBackFileBytes("grace's map", true, kept), VEL_E_PLM_NOT_HOLDER);
  // kept was filled by ada's Reserve with the stamp of the last put-back. grace's refused call has
  // to leave it so.
  EXPECT_EQ(kept.ToUTF8(), previous);
  EXPECT_EQ(StoredBytes(document), "last map");
  EXPECT_EQ(ObjectStamp(document), previous);
  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "ada");
}

TEST_F(VelPLMDocumentTest, SaveGivesUpTheCurrentUsersReservation) {
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_8.txt", "map");
  ASSERT_EQ(document->ReserveAndCopyFileTo(Local("a.txt"), true, false, false), S_OK);
  // A second reservation by the holder fetches again and keeps it.
  dir.Write("a.txt", "edited");
  // Fetching again overwrites the local edit with the stored bytes: "edited" was never put back
  // and is lost from the file.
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
  // The target exists here and is missing in the next call. A refused fetch must neither overwrite
  // the one nor create the other, so the reservation has to be decided before the file is touched.
  EXPECT_EQ(document->ReserveAndCopyFileTo(Local("grace.txt"), true, false, false), VEL_E_PLM_RESERVED_BY_OTHER);
  EXPECT_EQ(dir.Read("grace.txt"), "grace's copy");
  EXPECT_EQ(document->ReserveAndCopyFileTo(Local("other.txt"), true, false, false), VEL_E_PLM_RESERVED_BY_OTHER);
  EXPECT_FALSE(dir.Exists("other.txt"));
  EXPECT_EQ(document->PutBackFileFrom(Local("grace.txt"), false), VEL_E_PLM_NOT_HOLDER);
  // The results differ by what is asked: giving up or using a reservation one does not hold is
  // NOT_HOLDER, while reserving or saving against somebody else's is RESERVED_BY_OTHER.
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
  // ada's reservation outlived all of grace's attempts and still lets her store.
  EXPECT_EQ(document->PutBackFileFrom(Local("grace.txt"), false), S_OK);
}

TEST_F(VelPLMDocumentTest, AKilledHoldersReservationIsTakenOverWithTheStateItLastPutBack) {
  // Guards against a map left reserved for good by a user whose process was
  // killed during a save, with no way out for the colleagues.
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_16.txt", "first map");
  const std::string id = IdOf(document.Get());
  const std::string path = dir.File("plm.db");
  // SQLite connections must not be used on both sides of a fork, so the parent closes its own and
  // the child opens a new one.
  Session().Close();  // no connection crosses the fork
  // Carries one byte from the child: 'R' once bob's reservation and put-back are in the database,
  // 'F' if either failed. Without it the parent could kill the child before there is anything to
  // take over.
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
    // _exit ends the child at once, so it runs neither the remaining test nor the parent's exit
    // handlers.
    if (write(toParent[1], &reply, 1) != 1 || !holds) _exit(1);
    // pause returns after a handled signal, hence the loop.
    for (;;) pause();  // holds the reservation until killed
  }
  // With the parent's write end closed, the read below gets end of file if the child dies without
  // a reply. Left open, it would wait forever.
  close(toParent[1]);
  char reply = 0;
  const bool held = read(toParent[0], &reply, 1) == 1 && reply == 'R';
  close(toParent[0]);
  kill(bob, SIGKILL);
  int status = 0;
  // Until it is reaped, the killed child keeps its process id as a zombie. held is asserted only
  // after the kill and the wait, so a failed setup leaves no child behind.
  ASSERT_EQ(waitpid(bob, &status, 0), bob);
  ASSERT_TRUE(held);
  // The document handle made before the close is used again after the database is reopened.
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
  // The reason has to be the dead process. The recorded ids tell the two sides apart: the child's
  // for bob, this process's for ada.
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
  // With the reservation held, the next put-back can fail only because of its file: NOT_HOLDER
  // before, E_FAIL now.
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
  // The same failure as above, but ada already held the document. The call may undo only a
  // reservation that it took itself.
  EXPECT_EQ(document->ReserveAndCopyFileTo(nowhere, true, false, false), E_FAIL);
  EXPECT_EQ(Attribute(document, "V_CheckedOutUser"), "ada");
}

TEST_F(VelPLMDocumentTest, ACopyCutShortLeavesTheOldFileAndGivesTheNewReservationBack) {
  // Guards against a fetch whose write fails part way (the copy is written
  // while the file is read) that keeps the reservation, reports success or
  // leaves a cut or temporary file.
  // The file is far larger than the few pages of a reservation's commit, so
  // that one limit lets the database write and cuts the copy short.
  constexpr std::size_t kLarge = 4 * 1024 * 1024;
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_14.txt", std::string(kLarge, 'm'));
  VelIPLMDmtDocument_var small = MakeDocument("ConceptMap_15.txt", "small map");
  dir.Write("copy.txt", "older");
  // From an empty log the database's own writes stay far below the limit
  // that cuts the copy short.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("plm.db").c_str(), &db), SQLITE_OK);
  // The size limit applies to a file's offset, not to the bytes written under it. A log that still
  // held the 4 MiB document would already be past the limit, and the reservation's commit would
  // fail instead of the copy. TRUNCATE brings the log back to zero length.
  EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit cut = saved;
  // 2 MiB, half of the document. Only the soft limit is lowered; the hard one stays, so that the
  // old value can be restored without privileges.
  cut.rlim_cur = kLarge / 2;
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
  // error that the copy can report.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
  // The results are only collected here and checked once the limit is lifted, so that no test
  // output is written under it.
  const HRESULT reserved = document->ReserveAndCopyFileTo(Local("copy.txt"), true, false, false);
  const HRESULT copied = document->CopyFileTo(Local("copy.txt"), true);
  // Under the same limit the database and a small copy are written.
  const HRESULT smallReserved = small->ReserveAndCopyFileTo(Local("small.txt"), true, false, false);
  // The limit goes first: the other order would leave a moment in which a large write could end
  // the process.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(reserved, E_FAIL);
  EXPECT_EQ(copied, E_FAIL);
  EXPECT_EQ(smallReserved, S_OK);
  EXPECT_EQ(dir.Read("small.txt"), "small map");
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
  EXPECT_EQ(dir.Read("copy.txt"), "older");
  for (const std::string& entry : FolderEntries(dir.Path())) EXPECT_EQ(entry.find(".tmp"), std::string::npos) << entry;
  // The same call succeeds without the limit, so the failed one left nothing in the way, and the
  // full 4 MiB arrive.
  ASSERT_EQ(document->ReserveAndCopyFileTo(Local("copy.txt"), true, false, false), S_OK);
  EXPECT_EQ(dir.Read("copy.txt"), std::string(kLarge, 'm'));
}

TEST_F(VelPLMDocumentTest, CopyWritesTheStoredBytesAtTheGivenPath) {
  const std::string bytes("line 1\r\nline 2\0\xff\xfe end", 22);
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_12.txt", bytes);
  dir.Write("there.txt", "older and longer content");
  EXPECT_EQ(document->CopyFileTo(Local("there.txt"), true), S_OK);
  EXPECT_EQ(dir.Read("there.txt"), bytes);
  // Refused although the target exists and the same call with true has just succeeded.
  EXPECT_EQ(document->CopyFileTo(Local("there.txt"), false), E_INVALIDARG);
  EXPECT_EQ(document->CopyFileTo(Local("no_folder\\x.txt"), true), E_FAIL);
  EXPECT_EQ(document->CopyFileTo(VelUnicodeString(), true), E_INVALIDARG);
  EXPECT_EQ(Attribute(document, "V_IsCheckedOut"), "FALSE");
}

TEST_F(VelPLMDocumentTest, AttributeValuesFollowTheNamesInOrder) {
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_13.txt", "map", "ConceptMap_13");
  // The old entry has to be replaced, not added to: five names give a size of 5, not 6.
  VelListValVelUnicodeString values{"stale"};
  // An unknown name gives an empty text in its own place and does not fail the call. If it were
  // skipped, V_Name would move from values[3] to values[2].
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
  VelUnicodeString stamp("kept");
  std::string bytes("kept");
  EXPECT_EQ(document->CopyFileTo(Local("gone.txt"), true, stamp, bytes), E_FAIL);
  EXPECT_EQ(document->Reserve(stamp), E_FAIL);
  EXPECT_EQ(stamp, VelUnicodeString("kept"));
  EXPECT_EQ(bytes, "kept");
  EXPECT_FALSE(dir.Exists("gone.txt"));
}

TEST_F(VelPLMDocumentTest, NamesWithQuotesPercentSignsAndNonAsciiLetters) {
  const std::string fileName = "Carte \"d'\xC3\xA9t\xC3\xA9\" 100% _\xE6\x97\xA5\xE6\x9C\xAC.txt";
  // The literal is split after \x9C because b and e are hexadecimal digits and would be read as
  // part of the escape.
  const std::string title = "Plan 50% \"\xC3\x9C" "ber\" d'\xC3\xA9t\xC3\xA9";
  VelIPLMDmtDocument_var document = MakeDocument(fileName, "bytes", title);
  VelUnicodeString name;
  ASSERT_EQ(document->GetFileName(name), S_OK);
  EXPECT_EQ(name.ToUTF8(), fileName);
  EXPECT_EQ(Attribute(document, VelCkePLMDefinitions::Attribute_V_Name), title);

  VelUnicodeString localName;
  localName.BuildFromUTF8(fileName.data(), fileName.size());
  // The same letters also have to survive as a name in the local file system, where the file is
  // read back by its UTF-8 bytes.
  EXPECT_EQ(document->CopyFileTo(Local("out_") + localName, true), S_OK);
  EXPECT_EQ(dir.Read("out_" + fileName), "bytes");

  const std::string attribute = "V_note \"%\xC3\xA9'";
  VelUnicodeString attributeName, attributeValue;
  attributeName.BuildFromUTF8(attribute.data(), attribute.size());
  attributeValue.BuildFromUTF8(title.data(), title.size());
  ASSERT_EQ(VelPLMDocManager::ModifyAttributes(document, {attributeName}, {attributeValue}), S_OK);
  EXPECT_EQ(Attribute(document, attribute.c_str()), title);
  // Names are matched exactly. Taken as an SQL LIKE pattern, "V_note %" would find the attribute
  // just written; as a name it exists nowhere and gives the empty text.
  EXPECT_EQ(Attribute(document, "V_note %"), "");
}

TEST_F(VelPLMDocumentTest, EachServiceFailsWithTheArmedResultAndChangesNothing) {
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_14.txt", "map");
  dir.Write("local.txt", "local");
  const std::string stamp = ObjectStamp(document);
  // Pairs a fault point with a call that would succeed if it were not armed. Calls with an output
  // also check, before they return the result, that it was left alone.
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
      {VelPLMFaultPoint::Reserve,
       [&] {
         VelUnicodeString reserved("kept");
         const HRESULT hr = document->Reserve(reserved);
         EXPECT_EQ(reserved, VelUnicodeString("kept"));
         return hr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VelPLMFaults::Name(c.service));
    VelPLMFaults::Arm(c.service, E_OUTOFMEMORY);
    EXPECT_EQ(c.call(), E_OUTOFMEMORY);
    // Read before Clear, which also resets the counts, and before the checks below call into the
    // document again.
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
  // Succeeds without a Clear in between: an armed result is used up by the one call that returned
  // it. This also shows that the failed put-back left the reservation in place.
  EXPECT_EQ(document->PutBackFileFrom(Local("local.txt"), false), S_OK);
  EXPECT_EQ(StoredBytes(document), "local");
  // The put-back moved the document to a new state, so the byte form needs a new stamp to compare
  // with.
  const std::string putBack = ObjectStamp(document);
  VelPLMFaults::Arm(VelPLMFaultPoint::PutBackFileBytes, E_OUTOFMEMORY);
  VelUnicodeString kept("kept");
  EXPECT_EQ(document->PutBackFileBytes("bytes", false, kept), E_OUTOFMEMORY);
  EXPECT_EQ(kept, VelUnicodeString("kept"));
  EXPECT_EQ(StoredBytes(document), "local");
  EXPECT_EQ(ObjectStamp(document), putBack);
  EXPECT_EQ(document->PutBackFileBytes("bytes", false, kept), S_OK);
  EXPECT_EQ(StoredBytes(document), "bytes");
}

TEST_F(VelPLMDocumentTest, WithoutADatabaseEveryServiceFails) {
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_15.txt", "map");
  dir.Write("local.txt", "local");
  // Declared after the document is made, since creating it needs the database. From here on only
  // the handle is left.
  NoDatabase none;
  VelListValVelUnicodeString values;
  VelUnicodeString name;
  EXPECT_EQ(document->GetAttributeValues({"V_DocType"}, values), E_FAIL);
  EXPECT_EQ(document->GetFileName(name), E_FAIL);
  EXPECT_EQ(document->CopyFileTo(Local("local.txt"), true), E_FAIL);
  EXPECT_EQ(document->ReserveAndCopyFileTo(Local("local.txt"), true, false, false), E_FAIL);
  VelUnicodeString stamp;
  std::string bytes;
  EXPECT_EQ(document->CopyFileTo(Local("local.txt"), true, stamp, bytes), E_FAIL);
  EXPECT_EQ(document->Reserve(stamp), E_FAIL);
  // The document is not reserved either, but the lack of a database decides the result: E_FAIL,
  // not NOT_HOLDER.
  EXPECT_EQ(document->PutBackFileFrom(Local("local.txt"), false), E_FAIL);
  EXPECT_EQ(document->PutBackFileBytes("bytes", false, stamp), E_FAIL);
  EXPECT_EQ(VelPLMDocManager::ModifyAttributes(document, {"V_description"}, {"x"}), E_FAIL);
  EXPECT_EQ(VelPLMDocManager::SaveDocument(document), E_FAIL);
  VelIPLMDmtDocument* created = nullptr;
  EXPECT_EQ(VelPLMDocManager::CreatePLMDmtDocumentFromFile({}, {}, created, "PLMDmtDocument", Local("local.txt"),
                                                           "txt", nullptr, 0, nullptr),
            E_FAIL);
  EXPECT_EQ(created, nullptr);
  // The copies above were aimed at this file, so it also shows that they failed before opening
  // their target for writing.
  EXPECT_EQ(dir.Read("local.txt"), "local");
}

}  // namespace
