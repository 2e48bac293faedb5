// Documents: their file, reservation (with takeovers), put-back and links to
// products.
#include "VelPLMSQLiteStore.h"

#include "VelProcess.h"
#include "VelSQLiteBlob.h"
#include "VelSQLiteDatabase.h"
#include "VelSQLiteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// Stores documents in SQLite, with the name and reservation in one table and the bytes in another,
// so that looking up a name or a holder does not touch the file. Calls that look something up run
// their body through Read and calls that write run it through Change; OpenDocumentState and
// ReadDocumentState are helpers that work inside such a body. An edit goes through Reserve, which
// records login, machine, process and time, then PutBack, which accepts bytes only from the login
// still recorded, and ends with a release there or in Release. A reservation held by another login
// can be taken over once its process is gone or its time is up, and that leaves a row for
// ListTakeovers.
HRESULT VelPLMSQLiteStore::CreateDocument(const VelPLMAttributes& attributes, const std::string& fileName,
                                          const std::string& bytes, std::string& id) {
  return Change("CreateDocument", [&]() -> HRESULT {
    if (fileName.empty()) return Fail(E_INVALIDARG, "the file name is empty");
    std::string newId;
    // The object row comes first because it yields the id that the two rows below are keyed by.
    HRESULT hr = InsertObject(kVelPLMDocumentType, attributes, newId);
    if (FAILED(hr)) return hr;
    VelSQLiteStatement insert(*db_, "INSERT INTO documents (id, file_name) VALUES (?1, ?2)");
    insert.Bind(1, newId).Bind(2, fileName);
    int rc = insert.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    // An empty file gets a row too. Readers take a missing row for damage, so a document must not
    // be left without one.
    VelSQLiteStatement file(*db_, "INSERT INTO document_files (id, file) VALUES (?1, ?2)");
    file.Bind(1, newId).BindBlobView(2, bytes.data(), bytes.size());
    rc = file.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    // The caller's id is assigned only after all three inserts have succeeded, so a failed insert
    // leaves it as it was.
    id = newId;
    return S_OK;
  });
}

namespace {

// The document's name, stamp and the row of its file. The file is joined from
// its own table, so a missing one is damage, told apart from an unknown
// document.
constexpr const char* kDocumentStateQuery =
    "SELECT d.file_name, o.stamp, f.rowid FROM documents d JOIN objects o ON o.id = d.id"
    " LEFT JOIN document_files f ON f.id = d.id WHERE d.id = ?1";

// Pieces small enough to stay in the processor's caches on their way from
// the database, large enough to cost few calls.
constexpr std::size_t kPiece = 256 * 1024;

}  // namespace

// Expects a query prepared from kDocumentStateQuery. On success the query still stands on its row,
// so the caller can take the name from column 0 and the stamp from column 1 after it has read the
// blob.
HRESULT VelPLMSQLiteStore::OpenDocumentState(const std::string& id, VelSQLiteStatement& query, VelSQLiteBlob& blob) {
  query.Bind(1, id);
  const HRESULT hr = FindRow(query, "document", "id", id);
  if (FAILED(hr)) return hr;
  // The LEFT JOIN gives a NULL rowid when the document exists but its file row does not. An
  // unknown document has already failed in FindRow.
  if (query.ColumnIsNull(2)) return Fail(E_FAIL, "the file of document \"" + id + "\" is missing");
  // SQLite opens a blob by table, column and rowid, which is why the query fetches the rowid and
  // not just the id.
  const int rc = blob.Open(*db_, "document_files", "file", query.ColumnInt(2));
  return rc == SQLITE_OK ? S_OK : DbFail(rc);
}

HRESULT VelPLMSQLiteStore::ReadDocumentState(const std::string& id, std::string& fileName, std::string& bytes,
                                             std::string& stamp) {
  // The blob is read while the statement that found it is still on its row
  // (WAL): no save can come between the bytes and the stamp, and no writer
  // is waited for. The pieces go straight into the text handed out, sized
  // once, not through a copy of the whole value held by the statement.
  VelSQLiteStatement query(*db_, kDocumentStateQuery);
  VelSQLiteBlob blob;
  const HRESULT hr = OpenDocumentState(id, query, blob);
  if (FAILED(hr)) return hr;
  std::string read(blob.Size(), '\0');
  // An empty file has size 0, so the loop is skipped and the result is an empty string with S_OK.
  for (std::size_t offset = 0; offset < read.size(); offset += kPiece) {
    const int rc = blob.Read(&read[offset], std::min(kPiece, read.size() - offset), offset);
    if (rc != SQLITE_OK) return DbFail(rc);
  }
  // The outputs are set only after the last piece has been read, so a read error never hands out
  // half a file or a stamp without its bytes.
  fileName = query.ColumnText(0);
  stamp = query.ColumnText(1);
  bytes.swap(read);
  return S_OK;
}

