// Documents: their file, reservation, put-back and links to products.
#include "VelPLMSQLiteStore.h"

#include "VelSQLiteDatabase.h"
#include "VelSQLiteStatement.h"

#include <sqlite3.h>

HRESULT VelPLMSQLiteStore::CreateDocument(const VelPLMAttributes& attributes, const std::string& fileName,
                                          const std::string& bytes, std::string& id) {
  return Change("CreateDocument", [&]() -> HRESULT {
    if (fileName.empty()) return Fail(E_INVALIDARG, "the file name is empty");
    std::string newId;
    HRESULT hr = InsertObject(kVelPLMDocumentType, attributes, newId);
    if (FAILED(hr)) return hr;
    VelSQLiteStatement insert(*db_, "INSERT INTO documents (id, file_name, file) VALUES (?1, ?2, ?3)");
    insert.Bind(1, newId).Bind(2, fileName).BindBlob(3, bytes.data(), bytes.size());
    const int rc = insert.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
    id = newId;
    return S_OK;
  });
}

HRESULT VelPLMSQLiteStore::GetDocumentFile(const std::string& id, std::string& fileName, std::string& bytes) {
  return Read("GetDocumentFile", [&]() -> HRESULT {
    VelSQLiteStatement query(*db_, "SELECT file_name, file FROM documents WHERE id = ?1");
    query.Bind(1, id);
    const HRESULT hr = FindRow(query, "document", "id", id);
    if (FAILED(hr)) return hr;
    fileName = query.ColumnText(0);
    bytes = query.ColumnBlob(1);
    return S_OK;
  });
}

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

HRESULT VelPLMSQLiteStore::Reserve(const std::string& id, const std::string& user) {
  return Change("Reserve", [&]() -> HRESULT {
    if (user.empty()) return Fail(E_INVALIDARG, "the user is empty");
    // The condition and the write are one statement inside an IMMEDIATE
    // transaction: two processes can never both see the document free.
    VelSQLiteStatement take(*db_,
                            "UPDATE documents SET reserved_by = ?1"
                            " WHERE id = ?2 AND (reserved_by = '' OR reserved_by = ?1)");
    take.Bind(1, user).Bind(2, id);
    return RunReserved(take, id, VEL_E_PLM_RESERVED_BY_OTHER,
                       "the document \"" + id + "\" is reserved by another user");
  });
}

HRESULT VelPLMSQLiteStore::PutBack(const std::string& id, const std::string& user, const std::string& bytes,
                                   bool release, std::string& stamp) {
  return Change("PutBack", [&]() -> HRESULT {
    if (user.empty()) return Fail(E_INVALIDARG, "the user is empty");
    VelSQLiteStatement put(*db_,
                           "UPDATE documents SET file = ?1,"
                           " reserved_by = CASE WHEN ?2 THEN '' ELSE reserved_by END"
                           " WHERE id = ?3 AND reserved_by = ?4");
    put.BindBlob(1, bytes.data(), bytes.size()).Bind(2, std::int64_t{release ? 1 : 0}).Bind(3, id).Bind(4, user);
    const HRESULT hr = RunReserved(put, id, VEL_E_PLM_NOT_HOLDER,
                                   "the document \"" + id + "\" is not reserved by \"" + user + "\"");
    if (FAILED(hr)) return hr;
    return FinishSave(id, stamp);
  });
}

HRESULT VelPLMSQLiteStore::Release(const std::string& id, const std::string& user) {
  return Change("Release", [&]() -> HRESULT {
    VelSQLiteStatement release(*db_,
                               "UPDATE documents SET reserved_by = ''"
                               " WHERE id = ?1 AND (reserved_by = '' OR reserved_by = ?2)");
    release.Bind(1, id).Bind(2, user);
    return RunReserved(release, id, VEL_E_PLM_NOT_HOLDER, "the document \"" + id + "\" is reserved by another user");
  });
}

HRESULT VelPLMSQLiteStore::AttachDocument(const std::string& productId, const std::string& documentId) {
  return Change("AttachDocument", [&]() -> HRESULT {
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
    HRESULT hr = Require(Kind::Product, productId);
    if (FAILED(hr)) return hr;
    VelSQLiteStatement query(*db_, "SELECT document_id FROM document_links WHERE product_id = ?1 ORDER BY seq");
    query.Bind(1, productId);
    std::vector<std::string> result;
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) result.push_back(query.ColumnText(0));
    if (rc != SQLITE_DONE) return DbFail(rc);
    documentIds.swap(result);
    return S_OK;
  });
}
