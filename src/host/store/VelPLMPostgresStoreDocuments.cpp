// Documents on the server: their file, reservation (with takeovers),
// put-back and links to products.
#include "VelPLMPostgresStore.h"

#include "VelPLMStampText.h"
#include "VelPostgresConnection.h"
#include "VelProcess.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// Keeps documents in PostgreSQL across several tables: the name and reservation in documents, the
// bytes in document_files, the stamp in objects, product links in document_links and a log in
// reservation_takeovers. The methods run their statements inside InFrame, and the readers fill
// locals first, so their name, stamp and list outputs change only on success. A reservation goes
// through Reserve, which records login, machine, process and time, then PutBack, which demands
// that login before replacing the file, and ends in PutBack or Release. ReadDocumentState is the
// shared path by which whole files are read.
HRESULT VelPLMPostgresStore::CreateDocument(const VelPLMAttributes& attributes, const std::string& fileName,
                                            const std::string& bytes, std::string& id) {
  return InFrame("CreateDocument", Frame::Change, [&]() -> HRESULT {
    if (fileName.empty()) return Fail(E_INVALIDARG, "the file name is empty");
    // The new id stays in a local until the last insert has succeeded, so a failed creation leaves
    // the caller's id as it was.
    std::string newId;
    HRESULT hr = InsertObject(kVelPLMDocumentType, attributes, newId);
    if (SUCCEEDED(hr)) {
      hr = Ran(db_->Run("INSERT INTO documents (id, file_name) VALUES ($1, $2)",
                        VelPostgresParams().Text(newId).Text(fileName)));
    }
    // The row is inserted for an empty file too, because ReadDocumentState takes the absence of a
    // row here as damage.
    if (SUCCEEDED(hr)) {
      hr = Ran(db_->Run("INSERT INTO document_files (id, file) VALUES ($1, $2)",
                        VelPostgresParams().Text(newId).Bytes(bytes.data(), bytes.size())));
    }
    if (FAILED(hr)) return hr;
    id = newId;
    return S_OK;
  });
}

// Calls start once with the total length, then lets ReadPieces hand the bytes to take; a failure
// from either ends the read. The callers run it in a Snapshot frame, which it needs because a long
// file takes more than one statement and the pieces must belong to the same state.
HRESULT VelPLMPostgresStore::ReadDocumentState(const std::string& id, std::string& fileName, std::string& stamp,
                                               const std::function<HRESULT(std::size_t total)>& start,
                                               const std::function<HRESULT(const char*, std::size_t)>& take) {
  // The name, the stamp, the length and the first piece come in one
  // statement; the other pieces, if any, from the same snapshot. The file
  // is joined from its own table, so a missing one is damage, told apart
  // from an unknown document.
  const VelPostgresResult first = db_->Run(
      "SELECT d.file_name, o.stamp, octet_length(f.file), substring(f.file FROM 1 FOR $2)"
      " FROM documents d JOIN objects o ON o.id = d.id LEFT JOIN document_files f ON f.id = d.id WHERE d.id = $1",
      VelPostgresParams().Text(id).Int(static_cast<std::int64_t>(kPiece)));
  // This has to precede the column reads below, which all address row 0.
  HRESULT hr = FindRow(first, "document", "id", id);
  if (FAILED(hr)) return hr;
  // The length is NULL when the LEFT JOIN found no file. An empty file has length 0 and passes.
  if (first.IsNull(0, 2)) return Fail(E_FAIL, "the file of document \"" + id + "\" is missing");
  hr = start(static_cast<std::size_t>(first.Int(0, 2)));
  if (SUCCEEDED(hr)) {
    // Column 2 is the length, with the first piece in the column after it. The lambda binds the
    // parameters of the follow-up statement in the order id, start, length, and substring counts
    // its positions from 1.
    hr = ReadPieces(
        first, 2, "SELECT substring(file FROM $2 FOR $3) FROM document_files WHERE id = $1",
        [&](std::int64_t from, std::int64_t length) {
          VelPostgresParams params;
          params.Text(id).Int(from).Int(length);
          return params;
        },
        take);
  }
  if (FAILED(hr)) return hr;
  // Set after the last piece was taken, so a read that breaks off halfway leaves both texts
  // unchanged.
  fileName = first.Text(0, 0);
  stamp = first.Text(0, 1);
  return S_OK;
}

