// Products, representations, their content and iterations.
#include "VelPLMSQLiteStore.h"

#include "VelSQLiteDatabase.h"
#include "VelSQLiteStatement.h"

#include "VelPLMPhysicalId.h"

#include <sqlite3.h>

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
    HRESULT hr = Require(Kind::Product, productId);
    if (FAILED(hr)) return hr;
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

HRESULT VelPLMSQLiteStore::SaveRepresentation(const std::string& id, const VelPLMMesh& mesh, std::string& stamp) {
  return Change("SaveRepresentation", [&]() -> HRESULT {
    std::string bytes;
    if (FAILED(VelEncodePLMMesh(mesh, bytes)))
      return Fail(E_INVALIDARG, "the mesh is malformed (partial vertex or triangle, or an index out of range)");
    VelSQLiteStatement current(*db_,
                               "SELECT r.content, r.manual, o.stamp, o.modified FROM representations r"
                               " JOIN objects o ON o.id = r.id WHERE r.id = ?1");
    current.Bind(1, id);
    HRESULT hr = FindRow(current, "representation", "id", id);
    if (FAILED(hr)) return hr;
    const bool hadContent = !current.ColumnIsNull(0);
    const std::string oldContent = current.ColumnBlob(0);
    const std::int64_t oldManual = current.ColumnInt(1);
    const std::string oldStamp = current.ColumnText(2);
    const std::string oldModified = current.ColumnText(3);

    // Touched before the writes, so that the kept iteration records when it
    // was replaced; the stamp goes back only once the new content is in.
    Stamp next;
    hr = Touch(id, next);
    if (FAILED(hr)) return hr;
    if (hadContent) {
      VelSQLiteStatement keep(*db_,
                              "INSERT INTO iterations (stamp, rep_id, modified, saved, manual, content)"
                              " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
      keep.Bind(1, oldStamp).Bind(2, id).Bind(3, oldModified).Bind(4, next.date).Bind(5, oldManual);
      keep.BindBlob(6, oldContent.data(), oldContent.size());
      const int rc = keep.Run();
      if (rc != SQLITE_DONE) return DbFail(rc);
    }
    VelSQLiteStatement update(*db_, "UPDATE representations SET content = ?1, manual = 0 WHERE id = ?2");
    update.BindBlob(1, bytes.data(), bytes.size()).Bind(2, id);
    const int rc = update.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    stamp = next.text;
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::GetRepresentationContent(const std::string& id, VelPLMMesh& mesh) {
  return Read("GetRepresentationContent", [&]() -> HRESULT {
    VelSQLiteStatement query(*db_, "SELECT content FROM representations WHERE id = ?1");
    query.Bind(1, id);
    const HRESULT hr = FindRow(query, "representation", "id", id);
    if (FAILED(hr)) return hr;
    if (query.ColumnIsNull(0)) return S_FALSE;
    if (FAILED(VelDecodePLMMesh(query.ColumnBlob(0), mesh)))
      return Fail(E_FAIL, "the content of representation \"" + id + "\" is damaged");
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::ListIterations(const std::string& id, std::vector<VelPLMIteration>& iterations) {
  return Read("ListIterations", [&]() -> HRESULT {
    HRESULT hr = Require(Kind::Representation, id);
    if (FAILED(hr)) return hr;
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

HRESULT VelPLMSQLiteStore::GetIteration(const std::string& stamp, VelPLMIteration& iteration, VelPLMMesh& mesh) {
  return Read("GetIteration", [&]() -> HRESULT {
    VelSQLiteStatement query(*db_,
                             "SELECT rep_id, modified, saved, manual, content FROM iterations WHERE stamp = ?1");
    query.Bind(1, stamp);
    const HRESULT hr = FindRow(query, "iteration", "stamp", stamp);
    if (FAILED(hr)) return hr;
    VelPLMMesh content;
    if (FAILED(VelDecodePLMMesh(query.ColumnBlob(4), content)))
      return Fail(E_FAIL, "the content of iteration \"" + stamp + "\" is damaged");
    iteration.representationId = query.ColumnText(0);
    iteration.stamp = stamp;
    iteration.modified = query.ColumnText(1);
    iteration.saved = query.ColumnText(2);
    iteration.manual = query.ColumnInt(3) != 0;
    mesh = std::move(content);
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::MakeIterationManual(const std::string& stamp) {
  return Change("MakeIterationManual", [&]() -> HRESULT {
    VelSQLiteStatement iteration(*db_, "UPDATE iterations SET manual = 1 WHERE stamp = ?1");
    iteration.Bind(1, stamp);
    int rc = iteration.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    if (db_->Changes() == 1) return S_OK;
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

HRESULT VelPLMSQLiteStore::RestoreIteration(const std::string& stamp) {
  return Change("RestoreIteration", [&]() -> HRESULT {
    VelSQLiteStatement wanted(*db_,
                              "SELECT rep_id, modified, manual, content FROM iterations WHERE stamp = ?1");
    wanted.Bind(1, stamp);
    const HRESULT found = FindRow(wanted, "iteration", "stamp", stamp);
    if (FAILED(found)) return found;
    const std::string repId = wanted.ColumnText(0);
    const std::string wantedModified = wanted.ColumnText(1);
    const std::int64_t wantedManual = wanted.ColumnInt(2);
    const std::string wantedContent = wanted.ColumnBlob(3);

    VelSQLiteStatement current(*db_,
                               "SELECT r.content, r.manual, o.stamp, o.modified FROM representations r"
                               " JOIN objects o ON o.id = r.id WHERE r.id = ?1");
    current.Bind(1, repId);
    // The iteration names its representation, so no row here is a damaged
    // database, not an unknown stamp.
    int rc = current.Step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? Fail(E_FAIL, "the iteration's representation is gone") : DbFail(rc);
    const bool hadContent = !current.ColumnIsNull(0);
    const std::string currentContent = current.ColumnBlob(0);
    const std::int64_t currentManual = current.ColumnInt(1);
    const std::string currentStamp = current.ColumnText(2);
    const std::string currentModified = current.ColumnText(3);

    VelSQLiteStatement drop(*db_, "DELETE FROM iterations WHERE stamp = ?1");
    drop.Bind(1, stamp);
    rc = drop.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    if (hadContent) {
      Stamp now;
      HRESULT hr = NextStamp(now);
      if (FAILED(hr)) return hr;
      VelSQLiteStatement keep(*db_,
                              "INSERT INTO iterations (stamp, rep_id, modified, saved, manual, content)"
                              " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
      keep.Bind(1, currentStamp).Bind(2, repId).Bind(3, currentModified).Bind(4, now.date).Bind(5, currentManual);
      keep.BindBlob(6, currentContent.data(), currentContent.size());
      rc = keep.Run();
      if (rc != SQLITE_DONE) return DbFail(rc);
    }
    // The restored state comes back with its own stamp: a reader that
    // recorded that stamp sees the state it recorded.
    VelSQLiteStatement object(*db_, "UPDATE objects SET stamp = ?1, modified = ?2 WHERE id = ?3");
    object.Bind(1, stamp).Bind(2, wantedModified).Bind(3, repId);
    rc = object.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    VelSQLiteStatement content(*db_, "UPDATE representations SET content = ?1, manual = ?2 WHERE id = ?3");
    content.BindBlob(1, wantedContent.data(), wantedContent.size()).Bind(2, wantedManual).Bind(3, repId);
    rc = content.Run();
    return rc == SQLITE_DONE ? S_OK : DbFail(rc);
  });
}
