// Opening the database, the schema and its migrations, and the frame that
// every operation runs in.
#include "VelPLMSQLiteStore.h"

#include "VelPLMPhysicalId.h"
#include "VelPLMStoreLocation.h"
#include "VelSQLiteDatabase.h"
#include "VelSQLiteStatement.h"
#include "VelSQLiteTransaction.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>

VelPLMStore::~VelPLMStore() = default;

namespace {

// The schema, one migration per version, in order. A migration is a list of
// fixed statements; its last one records its version. Never edit a released
// migration: add the next one.
struct Migration {
  int version;
  std::vector<const char*> statements;
};

const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> migrations = {
      {1,
       {
           // One row: the last stamp's instant (microseconds since 1970, UTC)
           // and the count of stamps made, so that stamps stay unique and
           // ordered even when the clock steps back.
           "CREATE TABLE stamp_clock ("
           " id INTEGER PRIMARY KEY CHECK (id = 1),"
           " last_micros INTEGER NOT NULL,"
           " counter INTEGER NOT NULL)",
           "INSERT INTO stamp_clock (id, last_micros, counter) VALUES (1, 0, 0)",
           // seq keeps creation order among objects created in the same
           // microsecond.
           "CREATE TABLE objects ("
           " seq INTEGER PRIMARY KEY,"
           " id TEXT NOT NULL UNIQUE CHECK (length(id) = 32),"
           " type TEXT NOT NULL CHECK (type <> ''),"
           " created TEXT NOT NULL,"
           " modified TEXT NOT NULL,"
           " stamp TEXT NOT NULL UNIQUE)",
           "CREATE INDEX objects_by_type ON objects (type, created, seq)",
           "CREATE TABLE attributes ("
           " object_id TEXT NOT NULL REFERENCES objects (id) ON DELETE CASCADE,"
           " name TEXT NOT NULL CHECK (name <> ''),"
           " value TEXT NOT NULL,"
           " PRIMARY KEY (object_id, name)) WITHOUT ROWID",
           "CREATE INDEX attributes_by_name ON attributes (name, value)",
           // content is NULL until the first save; manual is the flag of the
           // current state, carried along when iterations are restored.
           "CREATE TABLE representations ("
           " id TEXT PRIMARY KEY REFERENCES objects (id) ON DELETE CASCADE,"
           " rep_type TEXT NOT NULL,"
           " flag INTEGER NOT NULL,"
           " content BLOB,"
           " manual INTEGER NOT NULL DEFAULT 0)",
           "CREATE TABLE rep_instances ("
           " seq INTEGER PRIMARY KEY,"
           " id TEXT NOT NULL UNIQUE,"
           " product_id TEXT NOT NULL REFERENCES objects (id) ON DELETE CASCADE,"
           " rep_id TEXT NOT NULL REFERENCES representations (id))",
           "CREATE INDEX rep_instances_by_product ON rep_instances (product_id, seq)",
           "CREATE INDEX rep_instances_by_rep ON rep_instances (rep_id)",
           "CREATE TABLE iterations ("
           " seq INTEGER PRIMARY KEY,"
           " stamp TEXT NOT NULL UNIQUE,"
           " rep_id TEXT NOT NULL REFERENCES representations (id) ON DELETE CASCADE,"
           " modified TEXT NOT NULL,"
           " saved TEXT NOT NULL,"
           " manual INTEGER NOT NULL,"
           " content BLOB NOT NULL)",
           "CREATE INDEX iterations_by_rep ON iterations (rep_id, seq)",
           "CREATE TABLE documents ("
           " id TEXT PRIMARY KEY REFERENCES objects (id) ON DELETE CASCADE,"
           " file_name TEXT NOT NULL CHECK (file_name <> ''),"
           " file BLOB NOT NULL,"
           " reserved_by TEXT NOT NULL DEFAULT '')",
           "CREATE TABLE document_links ("
           " seq INTEGER PRIMARY KEY,"
           " product_id TEXT NOT NULL REFERENCES objects (id) ON DELETE CASCADE,"
           " document_id TEXT NOT NULL REFERENCES documents (id) ON DELETE CASCADE,"
           " UNIQUE (product_id, document_id))",
           "CREATE INDEX document_links_by_document ON document_links (document_id)",
           "CREATE TABLE persons ("
           " login TEXT PRIMARY KEY CHECK (login <> ''),"
           " name TEXT NOT NULL,"
           " picture BLOB NOT NULL)",
           "CREATE TABLE settings ("
           " key TEXT PRIMARY KEY CHECK (key <> ''),"
           " value TEXT NOT NULL)",
           "PRAGMA user_version = 1",
       }},
  };
  return migrations;
}