// Collects the pieces in a local string and swaps it into bytes at the end, which spares a second
// copy of the file and keeps the caller's bytes when the read fails.
HRESULT VelPLMPostgresStore::GetDocumentFile(const std::string& id, std::string& fileName, std::string& bytes) {
  return InFrame("GetDocumentFile", Frame::Snapshot, [&]() -> HRESULT {
    std::string name, stamp, read;
    const HRESULT hr = ReadDocumentState(
        id, name, stamp,
        [&](std::size_t total) {
          // The total is known before the first piece arrives, so the appends need not move the
          // bytes already gathered.
          read.reserve(total);
          return S_OK;
        },
        [&](const char* piece, std::size_t size) {
          read.append(piece, size);
          return S_OK;
        });
    if (FAILED(hr)) return hr;
    fileName = name;
    bytes.swap(read);
    return S_OK;
  });
}

// Asks the documents table alone, so the name can be had even when ReadDocumentState would report
// the file as missing.
HRESULT VelPLMPostgresStore::GetDocumentFileName(const std::string& id, std::string& fileName) {
  return InFrame("GetDocumentFileName", Frame::Read, [&]() -> HRESULT {
    const VelPostgresResult query =
        db_->Run("SELECT file_name FROM documents WHERE id = $1", VelPostgresParams().Text(id));
    const HRESULT hr = FindRow(query, "document", "id", id);
    if (FAILED(hr)) return hr;
    fileName = query.Text(0, 0);
    return S_OK;
  });
}

// Works as GetDocumentFile does but also returns the stamp. Both come from one snapshot, so the
// stamp describes exactly these bytes.
HRESULT VelPLMPostgresStore::GetDocumentState(const std::string& id, std::string& fileName, std::string& bytes,
                                              std::string& stamp) {
  return InFrame("GetDocumentState", Frame::Snapshot, [&]() -> HRESULT {
    std::string name, stateStamp, read;
    const HRESULT hr = ReadDocumentState(
        id, name, stateStamp,
        [&](std::size_t total) {
          read.reserve(total);
          return S_OK;
        },
        [&](const char* piece, std::size_t size) {
          read.append(piece, size);
          return S_OK;
        });
    if (FAILED(hr)) return hr;
    fileName = name;
    stamp = stateStamp;
    bytes.swap(read);
    return S_OK;
  });
}

namespace {

// The upper limit of one call to the sink, 262,144 bytes. A piece of 600,000 bytes goes out as
// 262,144, 262,144 and 75,712.
constexpr std::size_t kSinkPiece = 256 * 1024;

}  // namespace

// Passes the file on without gathering it in memory. The sink may therefore have taken bytes
// before a later piece fails; only a success code tells that the file went out whole, and fileName
// and stamp are set only then.
HRESULT VelPLMPostgresStore::StreamDocumentState(const std::string& id, const VelPLMByteSink& sink,
                                                 std::string& fileName, std::string& stamp) {
  return InFrame("StreamDocumentState", Frame::Snapshot, [&]() -> HRESULT {
    std::string name, stateStamp;
    // The sink's failure and a database failure both come back as the result of ReadDocumentState.
    // This flag tells them apart afterwards.
    bool refused = false;
    HRESULT hr = ReadDocumentState(
        id, name, stateStamp, [](std::size_t) { return S_OK; },
        [&](const char* piece, std::size_t size) {
          // Handed on in pieces small enough to stay in the processor's
          // caches on their way to the sink.
          for (std::size_t offset = 0; offset < size; offset += kSinkPiece) {
            const HRESULT taken = sink(piece + offset, std::min(kSinkPiece, size - offset));
            refused = FAILED(taken);
            if (refused) return taken;
          }
          return S_OK;
        });
    // Tested before the general failure, so that a refusal by the sink gets a message of its own.
    if (refused) return Fail(hr, "the file of document \"" + id + "\" was refused on its way out");
    if (FAILED(hr)) return hr;
    fileName = name;
    stamp = stateStamp;
    return S_OK;
  });
}

