// Products, representations, their content and iterations, on the server.
// A state (the current one of a representation, or an iteration) names its
// content by the id of a row of contents; the rows of contents come and go
// with the last state that names them (the schema's triggers), so the code
// here only ever adds contents and moves names.
#include "VelPLMPostgresStore.h"

#include "VelPLMContentKey.h"
#include "VelPLMPhysicalId.h"
#include "VelPostgresConnection.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Stores representations, their placement in products and the history of their meshes. A save
// encodes the mesh, finds or adds its bytes by digest, files the replaced state as an iteration
// under its old stamp and points the representation at the new content. RestoreIteration does the
// reverse exchange with an older state. Reading goes through ReadContent, which decodes a mesh
// piece by piece. SaveState, AddContent and KeepIteration open no frame themselves and rely on the
// Change frame of their caller.
HRESULT VelPLMPostgresStore::CreateRepresentation(const std::string& type, const VelPLMAttributes& attributes,
                                                  const std::string& representationType, bool flag,
                                                  std::string& id) {
  return InFrame("CreateRepresentation", Frame::Change, [&]() -> HRESULT {
    // Kept apart from the caller's id until both inserts have succeeded.
    std::string newId;
    HRESULT hr = InsertObject(type, attributes, newId);
    if (SUCCEEDED(hr)) {
      hr = Ran(db_->Run("INSERT INTO representations (id, rep_type, flag) VALUES ($1, $2, $3)",
                        VelPostgresParams().Text(newId).Text(representationType).Int(flag ? 1 : 0)));
    }
    if (FAILED(hr)) return hr;
    id = newId;
    return S_OK;
  });
}

// The flag is stored as an integer, 1 or 0 from CreateRepresentation, and any value other than 0
// is read as true.
HRESULT VelPLMPostgresStore::GetRepresentationKind(const std::string& id, std::string& representationType,
                                                   bool& flag) {
  return InFrame("GetRepresentationKind", Frame::Read, [&]() -> HRESULT {
    const VelPostgresResult query =
        db_->Run("SELECT rep_type, flag FROM representations WHERE id = $1", VelPostgresParams().Text(id));
    const HRESULT hr = FindRow(query, "representation", "id", id);
    if (FAILED(hr)) return hr;
    representationType = query.Text(0, 0);
    flag = query.Int(0, 1) != 0;
    return S_OK;
  });
}

// Every call draws a new physical id for the placement, which is what tells instances apart. The
// row written here is also what makes DeleteObject refuse to delete the representation.
HRESULT VelPLMPostgresStore::AddRepresentationInstance(const std::string& productId,
                                                       const std::string& representationId,
                                                       std::string& instanceId) {
  return InFrame("AddRepresentationInstance", Frame::Change, [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Product, productId);
    if (SUCCEEDED(hr)) hr = Require(Kind::Representation, representationId);
    if (FAILED(hr)) return hr;
    const std::string newId = VelPLMNewPhysicalId();
    hr = Ran(db_->Run("INSERT INTO rep_instances (id, product_id, rep_id) VALUES ($1, $2, $3)",
                      VelPostgresParams().Text(newId).Text(productId).Text(representationId)));
    if (FAILED(hr)) return hr;
    instanceId = newId;
    return S_OK;
  });
}

// Lists the placements in the order of seq. The Require call separates an unknown product, which
// fails, from one without representations, which gives an empty list.
HRESULT VelPLMPostgresStore::ListRepresentationInstances(const std::string& productId,
                                                         std::vector<VelPLMRepInstance>& instances) {
  return InFrame("ListRepresentationInstances", Frame::Read, [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Product, productId);
    if (FAILED(hr)) return hr;
    const VelPostgresResult query = db_->Run("SELECT id, rep_id FROM rep_instances WHERE product_id = $1 ORDER BY seq",
                                             VelPostgresParams().Text(productId));
    if (!query.Ok()) return DbFail(query);
    std::vector<VelPLMRepInstance> result;
    for (int row = 0; row < query.Rows(); ++row) result.push_back({query.Text(row, 0), query.Text(row, 1)});
    instances.swap(result);
    return S_OK;
  });
}

