// Products, representations, their content and iterations. A state (the
// current one of a representation, or an iteration) names its content by
// the id of a row of contents; the rows of contents come and go with the
// last state that names them (the schema's triggers), so the code here only
// ever adds contents and moves names.
#include "VelPLMSQLiteStore.h"

#include "VelPLMContentKey.h"
#include "VelPLMPhysicalId.h"
#include "VelSQLiteBlob.h"
#include "VelSQLiteDatabase.h"
#include "VelSQLiteStatement.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writes two rows under one id, the object and then its representation, inside one Change, so that
// a failed second insert leaves no object without its kind. content_id is not set here; that is
// how SaveState later recognises a first save. The caller's id is assigned only after both
// inserts.
HRESULT VelPLMSQLiteStore::CreateRepresentation(const std::string& type, const VelPLMAttributes& attributes,
                                                const std::string& representationType, bool flag,
                                                std::string& id) {
  return Change("CreateRepresentation", [&]() -> HRESULT {
    std::string newId;
    HRESULT hr = InsertObject(type, attributes, newId);
    if (FAILED(hr)) return hr;
    VelSQLiteStatement insert(*db_, "INSERT INTO representations (id, rep_type, flag) VALUES (?1, ?2, ?3)");
    insert.Bind(1, newId).Bind(2, representationType).Bind(3, std::int64_t{flag ? 1 : 0});
    const int rc = insert.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    id = newId;
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::GetRepresentationKind(const std::string& id, std::string& representationType,
                                                 bool& flag) {
  return Read("GetRepresentationKind", [&]() -> HRESULT {
    VelSQLiteStatement query(*db_, "SELECT rep_type, flag FROM representations WHERE id = ?1");
    query.Bind(1, id);
    const HRESULT hr = FindRow(query, "representation", "id", id);
    if (FAILED(hr)) return hr;
    representationType = query.ColumnText(0);
    flag = query.ColumnInt(1) != 0;
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::AddRepresentationInstance(const std::string& productId,
                                                     const std::string& representationId,
                                                     std::string& instanceId) {
  return Change("AddRepresentationInstance", [&]() -> HRESULT {
    // Both ids are checked against their kind before anything is written. When the product fails,
    // the second check is skipped and the product's failure is the one returned.
    HRESULT hr = Require(Kind::Product, productId);
    if (SUCCEEDED(hr)) hr = Require(Kind::Representation, representationId);
    if (FAILED(hr)) return hr;
    const std::string newId = VelPLMNewPhysicalId();
    VelSQLiteStatement insert(*db_, "INSERT INTO rep_instances (id, product_id, rep_id) VALUES (?1, ?2, ?3)");
    insert.Bind(1, newId).Bind(2, productId).Bind(3, representationId);
    const int rc = insert.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    instanceId = newId;
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::ListRepresentationInstances(const std::string& productId,
                                                       std::vector<VelPLMRepInstance>& instances) {
  return Read("ListRepresentationInstances", [&]() -> HRESULT {
    // Without this check an unknown product would look like a product with no instances, since the
    // query gives no rows for either.
    HRESULT hr = Require(Kind::Product, productId);
    if (FAILED(hr)) return hr;
    // AddRepresentationInstance does not write seq, so the order comes from the value that the
    // table gives each new row.
    VelSQLiteStatement query(*db_, "SELECT id, rep_id FROM rep_instances WHERE product_id = ?1 ORDER BY seq");
    query.Bind(1, productId);
    std::vector<VelPLMRepInstance> result;
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) result.push_back({query.ColumnText(0), query.ColumnText(1)});
    if (rc != SQLITE_DONE) return DbFail(rc);
    instances.swap(result);
    return S_OK;
  });
}

namespace {

// The current state of a representation: its content (when it has one), its
// manual flag, stamp and date.
constexpr const char* kCurrentStateQuery =
    "SELECT r.content_id, r.manual, o.stamp, o.modified FROM representations r"
    " JOIN objects o ON o.id = r.id WHERE r.id = ?1";

// A copy of one row of kCurrentStateQuery, so that the old values outlive the statement and the
// updates that overwrite them. content means something only when hasContent is true: SQLite reads
// a NULL column as the integer 0.
struct CurrentState {
  bool hasContent = false;
  std::int64_t content = 0;
  std::int64_t manual = 0;
  std::string stamp;
  std::string modified;
};

// The column numbers follow the SELECT list of kCurrentStateQuery (0 content_id, 1 manual, 2
// stamp, 3 modified), so the two must change together. The statement must be standing on a row.
CurrentState CurrentStateOf(const VelSQLiteStatement& row) {
  return {!row.ColumnIsNull(0), row.ColumnInt(0), row.ColumnInt(1), row.ColumnText(2), row.ColumnText(3)};
}

}  // namespace

// Gives the id of the row that holds these bytes, adding one only when the digest is new: if two
// representations save equal meshes, the second gets the id that the first one made. Equality is
// judged by the digest alone, so it must be the key of exactly these bytes. There is no Change in
// here; the caller must already be in one, and must then store the id in a state, which is what
// holds the row.
HRESULT VelPLMSQLiteStore::AddContent(const std::string& bytes, const std::string& digest, std::int64_t& contentId) {
  VelSQLiteStatement find(*db_, "SELECT id FROM contents WHERE digest = ?1");
  find.BindBlob(1, digest.data(), digest.size());
  int rc = find.Step();
  if (rc == SQLITE_ROW) {
    contentId = find.ColumnInt(0);
    return S_OK;
  }
  if (rc != SQLITE_DONE) return DbFail(rc);
  VelSQLiteStatement insert(*db_, "INSERT INTO contents (digest, data) VALUES (?1, ?2)");
  insert.BindBlob(1, digest.data(), digest.size()).BindBlobView(2, bytes.data(), bytes.size());
  rc = insert.Run();
  if (rc != SQLITE_DONE) return DbFail(rc);
  // Must be read straight after the insert, as the next insert on this connection would replace
  // it. It relies on the id column being SQLite's rowid.
  contentId = db_->LastInsertRowId();
  return S_OK;
}

// Stores a state that is being replaced, under the stamp it had while it was current. modified is
// when that state was saved and saved is when it was replaced: a state saved at 10:00 and replaced
// at 11:00 gets 10:00 and 11:00. It must run inside the caller's Change.
HRESULT VelPLMSQLiteStore::KeepIteration(const std::string& stamp, const std::string& representationId,
                                         const std::string& modified, const std::string& saved, std::int64_t manual,
                                         std::int64_t contentId) {
  VelSQLiteStatement keep(*db_,
                          "INSERT INTO iterations (stamp, rep_id, modified, saved, manual, content_id)"
                          " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  keep.Bind(1, stamp).Bind(2, representationId).Bind(3, modified).Bind(4, saved).Bind(5, manual).Bind(6, contentId);
  const int rc = keep.Run();
  return rc == SQLITE_DONE ? S_OK : DbFail(rc);
}

// The common part of both saves, to be called inside a Change. bytes and digest are either both
// set, for new content, or both null, to save again what is there; digest is dereferenced whenever
// bytes is set. The old state is read before Touch, because Touch gives the object its new stamp
// and the iteration must be kept under the old one. stamp is written last, so a failure leaves the
// caller's value.
HRESULT VelPLMSQLiteStore::SaveState(const std::string& id, const std::string* bytes, const std::string* digest,
                                     std::string& stamp) {
  VelSQLiteStatement current(*db_, kCurrentStateQuery);
  current.Bind(1, id);
  HRESULT hr = FindRow(current, "representation", "id", id);
  if (FAILED(hr)) return hr;
  const CurrentState old = CurrentStateOf(current);
  // Everything needed is in old by now, so the read is ended before the same rows are updated.
  current.Reset();

  // Touched before the writes, so that the kept iteration records when it
  // was replaced; the stamp goes back only once the new content is in.
  Stamp next;
  hr = Touch(id, next);
  if (FAILED(hr)) return hr;
  // The replaced state names its content before the representation lets go
  // of it, so that the content stays.
  if (old.hasContent) {
    hr = KeepIteration(old.stamp, id, old.modified, next.date, old.manual, old.content);
    if (FAILED(hr)) return hr;
  }
  // Starting from the old id lets a repeated save pass both branches below without adding content:
  // if the representation held content 7, the iteration just kept and the representation both name
  // 7 afterwards.
  std::int64_t content = old.content;
  if (bytes != nullptr) {
    hr = AddContent(*bytes, *digest, content);
  } else if (!old.hasContent) {
    // Saving again what was never saved gives the empty mesh.
    std::string empty;
    if (FAILED(VelEncodePLMMesh(VelPLMMesh(), empty))) return Fail(E_FAIL, "cannot encode the empty mesh");
    hr = AddContent(empty, VelPLMContentKey(empty.data(), empty.size()), content);
  }
  // Covers the AddContent calls above; when neither ran, hr still holds the success of an earlier
  // step.
  if (FAILED(hr)) return hr;
  // The manual flag belongs to the replaced state and went into its iteration, so the new state
  // starts without it. From this update on, old content that differs from the new is no longer
  // named by this representation's current state, only by the iteration.
  VelSQLiteStatement update(*db_, "UPDATE representations SET content_id = ?1, manual = 0 WHERE id = ?2");
  update.Bind(1, content).Bind(2, id);
  const int rc = update.Run();
  if (rc != SQLITE_DONE) return DbFail(rc);
  stamp = next.text;
  return S_OK;
}

HRESULT VelPLMSQLiteStore::SaveRepresentation(const std::string& id, const VelPLMMesh& mesh, std::string& stamp) {
  return Read("SaveRepresentation", [&]() -> HRESULT {
    // Encoded and keyed before the write lock is taken: the lock is held for
    // the writes only.
    std::string bytes;
    if (FAILED(VelEncodePLMMesh(mesh, bytes)))
      return Fail(E_INVALIDARG, "the mesh is malformed (partial vertex or triangle, or an index out of range)");
    const std::string digest = VelPLMContentKey(bytes.data(), bytes.size());
    // bytes and digest are passed by address and live in the enclosing lambda, so SaveState has to
    // finish before that lambda returns, as it does here.
    return Change("SaveRepresentation", [&] { return SaveState(id, &bytes, &digest, stamp); });
  });
}

// The two nulls tell SaveState to keep the content id it finds, or to store the empty mesh when
// there is none.
HRESULT VelPLMSQLiteStore::SaveRepresentationAgain(const std::string& id, std::string& stamp) {
  return Change("SaveRepresentationAgain", [&] { return SaveState(id, nullptr, nullptr, stamp); });
}

// Has three outcomes that callers must keep apart: S_OK, a database failure, and S_FALSE for
// content that is missing or does not decode. S_FALSE sets no error text here, because only the
// caller knows whether to name a representation or an iteration. The decoder pulls the bytes
// through the callback by offset.
HRESULT VelPLMSQLiteStore::ReadContent(std::int64_t contentId, VelPLMMesh& mesh) {
  VelSQLiteBlob blob;
  int rc = blob.Open(*db_, "contents", "data", contentId);
  if (rc == SQLITE_ERROR) return S_FALSE;  // no such row: a state names a content that is gone
  if (rc != SQLITE_OK) return DbFail(rc);
  const HRESULT decoded = VelDecodePLMMesh(
      blob.Size(),
      [&](void* to, std::size_t count, std::size_t offset) {
        rc = blob.Read(to, count, offset);
        return rc == SQLITE_OK;
      },
      mesh);
  // rc is shared with the callback and is checked before the decoder's result: a failed read also
  // stops the decoding, and would otherwise be reported as damaged content instead of a database
  // error.
  if (rc != SQLITE_OK) return DbFail(rc);
  return SUCCEEDED(decoded) ? S_OK : S_FALSE;
}

HRESULT VelPLMSQLiteStore::GetRepresentationContent(const std::string& id, VelPLMMesh& mesh) {
  return Read("GetRepresentationContent", [&]() -> HRESULT {
    // The content is read while this statement is on its row: both are of
    // one snapshot.
    VelSQLiteStatement query(*db_, "SELECT content_id FROM representations WHERE id = ?1");
    query.Bind(1, id);
    const HRESULT hr = FindRow(query, "representation", "id", id);
    if (FAILED(hr)) return hr;
    // No content id means never saved, which is a normal answer and leaves mesh untouched.
    if (query.ColumnIsNull(0)) return S_FALSE;
    const HRESULT read = ReadContent(query.ColumnInt(0), mesh);
    // Passing this S_FALSE on would tell the caller that the representation was never saved, so it
    // becomes a failure.
    if (read == S_FALSE) return Fail(E_FAIL, "the content of representation \"" + id + "\" is damaged");
    return read;
  });
}

HRESULT VelPLMSQLiteStore::ListIterations(const std::string& id, std::vector<VelPLMIteration>& iterations) {
  return Read("ListIterations", [&]() -> HRESULT {
    // Tells an unknown id, which fails, from a representation that has no iterations yet, which
    // gives an empty list.
    HRESULT hr = Require(Kind::Representation, id);
    if (FAILED(hr)) return hr;
    // Stamps have fixed widths and begin with the date, so sorting them as text gives the oldest
    // first.
    VelSQLiteStatement query(*db_,
                             "SELECT stamp, modified, saved, manual FROM iterations WHERE rep_id = ?1 ORDER BY stamp");
    query.Bind(1, id);
    std::vector<VelPLMIteration> result;
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) {
      VelPLMIteration iteration;
      iteration.representationId = id;
      iteration.stamp = query.ColumnText(0);
      iteration.modified = query.ColumnText(1);
      iteration.saved = query.ColumnText(2);
      iteration.manual = query.ColumnInt(3) != 0;
      result.push_back(std::move(iteration));
    }
    if (rc != SQLITE_DONE) return DbFail(rc);
    iterations.swap(result);
    return S_OK;
  });
}

namespace {

// The metadata of an iteration from the first four columns of row: rep_id,
// modified, saved, manual.
VelPLMIteration IterationOf(const VelSQLiteStatement& row, const std::string& stamp) {
  // The stamp comes from the caller because both queries select by it and do not return it. Each
  // query must keep these four columns first and in this order; GetIteration adds content_id after
  // them as column 4.
  VelPLMIteration iteration;
  iteration.representationId = row.ColumnText(0);
  iteration.stamp = stamp;
  iteration.modified = row.ColumnText(1);
  iteration.saved = row.ColumnText(2);
  iteration.manual = row.ColumnInt(3) != 0;
  return iteration;
}

}  // namespace

// The content is decoded into a local mesh, and both out-parameters are set only after that
// succeeded, so damaged content leaves the caller's iteration and mesh alone. The query stays on
// its row during ReadContent, which is why the metadata can still be read from it afterwards.
HRESULT VelPLMSQLiteStore::GetIteration(const std::string& stamp, VelPLMIteration& iteration, VelPLMMesh& mesh) {
  return Read("GetIteration", [&]() -> HRESULT {
    VelSQLiteStatement query(*db_,
                             "SELECT rep_id, modified, saved, manual, content_id FROM iterations WHERE stamp = ?1");
    query.Bind(1, stamp);
    HRESULT hr = FindRow(query, "iteration", "stamp", stamp);
    if (FAILED(hr)) return hr;
    VelPLMMesh content;
    hr = ReadContent(query.ColumnInt(4), content);
    if (hr == S_FALSE) return Fail(E_FAIL, "the content of iteration \"" + stamp + "\" is damaged");
    if (FAILED(hr)) return hr;
    iteration = IterationOf(query, stamp);
    mesh = std::move(content);
    return S_OK;
  });
}

// Does not touch contents, so the metadata can be read even when the content would not decode.
HRESULT VelPLMSQLiteStore::GetIterationInfo(const std::string& stamp, VelPLMIteration& iteration) {
  return Read("GetIterationInfo", [&]() -> HRESULT {
    VelSQLiteStatement query(*db_, "SELECT rep_id, modified, saved, manual FROM iterations WHERE stamp = ?1");
    query.Bind(1, stamp);
    const HRESULT hr = FindRow(query, "iteration", "stamp", stamp);
    if (FAILED(hr)) return hr;
    iteration = IterationOf(query, stamp);
    return S_OK;
  });
}

// Looks for the stamp among the iterations first and then among the current states. An iteration
// that is manual already still counts as one changed row, so marking it again gives S_OK.
HRESULT VelPLMSQLiteStore::MakeIterationManual(const std::string& stamp) {
  return Change("MakeIterationManual", [&]() -> HRESULT {
    VelSQLiteStatement iteration(*db_, "UPDATE iterations SET manual = 1 WHERE stamp = ?1");
    iteration.Bind(1, stamp);
    int rc = iteration.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    if (db_->Changes() == 1) return S_OK;
    // The stamp of a current state is in objects, not in representations. If it belongs to another
    // kind of object, such as a document, no representation has that id, no row changes, and the
    // stamp is reported as unknown.
    VelSQLiteStatement current(*db_,
                               "UPDATE representations SET manual = 1"
                               " WHERE id = (SELECT id FROM objects WHERE stamp = ?1)");
    current.Bind(1, stamp);
    rc = current.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    if (db_->Changes() == 1) return S_OK;
    return FailUnknown("iteration or representation", "stamp", stamp);
  });
}

// Swaps the current state with a kept one. If the representation is at stamp S2 with content 8 and
// S1 is an iteration with content 7, restoring S1 leaves the representation at S1 with 7 and an
// iteration S2 with 8; restoring S2 then swaps them back. A representation without current content
// just takes the iteration's state, and nothing is kept.
HRESULT VelPLMSQLiteStore::RestoreIteration(const std::string& stamp) {
  return Change("RestoreIteration", [&]() -> HRESULT {
    VelSQLiteStatement wanted(*db_,
                              "SELECT rep_id, modified, manual, content_id FROM iterations WHERE stamp = ?1");
    wanted.Bind(1, stamp);
    const HRESULT found = FindRow(wanted, "iteration", "stamp", stamp);
    if (FAILED(found)) return found;
    // Copied out because the statement is reset below and the row itself is deleted at the end.
    const std::string repId = wanted.ColumnText(0);
    const std::string wantedModified = wanted.ColumnText(1);
    const std::int64_t wantedManual = wanted.ColumnInt(2);
    const std::int64_t wantedContent = wanted.ColumnInt(3);
    wanted.Reset();

    VelSQLiteStatement current(*db_, kCurrentStateQuery);
    current.Bind(1, repId);
    // The iteration names its representation, so no row here is a damaged
    // database, not an unknown stamp.
    int rc = current.Step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? Fail(E_FAIL, "the iteration's representation is gone") : DbFail(rc);
    const CurrentState replaced = CurrentStateOf(current);
    current.Reset();

    // Every content keeps a holder at every step: the replaced state is kept
    // before the representation takes the iteration's content, and the
    // iteration goes only once the representation holds it.
    if (replaced.hasContent) {
      Stamp now;
      // Only the date is used, as the moment the current state was replaced. The representation
      // gets the iteration's stamp, not this one.
      HRESULT hr = NextStamp(now);
      if (FAILED(hr)) return hr;
      hr = KeepIteration(replaced.stamp, repId, replaced.modified, now.date, replaced.manual, replaced.content);
      if (FAILED(hr)) return hr;
    }
    // The restored state comes back with its own stamp: a reader that
    // recorded that stamp sees the state it recorded.
    VelSQLiteStatement object(*db_, "UPDATE objects SET stamp = ?1, modified = ?2 WHERE id = ?3");
    object.Bind(1, stamp).Bind(2, wantedModified).Bind(3, repId);
    rc = object.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    // Unlike a save, which clears the manual flag, a restore brings back the flag that the
    // iteration had.
    VelSQLiteStatement content(*db_, "UPDATE representations SET content_id = ?1, manual = ?2 WHERE id = ?3");
    content.Bind(1, wantedContent).Bind(2, wantedManual).Bind(3, repId);
    rc = content.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    // The stamp now belongs to the current state. If the iteration stayed, the stamp would name
    // two states, and MakeIterationManual would mark the iteration and never reach the current
    // one.
    VelSQLiteStatement drop(*db_, "DELETE FROM iterations WHERE stamp = ?1");
    drop.Bind(1, stamp);
    rc = drop.Run();
    return rc == SQLITE_DONE ? S_OK : DbFail(rc);
  });
}