// A free document is a success with an empty holder, since '' in reserved_by is what Release and
// PutBack write. An unknown document is a failure.
HRESULT VelPLMPostgresStore::GetReservation(const std::string& id, std::string& holder) {
  return InFrame("GetReservation", Frame::Read, [&]() -> HRESULT {
    const VelPostgresResult query =
        db_->Run("SELECT reserved_by FROM documents WHERE id = $1", VelPostgresParams().Text(id));
    const HRESULT hr = FindRow(query, "document", "id", id);
    if (FAILED(hr)) return hr;
    holder = query.Text(0, 0);
    return S_OK;
  });
}

namespace {

// The four reservation columns of a document as they are stored. An empty login means that the
// document is free, and the other fields then say nothing.
struct StoredHolder {
  std::string login;
  std::string machine;
  std::int64_t pid = 0;
  std::int64_t since = 0;  // microseconds since 1970 on the stamp clock
};

// Reads four neighbouring columns of row 0, starting at first, in the fixed order login, machine,
// pid, time. A query that feeds it must select them in that order, and the caller must have made
// sure that there is a row.
StoredHolder HolderOf(const VelPostgresResult& row, int first) {
  return {row.Text(0, first), row.Text(0, first + 1), row.Int(0, first + 2), row.Int(0, first + 3)};
}

// Gives the text stored in the reason column. ListTakeovers compares stored rows with the same
// text, so rows already written would be read as timed out if the text for HolderGone changed.
const char* ReasonText(VelPLMTakeoverReason reason) {
  return reason == VelPLMTakeoverReason::HolderGone ? "holder-gone" : "timed-out";
}

// A holder process can only be asked about on its own machine; an unknown
// one (pid 0) is never judged gone.
bool HolderIsGone(const StoredHolder& holder, const std::string& machine) {
  // The conditions are tested from left to right: the range check comes before the cast to int,
  // and the process is looked up only after the machine names have matched. For a pid outside 1 to
  // INT_MAX the answer is false, which leaves the timeout as the one way to take over.
  return holder.pid > 0 && holder.pid <= INT_MAX && holder.machine == machine &&
         !VelIsProcessRunning(static_cast<int>(holder.pid));
}

}  // namespace

// Succeeds for a free document too and then returns a default VelPLMHolder, so callers must look
// at the login to see whether anyone holds it.
HRESULT VelPLMPostgresStore::GetReservationHolder(const std::string& id, VelPLMHolder& holder) {
  return InFrame("GetReservationHolder", Frame::Read, [&]() -> HRESULT {
    const VelPostgresResult query = db_->Run(
        "SELECT reserved_by, holder_machine, holder_pid, reserved_at FROM documents WHERE id = $1",
        VelPostgresParams().Text(id));
    const HRESULT hr = FindRow(query, "document", "id", id);
    if (FAILED(hr)) return hr;
    const StoredHolder stored = HolderOf(query, 0);
    VelPLMHolder read;
    // Without this test a free document, whose reserved_at is 0, would be given a date text made
    // from the year 1970.
    if (!stored.login.empty()) {
      read.login = stored.login;
      read.machine = stored.machine;
      read.pid = static_cast<int>(stored.pid);
      read.since = VelPLMDateText(stored.since);
    }
    holder = read;
    return S_OK;
  });
}

namespace {

// What a reservation for user may do with the holder it finds, at now on
// the stamp clock: take it (free, or already user's), take it over (why in
// reason), or be refused.
enum class Judgement { Take, TakeOver, Refuse };

// Decides from its arguments, the configured timeout and a look at the holder's process, and
// changes nothing in the database. The reason is written only when the answer is TakeOver. With a
// timeout of 600 seconds, a holder since 1,000,000,000 is still refused to others at
// 1,600,000,000, because the difference must exceed 600,000,000; one microsecond later it is
// TimedOut.
Judgement Judge(const StoredHolder& holder, const std::string& user, std::int64_t now, const std::string& machine,
                VelPLMTakeoverReason& reason) {
  if (holder.login.empty() || holder.login == user) return Judgement::Take;
  // Widened before the multiplication: one hour is 3,600,000,000 microseconds, which does not fit
  // in a 32-bit int.
  const std::int64_t timeout = std::int64_t{VelPLMReservationTimeoutSeconds()} * 1000000;
  // Asked before the timeout, so a holder that is both gone and overdue is recorded as gone.
  if (HolderIsGone(holder, machine)) {
    reason = VelPLMTakeoverReason::HolderGone;
  } else if (now - holder.since > timeout) {
    reason = VelPLMTakeoverReason::TimedOut;
  } else {
    return Judgement::Refuse;
  }
  return Judgement::TakeOver;
}

}  // namespace