std::string Describe(const std::string& path, const std::string& what) {
  return "PLM database " + path + ": " + what;
}

// UTC parts of a count of microseconds since 1970.
bool SplitMicros(std::int64_t micros, std::tm& utc, long& fraction) {
  const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  fraction = static_cast<long>(micros % 1000000);
  return gmtime_r(&seconds, &utc) != nullptr;
}

}  // namespace

int VelPLMSQLiteStore::SchemaVersion() { return Migrations().back().version; }

VelPLMSQLiteStore::VelPLMSQLiteStore(std::unique_ptr<VelSQLiteDatabase> db, std::string path)
    : db_(std::move(db)), path_(std::move(path)) {}

VelPLMSQLiteStore::~VelPLMSQLiteStore() = default;

HRESULT VelPLMSQLiteStore::Open(const std::string& path, std::unique_ptr<VelPLMStore>& store, std::string& error) {
  return Open(path, Options(), store, error);
}

HRESULT VelPLMSQLiteStore::OpenDefault(std::unique_ptr<VelPLMStore>& store, std::string& error) {
  std::string path;
  const HRESULT hr = VelPLMStorePath(path, error);
  if (FAILED(hr)) return hr;
  return Open(path, store, error);
}

HRESULT VelPLMSQLiteStore::Open(const std::string& path, const Options& options, std::unique_ptr<VelPLMStore>& store,
                                std::string& error) {
  try {
    if (path.empty()) {
      error = "PLM database: no file name given";
      return E_FAIL;
    }
    std::string folderError;
    if (FAILED(VelPLMMakeStoreFolder(path, folderError))) {
      error = Describe(path, folderError);
      return E_FAIL;
    }
    auto db = std::make_unique<VelSQLiteDatabase>();
    std::string openError;
    if (db->Open(path, openError) != SQLITE_OK) {
      error = Describe(path, "cannot open the file: " + openError);
      return E_FAIL;
    }
    sqlite3_busy_timeout(db->Handle(), options.busyTimeoutMs);
    // sqlite opens a write-protected file read-only without saying so.
    if (sqlite3_db_readonly(db->Handle(), "main") == 1) {
      error = Describe(path, "the file is read-only");
      return E_FAIL;
    }
    const auto failed = [&](const char* what) {
      error = Describe(path, std::string(what) + ": " + db->ErrorMessage());
      return E_FAIL;
    };
    {
      // The first statement that reads the file: a damaged or foreign file
      // fails here ("file is not a database").
      VelSQLiteStatement wal(*db, "PRAGMA journal_mode = WAL");
      if (wal.Step() != SQLITE_ROW) return failed("cannot read the file");
      if (wal.ColumnText(0) != "wal") {
        error = Describe(path, "cannot switch the file to WAL mode");
        return E_FAIL;
      }
    }
    if (db->Exec("PRAGMA foreign_keys = ON") != SQLITE_OK) return failed("cannot turn foreign keys on");

    VelSQLiteTransaction transaction(*db);
    if (transaction.BeginResult() != SQLITE_OK) return failed("cannot start the schema check");
    VelSQLiteStatement versionQuery(*db, "PRAGMA user_version");
    if (versionQuery.Step() != SQLITE_ROW) return failed("cannot read the schema version");
    const std::int64_t version = versionQuery.ColumnInt(0);
    versionQuery.Reset();
    if (version > SchemaVersion()) {
      error = Describe(path, "schema version " + std::to_string(version) + " is newer than this program's (" +
                                 std::to_string(SchemaVersion()) + ")");
      return E_FAIL;
    }
    for (const Migration& migration : Migrations()) {
      if (migration.version <= version) continue;
      for (const char* sql : migration.statements) {
        if (db->Exec(sql) != SQLITE_OK) return failed("cannot upgrade the schema");
      }
    }
    if (transaction.Commit() != SQLITE_OK) return failed("cannot commit the schema");
    store.reset(new VelPLMSQLiteStore(std::move(db), path));
    error.clear();
    return S_OK;
  } catch (const std::exception& e) {
    error = Describe(path, e.what());
    return E_FAIL;
  }
}