HRESULT VelPLMSQLiteStore::GetDocumentFile(const std::string& id, std::string& fileName, std::string& bytes) {
  return Read("GetDocumentFile", [&]() -> HRESULT {
    std::string stamp;
    return ReadDocumentState(id, fileName, bytes, stamp);
  });
}

// Does not join the file table, so the name can be had without opening the file, even when the
// file row is missing.
HRESULT VelPLMSQLiteStore::GetDocumentFileName(const std::string& id, std::string& fileName) {
  return Read("GetDocumentFileName", [&]() -> HRESULT {
    VelSQLiteStatement query(*db_, "SELECT file_name FROM documents WHERE id = ?1");
    query.Bind(1, id);
    const HRESULT hr = FindRow(query, "document", "id", id);
    if (FAILED(hr)) return hr;
    fileName = query.ColumnText(0);
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::GetDocumentState(const std::string& id, std::string& fileName, std::string& bytes,
                                            std::string& stamp) {
  return Read("GetDocumentState", [&] { return ReadDocumentState(id, fileName, bytes, stamp); });
}

// Hands the file to the sink piece by piece instead of building it in memory. The sink may already
// have received pieces when a later read fails, so what it got counts as a whole file only if the
// call succeeds; fileName and stamp are set only then.
HRESULT VelPLMSQLiteStore::StreamDocumentState(const std::string& id, const VelPLMByteSink& sink,
                                               std::string& fileName, std::string& stamp) {
  return Read("StreamDocumentState", [&]() -> HRESULT {
    // The pieces and the stamp belong to one saved state, as in
    // ReadDocumentState.
    VelSQLiteStatement query(*db_, kDocumentStateQuery);
    VelSQLiteBlob blob;
    HRESULT hr = OpenDocumentState(id, query, blob);
    if (FAILED(hr)) return hr;
    const std::size_t size = blob.Size();
    // One buffer serves all pieces, so the sink must be done with the data when it returns. For an
    // empty file the buffer is empty and the sink is never called.
    std::vector<char> piece(std::min(kPiece, size));
    for (std::size_t offset = 0; offset < size; offset += piece.size()) {
      // The last piece is cut to what is left, and the loop then advances by that shorter size. A
      // file of 614400 bytes goes out as 262144, 262144 and 90112 bytes, and the offset ends
      // exactly at the size.
      if (size - offset < piece.size()) piece.resize(size - offset);
      const int rc = blob.Read(piece.data(), piece.size(), offset);
      if (rc != SQLITE_OK) return DbFail(rc);
      // A failure code from the sink stops the reading and is passed on as the result of the call.
      hr = sink(piece.data(), piece.size());
      if (FAILED(hr)) return Fail(hr, "the file of document \"" + id + "\" was refused on its way out");
    }
    fileName = query.ColumnText(0);
    stamp = query.ColumnText(1);
    return S_OK;
  });
}

// A free document has an empty reserved_by, so it gives S_OK with an empty holder; only an unknown
// id is an error.
HRESULT VelPLMSQLiteStore::GetReservation(const std::string& id, std::string& holder) {
  return Read("GetReservation", [&]() -> HRESULT {
    VelSQLiteStatement query(*db_, "SELECT reserved_by FROM documents WHERE id = ?1");
    query.Bind(1, id);
    const HRESULT hr = FindRow(query, "document", "id", id);
    if (FAILED(hr)) return hr;
    holder = query.ColumnText(0);
    return S_OK;
  });
}

namespace {

// The column order is the one HolderOf reads, starting at column 0; the two must change together.
constexpr const char* kHolderQuery =
    "SELECT reserved_by, holder_machine, holder_pid, reserved_at FROM documents WHERE id = ?1";

// The reservation as the documents row holds it. An empty login means the document is free, and
// the other fields then say nothing.
struct StoredHolder {
  std::string login;
  std::string machine;
  std::int64_t pid = 0;
  std::int64_t since = 0;  // microseconds since 1970 on the stamp clock
};

// Reads four neighbouring columns from first on: login, machine, pid, time.
StoredHolder HolderOf(const VelSQLiteStatement& row, int first) {
  return {row.ColumnText(first), row.ColumnText(first + 1), row.ColumnInt(first + 2), row.ColumnInt(first + 3)};
}

// These texts are stored in reservation_takeovers and compared again in ListTakeovers. If the text
// for HolderGone changed, rows already written with the old one would be read back as TimedOut.
const char* ReasonText(VelPLMTakeoverReason reason) {
  return reason == VelPLMTakeoverReason::HolderGone ? "holder-gone" : "timed-out";
}

// A holder process can only be asked about on its own machine; an unknown
// one (pid 0) is never judged gone.
bool HolderIsGone(const StoredHolder& holder, const std::string& machine) {
  // The range is checked before the cast to int, and the machine before the process is asked
  // about, since a pid means nothing on another machine. A holder that fails one of these checks
  // can be displaced only by the timeout.
  return holder.pid > 0 && holder.pid <= INT_MAX && holder.machine == machine &&
         !VelIsProcessRunning(static_cast<int>(holder.pid));
}

}  // namespace

HRESULT VelPLMSQLiteStore::GetReservationHolder(const std::string& id, VelPLMHolder& holder) {
  return Read("GetReservationHolder", [&]() -> HRESULT {
    VelSQLiteStatement query(*db_, kHolderQuery);
    query.Bind(1, id);
    const HRESULT hr = FindRow(query, "document", "id", id);
    if (FAILED(hr)) return hr;
    const StoredHolder stored = HolderOf(query, 0);
    VelPLMHolder read;
    // A free document returns a default VelPLMHolder. Its stored time is 0, which would otherwise
    // be turned into a date in 1970.
    if (!stored.login.empty()) {
      read.login = stored.login;
      read.machine = stored.machine;
      read.pid = static_cast<int>(stored.pid);
      read.since = DateText(stored.since);
    }
    holder = read;
    return S_OK;
  });
}

// A free document is taken, one held by the same login is taken again with a fresh time, and one
// held by another login is either taken over with a record or refused with
// VEL_E_PLM_RESERVED_BY_OTHER.
HRESULT VelPLMSQLiteStore::Reserve(const std::string& id, const std::string& user) {
  return Change("Reserve", [&]() -> HRESULT {
    if (user.empty()) return Fail(E_INVALIDARG, "the user is empty");
    // The holder is read, judged and replaced inside one IMMEDIATE
    // transaction: the write lock is held from the read to the commit, so
    // two processes can never both see the document free, nor both take it
    // over.
    VelSQLiteStatement query(*db_, kHolderQuery);
    query.Bind(1, id);
    HRESULT hr = FindRow(query, "document", "id", id);
    if (FAILED(hr)) return hr;
    const StoredHolder holder = HolderOf(query, 0);
    // Ends the SELECT before the same row is updated below. The holder has its own copies of the
    // texts, so it stays valid.
    query.Reset();
    Stamp now;
    // One time serves the timeout test, the takeover record and the new reservation, so the three
    // agree.
    hr = NextStamp(now);
    if (FAILED(hr)) return hr;
    const std::string machine = VelGetMachineName();
    const std::int64_t pid = VelGetProcessId();

    if (!holder.login.empty() && holder.login != user) {
      VelPLMTakeoverReason reason;
      // Seconds become microseconds, the unit of the stored times, and are widened first because
      // 3600 s is already 3600000000, too much for a 32-bit int. The comparison below is strict:
      // with a timeout of 60 s and a reservation made at 1000000, a request at 61000000 is still
      // refused and one at 61000001 takes over.
      const std::int64_t timeout = std::int64_t{VelPLMReservationTimeoutSeconds()} * 1000000;
      // Asked before the timeout, so a holder that is both gone and out of time is recorded as
      // gone.
      if (HolderIsGone(holder, machine)) {
        reason = VelPLMTakeoverReason::HolderGone;
      } else if (now.micros - holder.since > timeout) {
        reason = VelPLMTakeoverReason::TimedOut;
      } else {
        return Fail(VEL_E_PLM_RESERVED_BY_OTHER, "the document \"" + id + "\" is reserved by " + holder.login +
                                                     " (process " + std::to_string(holder.pid) + " on " +
                                                     (holder.machine.empty() ? "an unknown machine" : holder.machine) +
                                                     " since " + DateText(holder.since) + ")");
      }
      // The old holder is written down before the UPDATE below overwrites it, in the same
      // transaction, so the record and the change of holder belong together.
      VelSQLiteStatement record(*db_,
                                "INSERT INTO reservation_takeovers (document_id, taken_at, login, machine, pid,"
                                " from_login, from_machine, from_pid, from_since, reason)"
                                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
      record.Bind(1, id).Bind(2, now.micros).Bind(3, user).Bind(4, machine).Bind(5, pid);
      record.Bind(6, holder.login).Bind(7, holder.machine).Bind(8, holder.pid).Bind(9, holder.since);
      record.Bind(10, std::string(ReasonText(reason)));
      const int rc = record.Run();
      if (rc != SQLITE_DONE) return DbFail(rc);
    }
    // The same login taking it again moves it to this process, so that the
    // holder named is the one that runs.
    VelSQLiteStatement take(*db_,
                            "UPDATE documents SET reserved_by = ?1, holder_machine = ?2, holder_pid = ?3,"
                            " reserved_at = ?4 WHERE id = ?5");
    // Setting reserved_at to now restarts the timeout, also when the same login reserves again.
    take.Bind(1, user).Bind(2, machine).Bind(3, pid).Bind(4, now.micros).Bind(5, id);
    const int rc = take.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    return db_->Changes() == 1 ? S_OK : FailUnknown("document", "id", id);
  });
}

// The reservation is matched by login alone, so another process of the same login may put the file
// back. Without release the reservation keeps its old time: saving does not extend it, calling
// Reserve again does.
HRESULT VelPLMSQLiteStore::PutBack(const std::string& id, const std::string& user, const std::string& bytes,
                                   bool release, std::string& stamp) {
  return Change("PutBack", [&]() -> HRESULT {
    if (user.empty()) return Fail(E_INVALIDARG, "the user is empty");
    // The login condition sits in the write of the reservation, which comes
    // first: a holder whose reservation was taken over is refused before
    // any byte of the file is written. The release goes in the same write.
    VelSQLiteStatement hold(*db_,
                            "UPDATE documents SET"
                            " reserved_by = CASE WHEN ?1 THEN '' ELSE reserved_by END,"
                            " holder_machine = CASE WHEN ?1 THEN '' ELSE holder_machine END,"
                            " holder_pid = CASE WHEN ?1 THEN 0 ELSE holder_pid END,"
                            " reserved_at = CASE WHEN ?1 THEN 0 ELSE reserved_at END"
                            " WHERE id = ?2 AND reserved_by = ?3");
    // The flag is bound once and steers all four CASE expressions. When it is 0 the columns are
    // written back unchanged, but SQLite still counts the matched row as changed, so the login
    // test works the same with and without a release.
    hold.Bind(1, std::int64_t{release ? 1 : 0}).Bind(2, id).Bind(3, user);
    HRESULT hr = RunReserved(hold, id, VEL_E_PLM_NOT_HOLDER,
                             "the document \"" + id + "\" is not reserved by \"" + user + "\"");
    if (FAILED(hr)) return hr;
    VelSQLiteStatement put(*db_, "UPDATE document_files SET file = ?1 WHERE id = ?2");
    put.BindBlobView(1, bytes.data(), bytes.size()).Bind(2, id);
    const int rc = put.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    // An UPDATE that matches no row also ends with SQLITE_DONE; only the change count shows that
    // the file row is missing.
    if (db_->Changes() != 1) return Fail(E_FAIL, "the file of document \"" + id + "\" is missing");
    // Comes last, so that the stamp handed back is made in the same change as the new bytes.
    return FinishSave(id, stamp);
  });
}

// A document that is already free matches as well, so releasing twice is no error. A holder whose
// reservation was taken over no longer matches and cannot clear the new holder's reservation.
HRESULT VelPLMSQLiteStore::Release(const std::string& id, const std::string& user) {
  return Change("Release", [&]() -> HRESULT {
    VelSQLiteStatement release(*db_,
                               "UPDATE documents SET reserved_by = '', holder_machine = '', holder_pid = 0,"
                               " reserved_at = 0 WHERE id = ?1 AND (reserved_by = '' OR reserved_by = ?2)");
    release.Bind(1, id).Bind(2, user);
    return RunReserved(release, id, VEL_E_PLM_NOT_HOLDER, "the document \"" + id + "\" is reserved by another user");
  });
}

HRESULT VelPLMSQLiteStore::ListTakeovers(const std::string& id, std::vector<VelPLMTakeover>& takeovers) {
  return Read("ListTakeovers", [&]() -> HRESULT {
    // Tells an unknown document, which is an error, from one that was never taken over, which
    // gives an empty list.
    HRESULT hr = Require(Kind::Document, id);
    if (FAILED(hr)) return hr;
    VelSQLiteStatement query(*db_,
                             "SELECT taken_at, login, machine, pid, from_login, from_machine, from_pid, from_since,"
                             " reason FROM reservation_takeovers WHERE document_id = ?1 ORDER BY seq");
    query.Bind(1, id);
    std::vector<VelPLMTakeover> result;
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) {
      VelPLMTakeover takeover;
      takeover.documentId = id;
      takeover.date = DateText(query.ColumnInt(0));
      // The date of the takeover is also the start of the new holder's reservation, as Reserve
      // writes the same time to both.
      takeover.by = {query.ColumnText(1), query.ColumnText(2), static_cast<int>(query.ColumnInt(3)), takeover.date};
      takeover.from = {query.ColumnText(4), query.ColumnText(5), static_cast<int>(query.ColumnInt(6)),
                       DateText(query.ColumnInt(7))};
      // Any stored text other than the one for HolderGone is read as TimedOut.
      takeover.reason = query.ColumnText(8) == ReasonText(VelPLMTakeoverReason::HolderGone)
                            ? VelPLMTakeoverReason::HolderGone
                            : VelPLMTakeoverReason::TimedOut;
      result.push_back(takeover);
    }
    // The loop also ends on an error, so the rows gathered so far are handed out only when the
    // statement ran to its end.
    if (rc != SQLITE_DONE) return DbFail(rc);
    takeovers.swap(result);
    return S_OK;
  });
}

// Linking a pair that is already linked changes nothing and returns S_FALSE, which still passes
// SUCCEEDED; callers that care must compare with S_OK.
HRESULT VelPLMSQLiteStore::AttachDocument(const std::string& productId, const std::string& documentId) {
  return Change("AttachDocument", [&]() -> HRESULT {
    // Both ids are checked first, so that an unknown one is reported as such and not as a failed
    // insert.
    HRESULT hr = Require(Kind::Product, productId);
    if (SUCCEEDED(hr)) hr = Require(Kind::Document, documentId);
    if (FAILED(hr)) return hr;
    VelSQLiteStatement link(*db_,
                            "INSERT INTO document_links (product_id, document_id) VALUES (?1, ?2)"
                            " ON CONFLICT (product_id, document_id) DO NOTHING");
    link.Bind(1, productId).Bind(2, documentId);
    const int rc = link.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    return db_->Changes() == 1 ? S_OK : S_FALSE;
  });
}

// The counterpart of AttachDocument: S_FALSE means that both objects exist but were not linked.
// The document itself stays.
HRESULT VelPLMSQLiteStore::DetachDocument(const std::string& productId, const std::string& documentId) {
  return Change("DetachDocument", [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Product, productId);
    if (SUCCEEDED(hr)) hr = Require(Kind::Document, documentId);
    if (FAILED(hr)) return hr;
    VelSQLiteStatement unlink(*db_, "DELETE FROM document_links WHERE product_id = ?1 AND document_id = ?2");
    unlink.Bind(1, productId).Bind(2, documentId);
    const int rc = unlink.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    return db_->Changes() == 1 ? S_OK : S_FALSE;
  });
}

HRESULT VelPLMSQLiteStore::ListDocuments(const std::string& productId, std::vector<std::string>& documentIds) {
  return Read("ListDocuments", [&]() -> HRESULT {
    // A product without documents gives an empty list and S_OK; an unknown product is an error.
    HRESULT hr = Require(Kind::Product, productId);
    if (FAILED(hr)) return hr;
    VelSQLiteStatement query(*db_, "SELECT document_id FROM document_links WHERE product_id = ?1 ORDER BY seq");
    query.Bind(1, productId);
    std::vector<std::string> result;
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) result.push_back(query.ColumnText(0));
    if (rc != SQLITE_DONE) return DbFail(rc);
    // The caller's list is replaced as a whole, not appended to, and keeps its old content if the
    // query fails.
    documentIds.swap(result);
    return S_OK;
  });
}