// Judges up to twice. Outside a transaction a plain read comes first and can only refuse; the
// Change frame then reads the row again under a lock, judges anew and writes. Inside a caller's
// transaction the first look is skipped and the locked read decides alone.
HRESULT VelPLMPostgresStore::Reserve(const std::string& id, const std::string& user) {
  const std::string machine = VelGetMachineName();
  const std::int64_t pid = VelGetProcessId();
  // Shared by both looks, so that a caller gets the same code and wording whichever of them
  // refuses.
  const auto refuse = [&](const StoredHolder& holder) {
    return Fail(VEL_E_PLM_RESERVED_BY_OTHER,
                "the document \"" + id + "\" is reserved by " + holder.login + " (process " +
                    std::to_string(holder.pid) + " on " +
                    (holder.machine.empty() ? "an unknown machine" : holder.machine) + " since " +
                    VelPLMDateText(holder.since) + ")");
  };
  return InFrame("Reserve", Frame::Read, [&]() -> HRESULT {
    if (user.empty()) return Fail(E_INVALIDARG, "the user is empty");
    // The starting value is never recorded as such, because Judge sets the reason whenever it
    // answers TakeOver.
    VelPLMTakeoverReason reason = VelPLMTakeoverReason::TimedOut;
    if (!db_->InTransaction()) {
      // A document that another user plainly holds is refused from one
      // read, as it was at that moment, without taking the write turn from
      // the holder who is about to put it back.
      const VelPostgresResult seen = db_->Run(
          "SELECT d.reserved_by, d.holder_machine, d.holder_pid, d.reserved_at,"
          " (SELECT greatest(last_micros, (extract(epoch FROM clock_timestamp()) * 1000000)::bigint)"
          " FROM stamp_clock WHERE id = 1) FROM documents d WHERE d.id = $1",
          VelPostgresParams().Text(id));
      const HRESULT found = FindRow(seen, "document", "id", id);
      if (FAILED(found)) return found;
      const StoredHolder holder = HolderOf(seen, 0);
      // Take and TakeOver are only provisional at this point, since another process may reserve or
      // release the document before the row is locked below.
      if (Judge(holder, user, seen.Int(0, 4), machine, reason) == Judgement::Refuse) return refuse(holder);
    }
    return InFrame("Reserve", Frame::Change, [&]() -> HRESULT {
      // The document's row is locked from the read of its holder to the
      // commit of the new one, so that two processes, on any machines, can
      // never both see it free, nor both take it over.
      const VelPostgresResult query = db_->Run(
          "SELECT reserved_by, holder_machine, holder_pid, reserved_at FROM documents WHERE id = $1 FOR UPDATE",
          VelPostgresParams().Text(id));
      HRESULT hr = FindRow(query, "document", "id", id);
      if (FAILED(hr)) return hr;
      const StoredHolder holder = HolderOf(query, 0);
      Stamp now;
      // Drawn after the row lock is obtained, so time spent waiting for the lock counts towards
      // the holder's age. The same value goes into the takeover row and into reserved_at, which
      // makes the two agree exactly.
      hr = NextStamp(now);
      if (FAILED(hr)) return hr;
      // The earlier verdict is not reused: this one rests on the locked row, which cannot change
      // until the transaction ends.
      const Judgement judgement = Judge(holder, user, now.micros, machine, reason);
      if (judgement == Judgement::Refuse) return refuse(holder);
      // The old holder is logged from the values read under the lock, because the UPDATE below
      // overwrites them. Taking a free document, or one's own, leaves no entry.
      if (judgement == Judgement::TakeOver) {
        const std::string reasonText = ReasonText(reason);
        hr = Ran(db_->Run("INSERT INTO reservation_takeovers (document_id, taken_at, login, machine, pid,"
                          " from_login, from_machine, from_pid, from_since, reason)"
                          " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
                          VelPostgresParams()
                              .Text(id)
                              .Int(now.micros)
                              .Text(user)
                              .Text(machine)
                              .Int(pid)
                              .Text(holder.login)
                              .Text(holder.machine)
                              .Int(holder.pid)
                              .Int(holder.since)
                              .Text(reasonText)));
        if (FAILED(hr)) return hr;
      }
      // The same login taking it again moves it to this process, so that the
      // holder named is the one that runs.
      const VelPostgresResult take = db_->Run(
          "UPDATE documents SET reserved_by = $1, holder_machine = $2, holder_pid = $3, reserved_at = $4"
          " WHERE id = $5",
          VelPostgresParams().Text(user).Text(machine).Int(pid).Int(now.micros).Text(id));
      if (!take.Ok()) return DbFail(take);
      return take.Changes() == 1 ? S_OK : FailUnknown("document", "id", id);
    });
  });
}