namespace {

// The current state of a representation: its content (when it has one), its
// manual flag, stamp and date.
constexpr const char* kCurrentStateQuery =
    "SELECT r.content_id, r.manual, o.stamp, o.modified FROM representations r"
    " JOIN objects o ON o.id = r.id WHERE r.id = $1";

// The state a save or restore is about to replace, held in memory because the row itself gets
// overwritten. The content id has a meaning only while hasContent is true; a representation that
// was never saved has none.
struct CurrentState {
  bool hasContent = false;
  std::int64_t content = 0;
  std::int64_t manual = 0;
  std::string stamp;
  std::string modified;
};

// Tied to the column order of kCurrentStateQuery. The caller must have made sure that row 0
// exists.
CurrentState CurrentStateOf(const VelPostgresResult& row) {
  return {!row.IsNull(0, 0), row.Int(0, 0), row.Int(0, 1), row.Text(0, 2), row.Text(0, 3)};
}

}  // namespace

// Finds the content by its digest and inserts it only when there is none, so equal digests share
// one row: the same mesh saved to two representations is stored once and named twice. The bytes
// themselves are not compared. It must run within a Change frame.
HRESULT VelPLMPostgresStore::AddContent(const std::string& bytes, const std::string& digest,
                                        std::int64_t& contentId) {
  // The write turn keeps the content found here from going before the
  // state that is to name it does.
  const VelPostgresResult find =
      db_->Run("SELECT id FROM contents WHERE digest = $1", VelPostgresParams().Bytes(digest.data(), digest.size()));
  if (!find.Ok()) return DbFail(find);
  if (find.Rows() == 1) {
    contentId = find.Int(0, 0);
    return S_OK;
  }
  const VelPostgresResult insert =
      db_->Run("INSERT INTO contents (digest, data) VALUES ($1, $2) RETURNING id",
               VelPostgresParams().Bytes(digest.data(), digest.size()).Bytes(bytes.data(), bytes.size()));
  // RETURNING delivers the new id with the insert itself, so an answer without exactly one row
  // counts as a failure as well.
  if (!insert.Ok() || insert.Rows() != 1) return DbFail(insert);
  contentId = insert.Int(0, 0);
  return S_OK;
}

// Files a replaced state as an iteration. The stamp is the one the state carried while it was
// current, so references to it still find it; modified is that state's own date, and saved is the
// moment it was replaced.
HRESULT VelPLMPostgresStore::KeepIteration(const std::string& stamp, const std::string& representationId,
                                           const std::string& modified, const std::string& saved,
                                           std::int64_t manual, std::int64_t contentId) {
  return Ran(db_->Run("INSERT INTO iterations (stamp, rep_id, modified, saved, manual, content_id)"
                      " VALUES ($1, $2, $3, $4, $5, $6)",
                      VelPostgresParams()
                          .Text(stamp)
                          .Text(representationId)
                          .Text(modified)
                          .Text(saved)
                          .Int(manual)
                          .Int(contentId)));
}

// Takes bytes and digest either both set or both null; null means a new state with the content it
// already has. Suppose the state S1 names content 7 and the new mesh gets content 9: an iteration
// S1 naming 7 is filed, and the representation names 9 under a new stamp S2. With null pointers
// the iteration is the same, but S2 names 7 again.
HRESULT VelPLMPostgresStore::SaveState(const std::string& id, const std::string* bytes, const std::string* digest,
                                       std::string& stamp) {
  // Read before Touch, because the iteration has to carry the stamp and the date of the state
  // being replaced, not the new ones.
  const VelPostgresResult current = db_->Run(kCurrentStateQuery, VelPostgresParams().Text(id));
  HRESULT hr = FindRow(current, "representation", "id", id);
  if (FAILED(hr)) return hr;
  const CurrentState old = CurrentStateOf(current);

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
  // When there is a content and no new bytes, neither branch below runs and the old id is written
  // back unchanged.
  std::int64_t content = old.content;
  if (bytes != nullptr) {
    hr = AddContent(*bytes, *digest, content);
  } else if (!old.hasContent) {
    // Saving again what was never saved gives the empty mesh.
    std::string empty;
    if (FAILED(VelEncodePLMMesh(VelPLMMesh(), empty))) return Fail(E_FAIL, "cannot encode the empty mesh");
    hr = AddContent(empty, VelPLMContentKey(empty.data(), empty.size()), content);
  }
  if (FAILED(hr)) return hr;
  // The manual mark belonged to the replaced state and went into its iteration, so the new state
  // starts without it.
  hr = Ran(db_->Run("UPDATE representations SET content_id = $1, manual = 0 WHERE id = $2",
                    VelPostgresParams().Int(content).Text(id)));
  if (FAILED(hr)) return hr;
  stamp = next.text;
  return S_OK;
}