// ---- The frame of every operation ----

HRESULT VelPLMSQLiteStore::Fail(HRESULT hr, const std::string& message) {
  lastError_ = std::string(operation_) + ": " + message;
  return hr;
}

HRESULT VelPLMSQLiteStore::DbFail(int rc) {
  std::string message = db_->ErrorMessage();
  if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
    message = "the database is locked by another process (" + message + ")";
  return Fail(E_FAIL, Describe(path_, message));
}

HRESULT VelPLMSQLiteStore::Change(const char* what, const std::function<HRESULT()>& body) {
  // The transaction lives inside the frame's throw guard, so a throw rolls
  // it back before it becomes E_FAIL.
  return Read(what, [&]() -> HRESULT {
    VelSQLiteTransaction transaction(*db_);
    if (transaction.BeginResult() != SQLITE_OK) return DbFail(transaction.BeginResult());
    const HRESULT hr = body();
    if (FAILED(hr)) return hr;
    const int rc = transaction.Commit();
    return rc == SQLITE_OK ? hr : DbFail(rc);
  });
}

HRESULT VelPLMSQLiteStore::Read(const char* what, const std::function<HRESULT()>& body) {
  const char* outer = operation_;
  operation_ = what;
  lastError_.clear();
  HRESULT hr = E_FAIL;
  try {
    hr = body();
  } catch (const std::exception& e) {
    hr = Fail(E_FAIL, e.what());
  }
  if (SUCCEEDED(hr)) lastError_.clear();
  operation_ = outer;
  return hr;
}

HRESULT VelPLMSQLiteStore::Atomically(const std::function<HRESULT()>& work) {
  return Change("Atomically", [&]() -> HRESULT {
    const HRESULT hr = work();
    // Keep the inner operation's message when the work failed through one.
    if (FAILED(hr) && lastError_.empty()) return Fail(hr, "the work failed");
    return hr;
  });
}

HRESULT VelPLMSQLiteStore::Require(Kind kind, const std::string& id) {
  static const char* const queries[] = {
      "SELECT 1 FROM objects WHERE id = ?1",
      "SELECT 1 FROM objects WHERE id = ?1",
      "SELECT 1 FROM representations WHERE id = ?1",
      "SELECT 1 FROM documents WHERE id = ?1",
  };
  static const char* const names[] = {"object", "product", "representation", "document"};
  const int which = static_cast<int>(kind);
  VelSQLiteStatement query(*db_, queries[which]);
  query.Bind(1, id);
  return FindRow(query, names[which], "id", id);
}

HRESULT VelPLMSQLiteStore::FailUnknown(const char* thing, const char* key, const std::string& value) {
  return Fail(E_INVALIDARG, std::string("no ") + thing + " has the " + key + " \"" + value + "\"");
}

HRESULT VelPLMSQLiteStore::FindRow(VelSQLiteStatement& query, const char* thing, const char* key,
                                   const std::string& value) {
  const int rc = query.Step();
  if (rc == SQLITE_ROW) return S_OK;
  if (rc == SQLITE_DONE) return FailUnknown(thing, key, value);
  return DbFail(rc);
}

HRESULT VelPLMSQLiteStore::RunReserved(VelSQLiteStatement& update, const std::string& id, HRESULT refused,
                                       const std::string& refusal) {
  const int rc = update.Run();
  if (rc != SQLITE_DONE) return DbFail(rc);
  if (db_->Changes() == 1) return S_OK;
  // Nothing written: either the document is unknown or the condition refused.
  const HRESULT hr = Require(Kind::Document, id);
  if (FAILED(hr)) return hr;
  return Fail(refused, refusal);
}