// Replaces the whole file on behalf of the holder. With release false the reservation stays
// exactly as it was, including reserved_at, so its timeout goes on running from the last Reserve
// and not from this save.
HRESULT VelPLMPostgresStore::PutBack(const std::string& id, const std::string& user, const std::string& bytes,
                                     bool release, std::string& stamp) {
  return InFrame("PutBack", Frame::Change, [&]() -> HRESULT {
    if (user.empty()) return Fail(E_INVALIDARG, "the user is empty");
    // The login condition sits in the write of the reservation, which comes
    // first: a holder whose reservation was taken over is refused before
    // any byte of the file is sent. The release goes in the same write.
    const VelPostgresResult hold = db_->Run(
        "UPDATE documents SET"
        " reserved_by = CASE WHEN $1::integer <> 0 THEN '' ELSE reserved_by END,"
        " holder_machine = CASE WHEN $1::integer <> 0 THEN '' ELSE holder_machine END,"
        " holder_pid = CASE WHEN $1::integer <> 0 THEN 0 ELSE holder_pid END,"
        " reserved_at = CASE WHEN $1::integer <> 0 THEN 0 ELSE reserved_at END"
        " WHERE id = $2 AND reserved_by = $3",
        VelPostgresParams().Int(release ? 1 : 0).Text(id).Text(user));
    HRESULT hr = Reserved(hold, id, VEL_E_PLM_NOT_HOLDER,
                          "the document \"" + id + "\" is not reserved by \"" + user + "\"");
    if (FAILED(hr)) return hr;
    const VelPostgresResult put = db_->Run("UPDATE document_files SET file = $1 WHERE id = $2",
                                           VelPostgresParams().Bytes(bytes.data(), bytes.size()).Text(id));
    if (!put.Ok()) return DbFail(put);
    // An UPDATE that matches no row is no error to the server, so the count has to be looked at.
    // Otherwise the document would get a new stamp without any file having been stored.
    if (put.Changes() != 1) return Fail(E_FAIL, "the file of document \"" + id + "\" is missing");
    // Comes last, so that a new stamp is handed out only after the new bytes are in.
    return FinishSave(id, stamp);
  });
}

// Releasing a document that is already free succeeds, so a repeated call does no harm. An empty
// user needs no check of its own, because it matches nothing but free documents. All four columns
// are cleared together, which keeps a free row without traces of its last holder.
HRESULT VelPLMPostgresStore::Release(const std::string& id, const std::string& user) {
  return InFrame("Release", Frame::Change, [&]() -> HRESULT {
    const VelPostgresResult release = db_->Run(
        "UPDATE documents SET reserved_by = '', holder_machine = '', holder_pid = 0, reserved_at = 0"
        " WHERE id = $1 AND (reserved_by = '' OR reserved_by = $2)",
        VelPostgresParams().Text(id).Text(user));
    return Reserved(release, id, VEL_E_PLM_NOT_HOLDER, "the document \"" + id + "\" is reserved by another user");
  });
}