// The outer Read frame covers the encoding and the digest, and the inner Change frame only the
// save. A malformed mesh is thus refused before this method sends any statement. The digest is
// taken over the encoded bytes, so meshes share a content when their encodings agree. Both strings
// live in the outer lambda and outlast the inner call that gets pointers to them.
HRESULT VelPLMPostgresStore::SaveRepresentation(const std::string& id, const VelPLMMesh& mesh, std::string& stamp) {
  return InFrame("SaveRepresentation", Frame::Read, [&]() -> HRESULT {
    // Encoded and keyed before the write turn is taken: it is held for the
    // writes only.
    std::string bytes;
    if (FAILED(VelEncodePLMMesh(mesh, bytes)))
      return Fail(E_INVALIDARG, "the mesh is malformed (partial vertex or triangle, or an index out of range)");
    const std::string digest = VelPLMContentKey(bytes.data(), bytes.size());
    return InFrame("SaveRepresentation", Frame::Change, [&] { return SaveState(id, &bytes, &digest, stamp); });
  });
}

// Gives the representation a new stamp without sending a mesh, and files the previous state as an
// iteration if there was one.
HRESULT VelPLMPostgresStore::SaveRepresentationAgain(const std::string& id, std::string& stamp) {
  return InFrame("SaveRepresentationAgain", Frame::Change, [&] { return SaveState(id, nullptr, nullptr, stamp); });
}

// Expects three neighbouring columns from column on: the content's id, its length and its first
// piece. S_FALSE means that the content is absent or cannot be decoded, which callers turn into a
// message naming what they were reading. A failing code means that the reading itself did not
// succeed.
HRESULT VelPLMPostgresStore::ReadContent(const VelPostgresResult& found, int column, VelPLMMesh& mesh) {
  if (found.IsNull(0, column)) return S_FALSE;  // a state names a content that is gone
  const std::int64_t contentId = found.Int(0, column);
  const std::size_t size = static_cast<std::size_t>(found.Int(0, column + 1));
  // The bytes come piece after piece straight into the mesh's arrays; the
  // piece that the finding statement brought serves first.
  const char* window = found.Data(0, column + 2);
  std::size_t windowStart = 0;
  std::size_t windowSize = found.Size(0, column + 2);
  // Content that fits in the first piece needs no further statement. For anything longer, pieces
  // read by separate statements must share a snapshot; where the frame offers one statement only,
  // the read stops here and needsSnapshot_ records the cause, which sets this E_FAIL apart from
  // damage.
  if (windowSize < size && oneStatement_) {
    needsSnapshot_ = true;
    return E_FAIL;
  }
  // Declared outside the callback because window points into its memory between calls. Assigning a
  // new result ends the old window, so window is set again right after each fetch.
  VelPostgresResult piece;
  // The decoder learns no more than false from the callback. The actual error travels past it in
  // this variable.
  HRESULT failure = S_OK;
  const HRESULT decoded = VelDecodePLMMesh(
      size,
      [&](void* to, std::size_t count, std::size_t offset) {
        char* out = static_cast<char*>(to);
        while (count > 0) {
          // Offsets count from the start of the content, and the window covers windowStart up to,
          // but not including, windowStart + windowSize. A jump in either direction simply loads a
          // new window.
          if (offset < windowStart || offset >= windowStart + windowSize) {
            // substring counts from 1 while offset counts from 0: offset 1,000 is asked for as
            // position 1,001. The new window begins exactly at the byte that is wanted next.
            piece = db_->Run("SELECT substring(data FROM $2 FOR $3) FROM contents WHERE id = $1",
                             VelPostgresParams()
                                 .Int(contentId)
                                 .Int(static_cast<std::int64_t>(offset) + 1)
                                 .Int(static_cast<std::int64_t>(kPiece)));
            if (!piece.Ok()) {
              failure = DbFail(piece);
              return false;
            }
            // An empty piece must end the read: with a window of size 0 nothing would be copied,
            // count would never fall and the loop would not finish.
            if (piece.Rows() != 1 || piece.IsNull(0, 0) || piece.Size(0, 0) == 0) {
              failure = Fail(E_FAIL, "a content changed while it was read in pieces");
              return false;
            }
            window = piece.Data(0, 0);
            windowStart = offset;
            windowSize = piece.Size(0, 0);
          }
          // A request may run past the end of the window. With a window of bytes 0 to 99, offset
          // 90 and count 30, this pass copies 10 bytes, and the next one fetches from position 101
          // for the remaining 20.
          const std::size_t taken = std::min(count, windowStart + windowSize - offset);
          std::memcpy(out, window + (offset - windowStart), taken);
          out += taken;
          offset += taken;
          count -= taken;
        }
        return true;
      },
      mesh);
  // Looked at before the decoder's result, since a failed fetch makes decoding fail too and would
  // otherwise be reported as damaged content.
  if (FAILED(failure)) return failure;
  return SUCCEEDED(decoded) ? S_OK : S_FALSE;
}

