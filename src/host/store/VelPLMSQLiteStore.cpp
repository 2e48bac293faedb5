// Opening the database (and bringing its schema up to date with the
// migrations of VelPLMSQLiteSchema.h), and the frame that every operation
// runs in.
#include "VelPLMSQLiteStore.h"

#include "VelPLMContentKey.h"
#include "VelPLMPhysicalId.h"
#include "VelPLMSQLiteSchema.h"
#include "VelPLMStampText.h"
#include "VelPLMStoreLocation.h"
#include "VelSQLiteDatabase.h"
#include "VelSQLiteStatement.h"
#include "VelSQLiteTransaction.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

VelPLMStore::~VelPLMStore() = default;

namespace {

std::string Describe(const std::string& path, const std::string& what) {
  return "PLM database " + path + ": " + what;
}

// The tables of each schema version (index 0: none), found by running the
// migrations on an empty database in memory, so that they can never disagree
// with the migrations.
const std::vector<std::set<std::string>>& TablesOfVersions();

// Names of the database's own tables and other schema entries, without
// SQLite's internal ones.
int ReadNames(VelSQLiteDatabase& db, const char* sql, std::set<std::string>& names) {
  VelSQLiteStatement query(db, sql);
  int rc;
  while ((rc = query.Step()) == SQLITE_ROW) names.insert(query.ColumnText(0));
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

constexpr const char* kTablesQuery =
    "SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_'";
constexpr const char* kEntriesQuery =
    "SELECT type || ' ' || name FROM sqlite_master WHERE substr(name, 1, 7) <> 'sqlite_'";

// What a file holds, as far as opening needs to know. Read inside one
// transaction, so that the version and the tables are of one state.
struct Schema {
  std::int64_t version = 0;
  std::set<std::string> tables;
  std::set<std::string> entries;  // every schema entry: "table t", "index i", ...
};

int ReadSchema(VelSQLiteDatabase& db, Schema& schema) {
  {
    VelSQLiteStatement version(db, "PRAGMA user_version");
    const int rc = version.Step();
    if (rc != SQLITE_ROW) return rc;
    schema.version = version.ColumnInt(0);
  }
  int rc = ReadNames(db, kTablesQuery, schema.tables);
  if (rc == SQLITE_OK) rc = ReadNames(db, kEntriesQuery, schema.entries);
  return rc;
}

std::string List(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Why a file with schema may not be opened as a PLM database; the empty text
// when it may.
std::string Refusal(const Schema& schema, int known) {
  if (schema.version > known) {
    return "schema version " + std::to_string(schema.version) + " is newer than this program's (" +
           std::to_string(known) + ")";
  }
  if (schema.version < 0) {
    return "it is the database of another program (schema version " + std::to_string(schema.version) + ")";
  }
  if (schema.version == 0) {
    // Nothing at all may become a PLM database; anything else is somebody's.
    if (schema.entries.empty()) return std::string();
    return "it is the database of another program (it holds " + List(schema.entries) + ")";
  }
  const std::set<std::string>& expected = TablesOfVersions()[static_cast<std::size_t>(schema.version)];
  if (schema.tables == expected) return std::string();
  return "it is not a PLM database of schema version " + std::to_string(schema.version) + ": its tables are " +
         List(schema.tables);
}

const std::vector<std::set<std::string>>& TablesOfVersions() {
  static const std::vector<std::set<std::string>> tables = [] {
    VelSQLiteDatabase db;
    std::string error;
    if (db.Open(":memory:", VelSQLiteDatabase::Mode::Create, error) != SQLITE_OK)
      throw std::runtime_error("cannot make the schema in memory: " + error);
    if (VelPLMRegisterContentKey(db.Handle()) != SQLITE_OK)
      throw std::runtime_error("cannot make the schema in memory: " + db.ErrorMessage());
    std::vector<std::set<std::string>> result(1);  // version 0: no table
    for (const VelPLMSQLiteMigration& migration : VelPLMSQLiteMigrations()) {
      for (const char* sql : migration.statements) {
        if (db.Exec(sql) != SQLITE_OK) throw std::runtime_error("a migration fails: " + db.ErrorMessage());
      }
      // Versions follow one another from 1, so the entry goes at its version.
      if (result.size() != static_cast<std::size_t>(migration.version))
        throw std::runtime_error("the migrations are not numbered 1, 2, ...");
      std::set<std::string> names;
      if (ReadNames(db, kTablesQuery, names) != SQLITE_OK) throw std::runtime_error(db.ErrorMessage());
      result.push_back(names);
    }
    return result;
  }();
  return tables;
}

std::uint32_t BigEndian32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

// What the first 100 bytes of an SQLite file say, read past SQLite, which
// would read (and might recover into) a damaged file.
struct Header {
  bool wal = false;  // the file is in WAL mode
};

// The empty text when the file of size bytes at path has a sound SQLite
// header and is as long as it says; else what is wrong with it.
std::string CheckHeader(const std::string& path, std::uintmax_t size, Header& header) {
  constexpr std::size_t kHeaderSize = 100;
  if (size < kHeaderSize) {
    return "it is not a database: " + std::to_string(size) + " bytes are too few (a damaged or cut-short file)";
  }
  unsigned char bytes[kHeaderSize] = {};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes), kHeaderSize)) return "cannot read the file";
  static const char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return "it is not a database (not an SQLite file)";
  const std::uint32_t pageSize = bytes[16] == 0 && bytes[17] == 1 ? 65536u : (unsigned{bytes[16]} << 8) | bytes[17];
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0 || bytes[18] < 1 || bytes[18] > 2 ||
      bytes[19] < 1 || bytes[19] > 2) {
    return "it is not a database (its SQLite header is damaged)";
  }
  header.wal = bytes[18] == 2;
  // The page count is valid when its "valid for" number equals the change
  // counter; every writer since SQLite 3.7.0 keeps it so.
  const std::uint32_t pages = BigEndian32(bytes + 28);
  if (pages != 0 && BigEndian32(bytes + 92) == BigEndian32(bytes + 24) &&
      size < static_cast<std::uintmax_t>(pages) * pageSize) {
    return "it is not a whole database: " + std::to_string(size) + " bytes where its header counts " +
           std::to_string(static_cast<std::uintmax_t>(pages) * pageSize) + " (a damaged or cut-short copy)";
  }
  return std::string();
}

