// Opening the database on its server (and bringing its schema up to date
// with the migrations of VelPLMPostgresSchema.h), and the frame that every
// operation runs in.
#include "VelPLMPostgresStore.h"

#include "VelPLMPhysicalId.h"
#include "VelPLMPostgresSchema.h"
#include "VelPLMStampText.h"
#include "VelPostgresConnection.h"
#include "VelPostgresTransaction.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <set>
#include <string>
#include <utility>

namespace {

std::string Describe(const std::string& server, const std::string& what) {
  return "PLM database " + (server.empty() ? std::string("server") : server) + ": " + what;
}

std::string List(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The write turn is taken with the transaction, before anything is read.
constexpr const char* kChangeBegin = "BEGIN; SELECT 1 FROM stamp_clock WHERE id = 1 FOR UPDATE";
constexpr const char* kSnapshotBegin = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";

// Why a schema holding tables at version (0 when it has no schema_version)
// may not be opened as a PLM database; the empty text when it may.
std::string Refusal(const std::string& schema, const std::set<std::string>& tables, std::int64_t version, int known) {
  if (version > known) {
    return "schema " + schema + " is of schema version " + std::to_string(version) + ", newer than this program's (" +
           std::to_string(known) + ")";
  }
  if (version == 0) {
    if (tables.empty()) return std::string();
    return "it is the database of another program (schema " + schema + " holds " + List(tables) + ")";
  }
  for (const VelPLMPostgresMigration& migration : VelPLMPostgresMigrations()) {
    if (migration.version != version) continue;
    const std::set<std::string> expected(migration.tables.begin(), migration.tables.end());
    if (tables == expected) return std::string();
    return "schema " + schema + " is not a PLM database of schema version " + std::to_string(version) +
           ": its tables are " + List(tables);
  }
  return "schema " + schema + " claims schema version " + std::to_string(version) +
         ", which no PLM database on a server has";
}

}  // namespace

int VelPLMPostgresStore::SchemaVersion() { return VelPLMPostgresMigrations().back().version; }

VelPLMPostgresStore::VelPLMPostgresStore(std::unique_ptr<VelPostgresConnection> db) : db_(std::move(db)) {}

VelPLMPostgresStore::~VelPLMPostgresStore() = default;

HRESULT VelPLMPostgresStore::Open(const std::string& uri, std::unique_ptr<VelPLMStore>& store, std::string& error) {
  try {
    auto db = std::make_unique<VelPostgresConnection>();
    std::string reason;
    if (!db->Connect(uri, reason)) {
      error = Describe(db->ServerName(), reason);
      return E_FAIL;
    }
    const auto refuse = [&](const std::string& what) {
      error = Describe(db->ServerName(), what);
      return E_FAIL;
    };
    const auto failed = [&](const std::string& what, const VelPostgresResult& result) {
      return refuse(what + ": " + (db->IsBroken() ? db->ErrorMessage() : result.Error()));
    };
    // Texts are UTF-8 everywhere in the system; a database of another
    // encoding would change or refuse them.
    const std::string encoding = db->ServerSetting("server_encoding");
    if (encoding != "UTF8") {
      return refuse("the database's encoding is " + encoding +
                    ", not UTF8 (make it with CREATE DATABASE ... ENCODING 'UTF8')");
    }
    VelPostgresTransaction transaction(*db, "BEGIN");
    if (!transaction.Began()) return failed("cannot start the schema check", transaction.BeginResult());
    // Two processes opening a new database at once: the second waits here
    // for the first to make the schema, then finds it made.
    const VelPostgresResult lock =
        db->Run("SELECT 1 FROM (SELECT pg_advisory_xact_lock(2053318, hashtext(coalesce(current_schema(), '')))) l");
    if (!lock.Ok()) return failed("cannot start the schema check", lock);
    const VelPostgresResult current = db->Run("SELECT current_schema(), current_setting('search_path')");
    if (!current.Ok() || current.Rows() != 1) return failed("cannot read the schema", current);
    if (current.IsNull(0, 0)) {
      return refuse("the search path (" + current.Text(0, 1) +
                    ") names no schema that exists, so there is none to keep the tables in");
    }
    const std::string schema = current.Text(0, 0);
    const VelPostgresResult listed = db->Run(
        "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
        " WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'f')");
    if (!listed.Ok()) return failed("cannot read the schema", listed);
    std::set<std::string> tables;
    for (int row = 0; row < listed.Rows(); ++row) tables.insert(listed.Text(row, 0));
    std::int64_t version = 0;
    if (tables.count("schema_version") == 1) {
      const VelPostgresResult stored = db->Run("SELECT version FROM schema_version WHERE id = 1");
      if (!stored.Ok()) return failed("cannot read the schema version", stored);
      if (stored.Rows() != 1) return refuse("schema " + schema + " has a schema_version table without a version");
      version = stored.Int(0, 0);
      if (version < 1) return refuse("schema " + schema + " claims schema version " + std::to_string(version));
    }
    const std::string refusal = Refusal(schema, tables, version, SchemaVersion());
    if (!refusal.empty()) return refuse(refusal);
    for (const VelPLMPostgresMigration& migration : VelPLMPostgresMigrations()) {
      if (migration.version <= version) continue;
      for (const char* sql : migration.statements) {
        const VelPostgresResult made = db->Exec(sql);
        if (!made.Ok()) return failed("cannot make the tables in schema " + schema, made);
      }
    }
    std::string commitError;
    if (!transaction.Commit(commitError)) return refuse("cannot commit the schema: " + commitError);
    store.reset(new VelPLMPostgresStore(std::move(db)));
    error.clear();
    return S_OK;
  } catch (const std::exception& e) {
    error = Describe(std::string(), e.what());
    return E_FAIL;
  }
}

// ---- The frame of every operation ----

HRESULT VelPLMPostgresStore::Fail(HRESULT hr, const std::string& message) {
  lastError_ = std::string(operation_) + ": " + message;
  return hr;
}

HRESULT VelPLMPostgresStore::DbFail(const VelPostgresResult& result) {
  const std::string message = db_->IsBroken() ? "the connection to the server was lost: " + db_->ErrorMessage()
                                              : result.Error();
  return Fail(E_FAIL, Describe(db_->ServerName(), message));
}

HRESULT VelPLMPostgresStore::FailUnknown(const char* thing, const char* key, const std::string& value) {
  return Fail(E_INVALIDARG, std::string("no ") + thing + " has the " + key + " \"" + value + "\"");
}

HRESULT VelPLMPostgresStore::FindRow(const VelPostgresResult& result, const char* thing, const char* key,
                                     const std::string& value) {
  if (!result.Ok()) return DbFail(result);
  if (result.Rows() == 0) return FailUnknown(thing, key, value);
  return S_OK;
}

HRESULT VelPLMPostgresStore::Ran(const VelPostgresResult& result) { return result.Ok() ? S_OK : DbFail(result); }

HRESULT VelPLMPostgresStore::Reserved(const VelPostgresResult& update, const std::string& id, HRESULT refused,
                                      const std::string& refusal) {
  if (!update.Ok()) return DbFail(update);
  if (update.Changes() == 1) return S_OK;
  // Nothing written: either the document is unknown or the condition refused.
  const HRESULT hr = Require(Kind::Document, id);
  if (FAILED(hr)) return hr;
  return Fail(refused, refusal);
}

HRESULT VelPLMPostgresStore::RunOnce(Frame frame, const std::function<HRESULT()>& body) {
  if (frame == Frame::Read || (frame == Frame::Snapshot && (db_->InTransaction() || oneStatement_))) return body();
  if (frame == Frame::Snapshot) {
    // A value that comes whole with the statement that finds it is of one
    // state without a transaction around it: the snapshot is opened only
    // for a value that needs more pieces (ReadPieces, ReadContent say so
    // before they hand anything out), and the body then runs again in it.
    struct OneStatement {
      explicit OneStatement(bool& flag) : flag_(flag) { flag_ = true; }
      ~OneStatement() { flag_ = false; }
      bool& flag_;
    };
    needsSnapshot_ = false;
    HRESULT hr;
    {
      const OneStatement first(oneStatement_);
      hr = body();
    }
    if (!needsSnapshot_) return hr;
    lastError_.clear();
  }
  // The transaction lives inside the frame's throw guard, so a throw rolls
  // it back before it becomes E_FAIL.
  VelPostgresTransaction transaction(*db_, frame == Frame::Change ? kChangeBegin : kSnapshotBegin);
  if (!transaction.Began()) return DbFail(transaction.BeginResult());
  const HRESULT hr = body();
  if (FAILED(hr)) return hr;
  std::string error;
  if (!transaction.Commit(error)) return Fail(E_FAIL, Describe(db_->ServerName(), error));
  return hr;
}

HRESULT VelPLMPostgresStore::InFrame(const char* what, Frame frame, const std::function<HRESULT()>& body) {
  const char* outer = operation_;
  operation_ = what;
  lastError_.clear();
  const bool outermost = depth_ == 0;
  ++depth_;
  HRESULT hr = E_FAIL;
  for (int attempt = 1;; ++attempt) {
    try {
      if (outermost && db_->IsBroken()) {
        std::string error;
        if (!db_->Reconnect(error)) {
          hr = Fail(E_FAIL, Describe(db_->ServerName(), error));
          break;
        }
      }
      if (frame == Frame::Change) {
        // A write never runs in the scope's read-only snapshot: it ends it
        // and runs as outside a scope.
        EndSnapshot();
        ++generation_;
      } else {
        HoldSnapshot();
      }
      const std::uint64_t answers = db_->Answers();
      hr = RunOnce(frame, body);
      // What was read inside a change (its own writes, maybe undone now)
      // is not the state the reads after it see.
      if (frame == Frame::Change) ++generation_;
      // Nothing reached the server: the connection was gone before this
      // operation (a server restarted while this process was idle).
      if (outermost && attempt == 1 && FAILED(hr) && db_->IsBroken() && db_->Answers() == answers) {
        lastError_.clear();
        continue;
      }
    } catch (const std::exception& e) {
      hr = Fail(E_FAIL, e.what());
    }
    break;
  }
  --depth_;
  if (SUCCEEDED(hr)) lastError_.clear();
  operation_ = outer;
  return hr;
}

HRESULT VelPLMPostgresStore::ChangesSince(std::uint64_t& mark, std::vector<std::string>& ids) {
  // Inside a change, what is read may still be undone.
  if (depth_ > 0 || (db_->InTransaction() && !snapshot_)) {
    lastError_ = "ChangesSince: a change is under way";
    return E_FAIL;
  }
  ids.clear();
  mark = 1;
  lastError_.clear();
  return S_FALSE;
}

void VelPLMPostgresStore::BeginReadScope() { ++readScopes_; }

void VelPLMPostgresStore::EndReadScope() {
  if (readScopes_ == 0) return;
  if (--readScopes_ > 0) return;
  EndSnapshot();
  ++generation_;
}

void VelPLMPostgresStore::HoldSnapshot() {
  // A lost connection (or a statement that aborted the transaction) ends
  // the snapshot: the reads after it see another state.
  if (snapshot_ && (!db_->InTransaction() || db_->TransactionFailed())) {
    EndSnapshot();
  }
  if (readScopes_ == 0 || snapshot_ || db_->InTransaction() || db_->IsBroken()) return;
  snapshot_ = db_->Exec(kSnapshotBegin).Ok();
  // A begin that failed half way may still have opened the transaction.
  if (!snapshot_ && db_->InTransaction()) db_->Exec("ROLLBACK");
}

void VelPLMPostgresStore::EndSnapshot() {
  if (!snapshot_) return;
  snapshot_ = false;
  ++generation_;
  // It wrote nothing: a commit or a rollback ends it alike.
  if (db_->InTransaction()) db_->Exec(db_->TransactionFailed() ? "ROLLBACK" : "COMMIT");
}

HRESULT VelPLMPostgresStore::Atomically(const std::function<HRESULT()>& work) {
  return InFrame("Atomically", Frame::Change, [&]() -> HRESULT {
    const HRESULT hr = work();
    // Keep the inner operation's message when the work failed through one.
    if (FAILED(hr) && lastError_.empty()) return Fail(hr, "the work failed");
    return hr;
  });
}

HRESULT VelPLMPostgresStore::Require(Kind kind, const std::string& id) {
  static const char* const queries[] = {
      "SELECT 1 FROM objects WHERE id = $1",
      "SELECT 1 FROM objects WHERE id = $1",
      "SELECT 1 FROM representations WHERE id = $1",
      "SELECT 1 FROM documents WHERE id = $1",
  };
  static const char* const names[] = {"object", "product", "representation", "document"};
  const int which = static_cast<int>(kind);
  return FindRow(db_->Run(queries[which], VelPostgresParams().Text(id)), names[which], "id", id);
}

HRESULT VelPLMPostgresStore::NextStamp(Stamp& stamp) {
  // The write turn holds this row already; the server's clock is the one
  // clock of every machine on the database.
  const VelPostgresResult next = db_->Run(
      "UPDATE stamp_clock SET last_micros = greatest(last_micros + 1,"
      " (extract(epoch FROM clock_timestamp()) * 1000000)::bigint), counter = counter + 1"
      " WHERE id = 1 RETURNING last_micros, counter");
  if (!next.Ok()) return DbFail(next);
  if (next.Rows() != 1) return Fail(E_FAIL, "the stamp clock is missing");
  const std::int64_t micros = next.Int(0, 0);
  stamp.text = VelPLMStampText(micros, next.Int(0, 1));
  stamp.date = VelPLMDateText(micros);
  stamp.micros = micros;
  if (stamp.text.empty()) return Fail(E_FAIL, "the clock is out of range");
  return S_OK;
}

HRESULT VelPLMPostgresStore::Touch(const std::string& id, Stamp& stamp) {
  HRESULT hr = NextStamp(stamp);
  if (FAILED(hr)) return hr;
  const VelPostgresResult update = db_->Run("UPDATE objects SET stamp = $1, modified = $2 WHERE id = $3",
                                            VelPostgresParams().Text(stamp.text).Text(stamp.date).Text(id));
  if (!update.Ok()) return DbFail(update);
  if (update.Changes() != 1) return FailUnknown("object", "id", id);
  return S_OK;
}

HRESULT VelPLMPostgresStore::FinishSave(const std::string& id, std::string& stamp) {
  Stamp next;
  const HRESULT hr = Touch(id, next);
  if (FAILED(hr)) return hr;
  stamp = next.text;
  return S_OK;
}

HRESULT VelPLMPostgresStore::InsertObject(const std::string& type, const VelPLMAttributes& attributes,
                                          std::string& id) {
  if (type.empty()) return Fail(E_INVALIDARG, "the PLM type is empty");
  Stamp stamp;
  HRESULT hr = NextStamp(stamp);
  if (FAILED(hr)) return hr;
  const std::string newId = VelPLMNewPhysicalId();
  hr = Ran(db_->Run("INSERT INTO objects (id, type, created, modified, stamp) VALUES ($1, $2, $3, $3, $4)",
                    VelPostgresParams().Text(newId).Text(type).Text(stamp.date).Text(stamp.text)));
  if (SUCCEEDED(hr)) hr = WriteAttributes(newId, attributes);
  if (FAILED(hr)) return hr;
  // The standard attributes the creator left out, empty.
  for (const char* name : kVelPLMStandardAttributes) {
    const std::string standard = name;
    hr = Ran(db_->Run("INSERT INTO attributes (object_id, name, value) VALUES ($1, $2, '')"
                      " ON CONFLICT (object_id, name) DO NOTHING",
                      VelPostgresParams().Text(newId).Text(standard)));
    if (FAILED(hr)) return hr;
  }
  id = newId;
  return S_OK;
}

HRESULT VelPLMPostgresStore::WriteAttributes(const std::string& id, const VelPLMAttributes& attributes) {
  const std::string problem = VelPLMAttributesProblem(attributes);
  if (!problem.empty()) return Fail(E_INVALIDARG, problem);
  for (const auto& attribute : attributes) {
    const HRESULT hr = Ran(db_->Run("INSERT INTO attributes (object_id, name, value) VALUES ($1, $2, $3)"
                                    " ON CONFLICT (object_id, name) DO UPDATE SET value = excluded.value",
                                    VelPostgresParams().Text(id).Text(attribute.first).Text(attribute.second)));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT VelPLMPostgresStore::ReadPieces(const VelPostgresResult& first, int column, const char* piece,
                                        const std::function<VelPostgresParams(std::int64_t, std::int64_t)>& params,
                                        const std::function<HRESULT(const char*, std::size_t)>& take) {
  const std::int64_t total = first.Int(0, column);
  std::int64_t done = static_cast<std::int64_t>(first.Size(0, column + 1));
  if (done < total && oneStatement_) {
    needsSnapshot_ = true;
    return E_FAIL;
  }
  HRESULT hr = done > 0 ? take(first.Data(0, column + 1), static_cast<std::size_t>(done)) : S_OK;
  while (SUCCEEDED(hr) && done < total) {
    const VelPostgresResult next =
        db_->Run(piece, params(done + 1, std::min<std::int64_t>(static_cast<std::int64_t>(kPiece), total - done)));
    if (!next.Ok()) return DbFail(next);
    if (next.Rows() != 1 || next.IsNull(0, 0) || next.Size(0, 0) == 0)
      return Fail(E_FAIL, "a value changed while it was read in pieces");
    hr = take(next.Data(0, 0), next.Size(0, 0));
    done += static_cast<std::int64_t>(next.Size(0, 0));
  }
  return hr;
}