// S_FALSE means that the representation exists but was never saved, and mesh is then left alone.
// The query selects both r.content_id and c.id so that this case, where the first is NULL, can be
// told from a named content whose row is absent, where only the second is.
HRESULT VelPLMPostgresStore::GetRepresentationContent(const std::string& id, VelPLMMesh& mesh) {
  return InFrame("GetRepresentationContent", Frame::Snapshot, [&]() -> HRESULT {
    const VelPostgresResult query = db_->Run(
        "SELECT r.content_id, c.id, octet_length(c.data), substring(c.data FROM 1 FOR $2)"
        " FROM representations r LEFT JOIN contents c ON c.id = r.content_id WHERE r.id = $1",
        VelPostgresParams().Text(id).Int(static_cast<std::int64_t>(kPiece)));
    const HRESULT hr = FindRow(query, "representation", "id", id);
    if (FAILED(hr)) return hr;
    if (query.IsNull(0, 0)) return S_FALSE;
    const HRESULT read = ReadContent(query, 1, mesh);
    // Turned into an error here because S_FALSE from this method already means never saved.
    if (read == S_FALSE) return Fail(E_FAIL, "the content of representation \"" + id + "\" is damaged");
    return read;
  });
}

// Lists the replaced states, sorted by stamp, without reading any mesh. The current state is not
// among them, so a representation saved once gives an empty list.
HRESULT VelPLMPostgresStore::ListIterations(const std::string& id, std::vector<VelPLMIteration>& iterations) {
  return InFrame("ListIterations", Frame::Read, [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Representation, id);
    if (FAILED(hr)) return hr;
    const VelPostgresResult query =
        db_->Run("SELECT stamp, modified, saved, manual FROM iterations WHERE rep_id = $1 ORDER BY stamp",
                 VelPostgresParams().Text(id));
    if (!query.Ok()) return DbFail(query);
    std::vector<VelPLMIteration> result;
    for (int row = 0; row < query.Rows(); ++row) {
      VelPLMIteration iteration;
      iteration.representationId = id;
      iteration.stamp = query.Text(row, 0);
      iteration.modified = query.Text(row, 1);
      iteration.saved = query.Text(row, 2);
      iteration.manual = query.Int(row, 3) != 0;
      result.push_back(std::move(iteration));
    }
    iterations.swap(result);
    return S_OK;
  });
}

namespace {

// The metadata of an iteration from the first four columns of row: rep_id,
// modified, saved, manual.
VelPLMIteration IterationOf(const VelPostgresResult& row, const std::string& stamp) {
  VelPLMIteration iteration;
  iteration.representationId = row.Text(0, 0);
  iteration.stamp = stamp;
  iteration.modified = row.Text(0, 1);
  iteration.saved = row.Text(0, 2);
  iteration.manual = row.Int(0, 3) != 0;
  return iteration;
}

}  // namespace

// Reads metadata and first piece in one statement and decodes into a local mesh. The two outputs
// are assigned together at the end, so a damaged content leaves both untouched.
HRESULT VelPLMPostgresStore::GetIteration(const std::string& stamp, VelPLMIteration& iteration, VelPLMMesh& mesh) {
  return InFrame("GetIteration", Frame::Snapshot, [&]() -> HRESULT {
    const VelPostgresResult query = db_->Run(
        "SELECT i.rep_id, i.modified, i.saved, i.manual, c.id, octet_length(c.data), substring(c.data FROM 1 FOR $2)"
        " FROM iterations i LEFT JOIN contents c ON c.id = i.content_id WHERE i.stamp = $1",
        VelPostgresParams().Text(stamp).Int(static_cast<std::int64_t>(kPiece)));
    HRESULT hr = FindRow(query, "iteration", "stamp", stamp);
    if (FAILED(hr)) return hr;
    VelPLMMesh content;
    // The content columns begin at 4, since columns 0 to 3 are the metadata that IterationOf
    // reads.
    hr = ReadContent(query, 4, content);
    if (hr == S_FALSE) return Fail(E_FAIL, "the content of iteration \"" + stamp + "\" is damaged");
    if (FAILED(hr)) return hr;
    iteration = IterationOf(query, stamp);
    mesh = std::move(content);
    return S_OK;
  });
}