bool Exists(const std::string& path) {
  std::error_code code;
  return std::filesystem::exists(path, code);
}

// The empty text when path names a file that opening may use, or may make,
// in an existing folder; else what is wrong. exists and size tell what is
// there.
std::string CheckPlace(const std::string& path, bool& exists, std::uintmax_t& size) {
  namespace fs = std::filesystem;
  std::error_code code;
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  const fs::file_status folderStatus = fs::status(folder, code);
  if (!fs::exists(folderStatus)) return "the folder " + folder.string() + " does not exist";
  if (!fs::is_directory(folderStatus)) return folder.string() + " is not a folder";
  const fs::file_status status = fs::status(path, code);
  exists = fs::exists(status);
  if (!exists) return std::string();
  if (fs::is_directory(status)) return "it is a folder, not a database file";
  if (!fs::is_regular_file(status)) return "it is not a regular file";
  size = fs::file_size(path, code);
  if (code) return "cannot read the file: " + code.message();
  return std::string();
}

// Looks at the existing file at path without writing: S_OK when opening may
// go on, else E_FAIL with error set. Leaves the decision to the connection
// that opens it when a companion file shows that another process is at work
// on it (or was when it ended), since then only that connection reads it
// whole.
HRESULT Inspect(const std::string& path, std::uintmax_t size, int busyTimeoutMs, std::string& error) {
  if (size == 0 || Exists(path + "-wal")) return S_OK;
  Header header;
  std::string what = CheckHeader(path, size, header);
  if (what.empty()) {
    // Without a -wal file a WAL-mode file is written by nobody and is read
    // whole alone; reading it through SQLite's usual way would make its
    // -wal and -shm files. A rollback-mode file is read with the usual
    // locks, so that a writer's commit is never read half done.
    VelSQLiteDatabase db;
    std::string openError;
    const auto mode = header.wal ? VelSQLiteDatabase::Mode::Immutable : VelSQLiteDatabase::Mode::ReadOnly;
    if (db.Open(path, mode, openError) != SQLITE_OK) {
      what = "cannot open the file: " + openError;
    } else {
      sqlite3_busy_timeout(db.Handle(), busyTimeoutMs);
      // One read transaction: the version and the tables of one state, also
      // while another process makes the database.
      Schema schema;
      int rc = db.Exec("BEGIN");
      if (rc == SQLITE_OK) rc = ReadSchema(db, schema);
      if (rc != SQLITE_OK) {
        // A hot journal is rolled back by the connection that opens the
        // file for writing, and only then can it be read.
        if (!header.wal && Exists(path + "-journal")) return S_OK;
        what = "cannot read the file: " + db.ErrorMessage();
      } else {
        what = Refusal(schema, VelPLMSQLiteStore::SchemaVersion());
      }
    }
  }
  if (what.empty()) return S_OK;
  error = Describe(path, what);
  return E_FAIL;
}

}  // namespace

int VelPLMSQLiteStore::SchemaVersion() { return VelPLMSQLiteMigrations().back().version; }

VelPLMSQLiteStore::VelPLMSQLiteStore(std::unique_ptr<VelSQLiteDatabase> db, std::string path)
    : db_(std::move(db)), path_(std::move(path)) {}

VelPLMSQLiteStore::~VelPLMSQLiteStore() = default;