HRESULT VelPLMSQLiteStore::NextStamp(Stamp& stamp) {
  VelSQLiteStatement read(*db_, "SELECT last_micros, counter FROM stamp_clock WHERE id = 1");
  int rc = read.Step();
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? Fail(E_FAIL, "the stamp clock is missing") : DbFail(rc);
  const std::int64_t last = read.ColumnInt(0);
  const std::int64_t counter = read.ColumnInt(1) + 1;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const std::int64_t micros = now > last ? now : last + 1;
  VelSQLiteStatement write(*db_, "UPDATE stamp_clock SET last_micros = ?1, counter = ?2 WHERE id = 1");
  write.Bind(1, micros).Bind(2, counter);
  rc = write.Run();
  if (rc != SQLITE_DONE) return DbFail(rc);

  std::tm utc{};
  long fraction = 0;
  if (!SplitMicros(micros, utc, fraction)) return Fail(E_FAIL, "the clock is out of range");
  char text[64];
  // Fixed widths, so that text order is time order.
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%06ld-%010lld", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction, static_cast<long long>(counter));
  stamp.text = text;
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
  stamp.date = text;
  return S_OK;
}

HRESULT VelPLMSQLiteStore::Touch(const std::string& id, Stamp& stamp) {
  HRESULT hr = NextStamp(stamp);
  if (FAILED(hr)) return hr;
  VelSQLiteStatement update(*db_, "UPDATE objects SET stamp = ?1, modified = ?2 WHERE id = ?3");
  update.Bind(1, stamp.text).Bind(2, stamp.date).Bind(3, id);
  const int rc = update.Run();
  if (rc != SQLITE_DONE) return DbFail(rc);
  if (db_->Changes() != 1) return FailUnknown("object", "id", id);
  return S_OK;
}

HRESULT VelPLMSQLiteStore::FinishSave(const std::string& id, std::string& stamp) {
  Stamp next;
  const HRESULT hr = Touch(id, next);
  if (FAILED(hr)) return hr;
  stamp = next.text;
  return S_OK;
}

HRESULT VelPLMSQLiteStore::InsertObject(const std::string& type, const VelPLMAttributes& attributes,
                                        std::string& id) {
  if (type.empty()) return Fail(E_INVALIDARG, "the PLM type is empty");
  Stamp stamp;
  HRESULT hr = NextStamp(stamp);
  if (FAILED(hr)) return hr;
  const std::string newId = VelPLMNewPhysicalId();
  VelSQLiteStatement insert(*db_,
                            "INSERT INTO objects (id, type, created, modified, stamp) VALUES (?1, ?2, ?3, ?3, ?4)");
  insert.Bind(1, newId).Bind(2, type).Bind(3, stamp.date).Bind(4, stamp.text);
  const int rc = insert.Run();
  if (rc != SQLITE_DONE) return DbFail(rc);
  hr = WriteAttributes(newId, attributes);
  if (FAILED(hr)) return hr;
  id = newId;
  return S_OK;
}

HRESULT VelPLMSQLiteStore::WriteAttributes(const std::string& id, const VelPLMAttributes& attributes) {
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    if (attributes[i].first.empty()) return Fail(E_INVALIDARG, "an attribute name is empty");
    for (std::size_t j = 0; j < i; ++j)
      if (attributes[j].first == attributes[i].first)
        return Fail(E_INVALIDARG, "the attribute \"" + attributes[i].first + "\" is given twice");
  }
  VelSQLiteStatement upsert(*db_,
                            "INSERT INTO attributes (object_id, name, value) VALUES (?1, ?2, ?3)"
                            " ON CONFLICT (object_id, name) DO UPDATE SET value = excluded.value");
  for (const auto& attribute : attributes) {
    upsert.Reset();
    upsert.Bind(1, id).Bind(2, attribute.first).Bind(3, attribute.second);
    const int rc = upsert.Run();
    if (rc != SQLITE_DONE) return DbFail(rc);
  }
  return S_OK;
}