// The Require call tells an unknown document, which fails, from one that was never taken over,
// which gives an empty list and S_OK.
HRESULT VelPLMPostgresStore::ListTakeovers(const std::string& id, std::vector<VelPLMTakeover>& takeovers) {
  return InFrame("ListTakeovers", Frame::Read, [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Document, id);
    if (FAILED(hr)) return hr;
    const VelPostgresResult query = db_->Run(
        "SELECT taken_at, login, machine, pid, from_login, from_machine, from_pid, from_since, reason"
        " FROM reservation_takeovers WHERE document_id = $1 ORDER BY seq",
        VelPostgresParams().Text(id));
    if (!query.Ok()) return DbFail(query);
    std::vector<VelPLMTakeover> result;
    for (int row = 0; row < query.Rows(); ++row) {
      VelPLMTakeover takeover;
      takeover.documentId = id;
      takeover.date = VelPLMDateText(query.Int(row, 0));
      // The new holder's reservation began with the takeover, so its start is the takeover's own
      // date. The former holder below keeps the time at which its reservation had begun.
      takeover.by = {query.Text(row, 1), query.Text(row, 2), static_cast<int>(query.Int(row, 3)), takeover.date};
      takeover.from = {query.Text(row, 4), query.Text(row, 5), static_cast<int>(query.Int(row, 6)),
                       VelPLMDateText(query.Int(row, 7))};
      // A stored reason other than the holder-gone text is read as TimedOut.
      takeover.reason = query.Text(row, 8) == ReasonText(VelPLMTakeoverReason::HolderGone)
                            ? VelPLMTakeoverReason::HolderGone
                            : VelPLMTakeoverReason::TimedOut;
      result.push_back(takeover);
    }
    takeovers.swap(result);
    return S_OK;
  });
}

// Returns S_OK for a new link and S_FALSE for one that was there already. Both ids are checked
// first, so S_FALSE cannot stand for an unknown product or document.
HRESULT VelPLMPostgresStore::AttachDocument(const std::string& productId, const std::string& documentId) {
  return InFrame("AttachDocument", Frame::Change, [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Product, productId);
    if (SUCCEEDED(hr)) hr = Require(Kind::Document, documentId);
    if (FAILED(hr)) return hr;
    const VelPostgresResult link = db_->Run(
        "INSERT INTO document_links (product_id, document_id) VALUES ($1, $2)"
        " ON CONFLICT (product_id, document_id) DO NOTHING",
        VelPostgresParams().Text(productId).Text(documentId));
    if (!link.Ok()) return DbFail(link);
    return link.Changes() == 1 ? S_OK : S_FALSE;
  });
}

// Removes the link and leaves product and document in place. S_FALSE says that the two were not
// linked; a caller that tests with SUCCEEDED will not see the difference.
HRESULT VelPLMPostgresStore::DetachDocument(const std::string& productId, const std::string& documentId) {
  return InFrame("DetachDocument", Frame::Change, [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Product, productId);
    if (SUCCEEDED(hr)) hr = Require(Kind::Document, documentId);
    if (FAILED(hr)) return hr;
    const VelPostgresResult unlink = db_->Run("DELETE FROM document_links WHERE product_id = $1 AND document_id = $2",
                                              VelPostgresParams().Text(productId).Text(documentId));
    if (!unlink.Ok()) return DbFail(unlink);
    return unlink.Changes() == 1 ? S_OK : S_FALSE;
  });
}

// Lists the ids in the order of seq. A product without documents gives an empty list and S_OK, and
// on failure the caller's list stays as it was.
HRESULT VelPLMPostgresStore::ListDocuments(const std::string& productId, std::vector<std::string>& documentIds) {
  return InFrame("ListDocuments", Frame::Read, [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Product, productId);
    if (FAILED(hr)) return hr;
    const VelPostgresResult query =
        db_->Run("SELECT document_id FROM document_links WHERE product_id = $1 ORDER BY seq",
                 VelPostgresParams().Text(productId));
    if (!query.Ok()) return DbFail(query);
    std::vector<std::string> result;
    for (int row = 0; row < query.Rows(); ++row) result.push_back(query.Text(row, 0));
    documentIds.swap(result);
    return S_OK;
  });
}