// Leaves the contents table out, so it answers even for an iteration whose content GetIteration
// would report as damaged.
HRESULT VelPLMPostgresStore::GetIterationInfo(const std::string& stamp, VelPLMIteration& iteration) {
  return InFrame("GetIterationInfo", Frame::Read, [&]() -> HRESULT {
    const VelPostgresResult query = db_->Run(
        "SELECT rep_id, modified, saved, manual FROM iterations WHERE stamp = $1", VelPostgresParams().Text(stamp));
    const HRESULT hr = FindRow(query, "iteration", "stamp", stamp);
    if (FAILED(hr)) return hr;
    iteration = IterationOf(query, stamp);
    return S_OK;
  });
}

// The stamp may name an iteration or the current state of a representation, and the iterations are
// tried first. A mark set on the current state is not lost at the next save, because SaveState
// passes it on to the iteration it files.
HRESULT VelPLMPostgresStore::MakeIterationManual(const std::string& stamp) {
  return InFrame("MakeIterationManual", Frame::Change, [&]() -> HRESULT {
    const VelPostgresResult iteration =
        db_->Run("UPDATE iterations SET manual = 1 WHERE stamp = $1", VelPostgresParams().Text(stamp));
    if (!iteration.Ok()) return DbFail(iteration);
    if (iteration.Changes() == 1) return S_OK;
    // The inner query searches all objects, but the UPDATE touches representations only. The stamp
    // of a document, for example, changes no row and ends as unknown below.
    const VelPostgresResult current = db_->Run(
        "UPDATE representations SET manual = 1 WHERE id = (SELECT id FROM objects WHERE stamp = $1)",
        VelPostgresParams().Text(stamp));
    if (!current.Ok()) return DbFail(current);
    if (current.Changes() == 1) return S_OK;
    return FailUnknown("iteration or representation", "stamp", stamp);
  });
}

// Exchanges the current state with an iteration. If iteration S1 names content 7 and the current
// state S3 names 9, then afterwards the representation names 7 under S1, a new iteration S3 names
// 9, and the iteration S1 is gone. The state that was replaced can thus be restored in the same
// way.
HRESULT VelPLMPostgresStore::RestoreIteration(const std::string& stamp) {
  return InFrame("RestoreIteration", Frame::Change, [&]() -> HRESULT {
    const VelPostgresResult wanted =
        db_->Run("SELECT rep_id, modified, manual, content_id FROM iterations WHERE stamp = $1",
                 VelPostgresParams().Text(stamp));
    HRESULT hr = FindRow(wanted, "iteration", "stamp", stamp);
    if (FAILED(hr)) return hr;
    const std::string repId = wanted.Text(0, 0);
    const std::string wantedModified = wanted.Text(0, 1);
    const std::int64_t wantedManual = wanted.Int(0, 2);
    const std::int64_t wantedContent = wanted.Int(0, 3);

    const VelPostgresResult current = db_->Run(kCurrentStateQuery, VelPostgresParams().Text(repId));
    if (!current.Ok()) return DbFail(current);
    // The iteration names its representation, so no row here is a damaged
    // database, not an unknown stamp.
    if (current.Rows() != 1) return Fail(E_FAIL, "the iteration's representation is gone");
    const CurrentState replaced = CurrentStateOf(current);

    // Every content keeps a holder at every step: the replaced state is kept
    // before the representation takes the iteration's content, and the
    // iteration goes only once the representation holds it.
    if (replaced.hasContent) {
      // Only the date of this stamp is used, as the time of replacement. The object itself is
      // given the iteration's old stamp below, which is why SaveState's Touch is not called here.
      Stamp now;
      hr = NextStamp(now);
      if (SUCCEEDED(hr))
        hr = KeepIteration(replaced.stamp, repId, replaced.modified, now.date, replaced.manual, replaced.content);
      if (FAILED(hr)) return hr;
    }
    // The restored state comes back with its own stamp: a reader that
    // recorded that stamp sees the state it recorded.
    hr = Ran(db_->Run("UPDATE objects SET stamp = $1, modified = $2 WHERE id = $3",
                      VelPostgresParams().Text(stamp).Text(wantedModified).Text(repId)));
    if (SUCCEEDED(hr)) {
      // The manual mark returns with the state it belonged to, unlike in a save, which clears it.
      hr = Ran(db_->Run("UPDATE representations SET content_id = $1, manual = $2 WHERE id = $3",
                        VelPostgresParams().Int(wantedContent).Int(wantedManual).Text(repId)));
    }
    // From here on the stamp names the current state again, so GetIteration no longer finds it,
    // while MakeIterationManual still does through the objects table.
    if (SUCCEEDED(hr)) hr = Ran(db_->Run("DELETE FROM iterations WHERE stamp = $1", VelPostgresParams().Text(stamp)));
    return hr;
  });
}