HRESULT VelPLMSQLiteStore::Open(const std::string& path, std::unique_ptr<VelPLMStore>& store, std::string& error) {
  return Open(path, Options(), store, error);
}

HRESULT VelPLMSQLiteStore::OpenDefault(std::unique_ptr<VelPLMStore>& store, std::string& error) {
  std::string path;
  HRESULT hr = VelPLMStorePath(path, error);
  if (FAILED(hr)) return hr;
  // A fresh machine has no folder at the default location yet; a location
  // chosen in the setting is used as given, so that a mistyped one fails
  // instead of starting an empty database somewhere else.
  if (!VelPLMStorePathIsChosen()) {
    std::string folderError;
    if (FAILED(VelPLMMakeStoreFolder(path, folderError))) {
      error = Describe(path, folderError);
      return E_FAIL;
    }
  }
  return Open(path, store, error);
}

HRESULT VelPLMSQLiteStore::Open(const std::string& path, const Options& options, std::unique_ptr<VelPLMStore>& store,
                                std::string& error) {
  try {
    if (path.empty()) {
      error = "PLM database: no file name given";
      return E_FAIL;
    }
    bool exists = false;
    std::uintmax_t size = 0;
    const std::string where = CheckPlace(path, exists, size);
    if (!where.empty()) {
      error = Describe(path, where);
      return E_FAIL;
    }
    if (exists && FAILED(Inspect(path, size, options.busyTimeoutMs, error))) return E_FAIL;

    auto db = std::make_unique<VelSQLiteDatabase>();
    std::string openError;
    const auto mode = exists ? VelSQLiteDatabase::Mode::ReadWrite : VelSQLiteDatabase::Mode::Create;
    if (db->Open(path, mode, openError) != SQLITE_OK) {
      error = Describe(path, "cannot open the file: " + openError);
      return E_FAIL;
    }
    if (VelPLMRegisterContentKey(db->Handle()) != SQLITE_OK) {
      error = Describe(path, "cannot prepare the connection: " + db->ErrorMessage());
      return E_FAIL;
    }
    // Until the file is accepted, closing must not checkpoint a -wal file
    // into it.
    sqlite3_db_config(db->Handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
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
    // A new database gets the largest pages, 64 KB: its contents are
    // documents and meshes of megabytes, which are then read and written in
    // a sixteenth of the page operations of the default size (a 10 MB map
    // reads in 160 pages, not 2,500). On a database that exists the setting
    // does nothing.
    if (db->Exec("PRAGMA page_size = 65536") != SQLITE_OK) return failed("cannot set the page size");
    {
      // Decided again under the write lock: another process may have made or
      // upgraded the database since it was inspected. The schema is made in
      // the file's own journal mode; WAL comes after, once the file is ours.
      VelSQLiteTransaction transaction(*db);
      if (transaction.BeginResult() != SQLITE_OK) return failed("cannot start the schema check");
      Schema schema;
      if (ReadSchema(*db, schema) != SQLITE_OK) return failed("cannot read the file");
      const std::string refusal = Refusal(schema, SchemaVersion());
      if (!refusal.empty()) {
        error = Describe(path, refusal);
        return E_FAIL;
      }
      for (const VelPLMSQLiteMigration& migration : VelPLMSQLiteMigrations()) {
        if (migration.version <= schema.version) continue;
        for (const char* sql : migration.statements) {
          if (db->Exec(sql) != SQLITE_OK) return failed("cannot upgrade the schema");
        }
      }
      if (transaction.Commit() != SQLITE_OK) return failed("cannot commit the schema");
    }
    {
      VelSQLiteStatement wal(*db, "PRAGMA journal_mode = WAL");
      if (wal.Step() != SQLITE_ROW) return failed("cannot switch the file to WAL mode");
      if (wal.ColumnText(0) != "wal") {
        error = Describe(path, "cannot switch the file to WAL mode");
        return E_FAIL;
      }
    }
    if (db->Exec("PRAGMA foreign_keys = ON") != SQLITE_OK) return failed("cannot turn foreign keys on");
    // Some builds of SQLite zero every page that a delete frees, so that a
    // put-back of a large file over one of another size writes each of its
    // pages twice: once as zeros for the old bytes, once with the new. "fast"
    // still clears what a delete leaves on the table's own pages, but leaves
    // freed pages as they are until they are used again, which costs no
    // write.
    if (db->Exec("PRAGMA secure_delete = FAST") != SQLITE_OK) return failed("cannot set how deletes clear pages");
    sqlite3_db_config(db->Handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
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
  // A write never runs in the scope's snapshot: its read transaction would
  // have to become a write one, which fails when another process wrote
  // since the snapshot was taken.
  EndSnapshot();
  ++generation_;
  // The transaction lives inside the frame's throw guard, so a throw rolls
  // it back before it becomes E_FAIL.
  const HRESULT result = Frame(what, [&]() -> HRESULT {
    VelSQLiteTransaction transaction(*db_);
    if (transaction.BeginResult() != SQLITE_OK) return DbFail(transaction.BeginResult());
    const HRESULT hr = body();
    if (FAILED(hr)) return hr;
    const int rc = transaction.Commit();
    return rc == SQLITE_OK ? hr : DbFail(rc);
  });
  // What was read inside it (its own writes, maybe undone now) is not the
  // state the reads after it see.
  ++generation_;
  return result;
}

HRESULT VelPLMSQLiteStore::Read(const char* what, const std::function<HRESULT()>& body) {
  HoldSnapshot();
  return Frame(what, body);
}

HRESULT VelPLMSQLiteStore::ChangesSince(std::uint64_t& mark, std::vector<std::string>& ids) {
  // Inside a change, what is read may still be undone.
  if (db_->InTransaction() && !snapshot_) return Fail(E_FAIL, "a change is under way");
  return Read("ChangesSince", [&]() -> HRESULT {
    std::vector<std::string> changed;
    std::uint64_t last = 0;
    bool complete = false;
    int rc;
    if (mark > 0 && mark <= static_cast<std::uint64_t>(INT64_MAX)) {
      // The entry of the earlier look comes first when it is still there.
      VelSQLiteStatement query(*db_, "SELECT seq, object_id FROM change_log WHERE seq >= ?1 ORDER BY seq");
      query.Bind(1, static_cast<std::int64_t>(mark));
      complete = true;
      while ((rc = query.Step()) == SQLITE_ROW) {
        const std::uint64_t seq = static_cast<std::uint64_t>(query.ColumnInt(0));
        if (last == 0 && seq != mark) complete = false;  // gone: pruned, or another database
        if (seq != mark) changed.push_back(query.ColumnText(1));
        last = seq;
      }
      if (rc != SQLITE_DONE) return DbFail(rc);
    }
    if (last == 0) {
      // The log is never empty: a mark past its end is not of this log.
      VelSQLiteStatement newest(*db_, "SELECT coalesce(max(seq), 0) FROM change_log");
      rc = newest.Step();
      if (rc != SQLITE_ROW) return DbFail(rc);
      last = static_cast<std::uint64_t>(newest.ColumnInt(0));
      complete = false;
    }
    mark = last;
    ids.swap(changed);
    return complete ? S_OK : S_FALSE;
  });
}

void VelPLMSQLiteStore::BeginReadScope() { ++readScopes_; }

void VelPLMSQLiteStore::EndReadScope() {
  if (readScopes_ == 0) return;
  if (--readScopes_ > 0) return;
  EndSnapshot();
  ++generation_;
}

void VelPLMSQLiteStore::HoldSnapshot() {
  // A failed statement may have ended the transaction under the scope: the
  // reads after it see another state.
  if (snapshot_ && !db_->InTransaction()) {
    snapshot_ = false;
    ++generation_;
  }
  if (readScopes_ == 0 || snapshot_ || db_->InTransaction()) return;
  snapshot_ = db_->Exec("BEGIN") == SQLITE_OK;
}

void VelPLMSQLiteStore::EndSnapshot() {
  if (!snapshot_) return;
  snapshot_ = false;
  ++generation_;
  // It wrote nothing: a commit that fails leaves nothing to keep.
  if (db_->InTransaction() && db_->Exec("COMMIT") != SQLITE_OK) db_->Exec("ROLLBACK");
}

HRESULT VelPLMSQLiteStore::Frame(const char* what, const std::function<HRESULT()>& body) {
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

  stamp.text = VelPLMStampText(micros, counter);
  if (stamp.text.empty()) return Fail(E_FAIL, "the clock is out of range");
  stamp.date = DateText(micros);
  stamp.micros = micros;
  return S_OK;
}

std::string VelPLMSQLiteStore::DateText(std::int64_t micros) { return VelPLMDateText(micros); }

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
  // The standard attributes the creator left out, empty.
  VelSQLiteStatement standard(*db_,
                              "INSERT INTO attributes (object_id, name, value) VALUES (?1, ?2, '')"
                              " ON CONFLICT (object_id, name) DO NOTHING");
  for (const char* name : kVelPLMStandardAttributes) {
    standard.Reset();
    standard.Bind(1, newId).Bind(2, std::string(name));
    const int added = standard.Run();
    if (added != SQLITE_DONE) return DbFail(added);
  }
  id = newId;
  return S_OK;
}

HRESULT VelPLMSQLiteStore::WriteAttributes(const std::string& id, const VelPLMAttributes& attributes) {
  const std::string problem = VelPLMAttributesProblem(attributes);
  if (!problem.empty()) return Fail(E_INVALIDARG, problem);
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
