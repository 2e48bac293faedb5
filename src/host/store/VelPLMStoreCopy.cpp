// The copy of a whole PLM database: both are opened through their stores
// (which check and upgrade their schema), then read and written table by
// table, row by row, through connections of their own. The tables and
// columns are those that both schemas share at this program's version; a
// source with a table the copy does not know is refused, so that no table a
// later migration adds is ever left behind without notice.
#include "VelPLMStoreCopy.h"

#include "VelPLMStoreOpen.h"
#include "VelPostgresConnection.h"
#include "VelPostgresTransaction.h"
#include "VelSQLiteDatabase.h"

#include <sqlite3.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

enum class Kind { Int, Text, Bytes };

struct Column {
  const char* name;
  Kind kind;
};

struct Table {
  const char* name;
  std::vector<Column> columns;
  // The column whose new values the server draws from a sequence, or null.
  const char* identity;
};

// In an order that every reference follows: a row comes after the rows it
// names. The stamp clock's one row, which every database has from its
// creation, is written over rather than added.
const std::vector<Table>& Tables() {
  static const std::vector<Table> tables = {
      {"objects",
       {{"seq", Kind::Int},
        {"id", Kind::Text},
        {"type", Kind::Text},
        {"created", Kind::Text},
        {"modified", Kind::Text},
        {"stamp", Kind::Text}},
       "seq"},
      {"attributes", {{"object_id", Kind::Text}, {"name", Kind::Text}, {"value", Kind::Text}}, nullptr},
      {"contents", {{"id", Kind::Int}, {"digest", Kind::Bytes}, {"data", Kind::Bytes}}, "id"},
      {"representations",
       {{"id", Kind::Text}, {"rep_type", Kind::Text}, {"flag", Kind::Int}, {"manual", Kind::Int},
        {"content_id", Kind::Int}},
       nullptr},
      {"rep_instances", {{"seq", Kind::Int}, {"id", Kind::Text}, {"product_id", Kind::Text}, {"rep_id", Kind::Text}},
       "seq"},
      {"iterations",
       {{"seq", Kind::Int},
        {"stamp", Kind::Text},
        {"rep_id", Kind::Text},
        {"modified", Kind::Text},
        {"saved", Kind::Text},
        {"manual", Kind::Int},
        {"content_id", Kind::Int}},
       "seq"},
      {"documents",
       {{"id", Kind::Text},
        {"file_name", Kind::Text},
        {"reserved_by", Kind::Text},
        {"holder_machine", Kind::Text},
        {"holder_pid", Kind::Int},
        {"reserved_at", Kind::Int}},
       nullptr},
      {"document_files", {{"id", Kind::Text}, {"file", Kind::Bytes}}, nullptr},
      {"document_links", {{"seq", Kind::Int}, {"product_id", Kind::Text}, {"document_id", Kind::Text}}, "seq"},
      {"reservation_takeovers",
       {{"seq", Kind::Int},
        {"document_id", Kind::Text},
        {"taken_at", Kind::Int},
        {"login", Kind::Text},
        {"machine", Kind::Text},
        {"pid", Kind::Int},
        {"from_login", Kind::Text},
        {"from_machine", Kind::Text},
        {"from_pid", Kind::Int},
        {"from_since", Kind::Int},
        {"reason", Kind::Text}},
       "seq"},
      {"persons", {{"login", Kind::Text}, {"name", Kind::Text}, {"picture", Kind::Bytes}}, nullptr},
      {"settings", {{"key", Kind::Text}, {"value", Kind::Text}}, nullptr},
      {"stamp_clock", {{"id", Kind::Int}, {"last_micros", Kind::Int}, {"counter", Kind::Int}}, nullptr},
  };
  return tables;
}

bool IsStampClock(const Table& table) { return std::string(table.name) == "stamp_clock"; }

// The tables a database may hold besides those copied: its own bookkeeping.
// The change log is the record of one database's own history (which
// objects changed, for readers of that database): the copy starts its own.
bool IsBookkeeping(const std::string& name) { return name == "schema_version" || name == "change_log"; }

// The fixed texts of the statements that read and write table, made from
// the names above (never from a value).
std::string SelectOf(const Table& table) {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    sql += (i == 0 ? "" : ", ") + std::string(table.columns[i].name);
  return sql + " FROM " + table.name + " ORDER BY " + table.columns[0].name;
}

std::string WriteOf(const Table& table, char mark) {
  const auto parameter = [&](std::size_t i) { return std::string(1, mark) + std::to_string(i + 1); };
  std::string sql;
  if (IsStampClock(table)) {
    sql = std::string("UPDATE stamp_clock SET last_micros = ") + parameter(1) + ", counter = " + parameter(2) +
          " WHERE id = " + parameter(0);
    return sql;
  }
  sql = std::string("INSERT INTO ") + table.name + " (";
  std::string values;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    sql += (i == 0 ? "" : ", ") + std::string(table.columns[i].name);
    values += (i == 0 ? "" : ", ") + parameter(i);
  }
  return sql + ") VALUES (" + values + ")";
}

// One value of a row, pointing into the reading side's memory until the next
// row.
struct Value {
  bool null = false;
  std::int64_t number = 0;
  const char* data = "";
  std::size_t size = 0;
};

using Row = std::vector<Value>;

// One side of the copy: a database read or written past its store.
class Side {
 public:
  virtual ~Side() = default;
  virtual HRESULT ListTables(std::set<std::string>& names) = 0;
  virtual HRESULT BeginRead() = 0;
  virtual HRESULT Read(const Table& table, const std::function<HRESULT(const Row&)>& take) = 0;
  virtual HRESULT BeginWrite() = 0;
  // Rows of objects, contents, persons and settings.
  virtual HRESULT CountHeld(std::int64_t& rows) = 0;
  virtual HRESULT Write(const Table& table, const Row& row) = 0;
  virtual HRESULT Finish() = 0;

  const std::string& Error() const { return error_; }

 protected:
  HRESULT Fail(const std::string& what) {
    error_ = what;
    return E_FAIL;
  }
  std::string error_;
};

constexpr const char* kHeldRows =
    "SELECT (SELECT count(*) FROM objects) + (SELECT count(*) FROM contents) + (SELECT count(*) FROM persons)"
    " + (SELECT count(*) FROM settings)";

// ---- A database file ----

struct StatementDone {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDone>;

class FileSide final : public Side {
 public:
  HRESULT Open(const std::string& path, bool write) {
    std::string error;
    const auto mode = write ? VelSQLiteDatabase::Mode::ReadWrite : VelSQLiteDatabase::Mode::ReadOnly;
    if (db_.Open(path, mode, error) != SQLITE_OK) return Fail("cannot open the file: " + error);
    sqlite3_busy_timeout(db_.Handle(), 5000);
    if (write && db_.Exec("PRAGMA foreign_keys = ON") != SQLITE_OK) return DbFail("cannot turn foreign keys on");
    return S_OK;
  }
  ~FileSide() override {
    if (db_.InTransaction()) db_.Exec("ROLLBACK");
  }

  HRESULT ListTables(std::set<std::string>& names) override {
    Statement query =
        Prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_'");
    if (!query) return DbFail("cannot list the tables");
    int rc;
    while ((rc = sqlite3_step(query.get())) == SQLITE_ROW)
      names.insert(reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 0)));
    return rc == SQLITE_DONE ? S_OK : DbFail("cannot list the tables");
  }
  // One read transaction: every table of one state.
  HRESULT BeginRead() override { return db_.Exec("BEGIN") == SQLITE_OK ? S_OK : DbFail("cannot start reading"); }
  HRESULT Read(const Table& table, const std::function<HRESULT(const Row&)>& take) override {
    Statement query = Prepare(SelectOf(table).c_str());
    if (!query) return DbFail(std::string("cannot read ") + table.name);
    Row row(table.columns.size());
    int rc;
    while ((rc = sqlite3_step(query.get())) == SQLITE_ROW) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        const int column = static_cast<int>(i);
        Value& value = row[i];
        value = Value();
        value.null = sqlite3_column_type(query.get(), column) == SQLITE_NULL;
        if (value.null) continue;
        if (table.columns[i].kind == Kind::Int) {
          value.number = sqlite3_column_int64(query.get(), column);
        } else {
          const void* bytes = table.columns[i].kind == Kind::Text
                                  ? static_cast<const void*>(sqlite3_column_text(query.get(), column))
                                  : sqlite3_column_blob(query.get(), column);
          value.size = static_cast<std::size_t>(sqlite3_column_bytes(query.get(), column));
          if (bytes != nullptr) value.data = static_cast<const char*>(bytes);
        }
      }
      const HRESULT hr = take(row);
      if (FAILED(hr)) return hr;
    }
    return rc == SQLITE_DONE ? S_OK : DbFail(std::string("cannot read ") + table.name);
  }
  HRESULT BeginWrite() override {
    return db_.Exec("BEGIN IMMEDIATE") == SQLITE_OK ? S_OK : DbFail("cannot start writing");
  }
  HRESULT CountHeld(std::int64_t& rows) override {
    Statement query = Prepare(kHeldRows);
    if (!query || sqlite3_step(query.get()) != SQLITE_ROW) return DbFail("cannot count what it holds");
    rows = sqlite3_column_int64(query.get(), 0);
    return S_OK;
  }
  HRESULT Write(const Table& table, const Row& row) override {
    Statement& insert = writes_[table.name];
    if (!insert) insert = Prepare(WriteOf(table, '?').c_str());
    if (!insert) return DbFail(std::string("cannot write ") + table.name);
    sqlite3_reset(insert.get());
    for (std::size_t i = 0; i < row.size(); ++i) {
      const int parameter = static_cast<int>(i) + 1;
      const Value& value = row[i];
      int rc;
      if (value.null) {
        rc = sqlite3_bind_null(insert.get(), parameter);
      } else if (table.columns[i].kind == Kind::Int) {
        rc = sqlite3_bind_int64(insert.get(), parameter, value.number);
      } else if (table.columns[i].kind == Kind::Text) {
        rc = sqlite3_bind_text64(insert.get(), parameter, value.data, value.size, SQLITE_STATIC, SQLITE_UTF8);
      } else {
        rc = sqlite3_bind_blob64(insert.get(), parameter, value.data, value.size, SQLITE_STATIC);
      }
      if (rc != SQLITE_OK) return DbFail(std::string("cannot write ") + table.name);
    }
    const int rc = sqlite3_step(insert.get());
    // The values point into the reading side's row, which moves on.
    sqlite3_clear_bindings(insert.get());
    if (rc != SQLITE_DONE) return DbFail(std::string("cannot write ") + table.name);
    if (sqlite3_changes(db_.Handle()) != 1) return Fail(std::string("cannot write ") + table.name + ": no row");
    return S_OK;
  }
  // Rows given their own keys leave SQLite's next keys above them: nothing
  // to bring forward, only the commit.
  HRESULT Finish() override {
    writes_.clear();
    return db_.Exec("COMMIT") == SQLITE_OK ? S_OK : DbFail("cannot commit");
  }

 private:
  Statement Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_.Handle(), sql, -1, &statement, nullptr);
    return Statement(statement);
  }
  HRESULT DbFail(const std::string& what) { return Fail(what + ": " + db_.ErrorMessage()); }

  VelSQLiteDatabase db_;
  std::map<std::string, Statement> writes_;
};

// ---- A database on a server ----

class ServerSide final : public Side {
 public:
  HRESULT Open(const std::string& uri) {
    std::string error;
    if (!db_.Connect(uri, error)) return Fail(error);
    return S_OK;
  }

  HRESULT ListTables(std::set<std::string>& names) override {
    const VelPostgresResult listed = db_.Run(
        "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
        " WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'f')");
    if (!listed.Ok()) return DbFail("cannot list the tables", listed);
    for (int row = 0; row < listed.Rows(); ++row) names.insert(listed.Text(row, 0));
    return S_OK;
  }
  HRESULT BeginRead() override {
    transaction_ = std::make_unique<VelPostgresTransaction>(db_, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    return transaction_->Began() ? S_OK : DbFail("cannot start reading", transaction_->BeginResult());
  }
  HRESULT Read(const Table& table, const std::function<HRESULT(const Row&)>& take) override {
    // Row by row as the server sends them: a table of contents is never
    // held whole.
    HRESULT taken = S_OK;
    Row row(table.columns.size());
    const VelPostgresResult end =
        db_.RunEachRow(SelectOf(table).c_str(), VelPostgresParams(), [&](const VelPostgresResult& one) {
          for (std::size_t i = 0; i < row.size(); ++i) {
            const int column = static_cast<int>(i);
            Value& value = row[i];
            value = Value();
            value.null = one.IsNull(0, column);
            if (value.null) continue;
            if (table.columns[i].kind == Kind::Int) {
              value.number = one.Int(0, column);
            } else {
              value.data = one.Data(0, column);
              value.size = one.Size(0, column);
            }
          }
          taken = take(row);
          return SUCCEEDED(taken);
        });
    if (FAILED(taken)) return taken;
    return end.Ok() ? S_OK : DbFail(std::string("cannot read ") + table.name, end);
  }
  HRESULT BeginWrite() override {
    // The write turn of the server's stores: no seat changes the database
    // while it is filled.
    transaction_ =
        std::make_unique<VelPostgresTransaction>(db_, "BEGIN; SELECT 1 FROM stamp_clock WHERE id = 1 FOR UPDATE");
    return transaction_->Began() ? S_OK : DbFail("cannot start writing", transaction_->BeginResult());
  }
  HRESULT CountHeld(std::int64_t& rows) override {
    const VelPostgresResult count = db_.Run(kHeldRows);
    if (!count.Ok() || count.Rows() != 1) return DbFail("cannot count what it holds", count);
    rows = count.Int(0, 0);
    return S_OK;
  }
  HRESULT Write(const Table& table, const Row& row) override {
    std::string& sql = writes_[table.name];
    if (sql.empty()) sql = WriteOf(table, '$');
    VelPostgresParams params;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const Value& value = row[i];
      if (value.null) {
        params.Null();
      } else if (table.columns[i].kind == Kind::Int) {
        params.Int(value.number);
      } else {
        params.Bytes(value.data, value.size);
      }
    }
    const VelPostgresResult written = db_.Run(sql.c_str(), params);
    if (!written.Ok()) return DbFail(std::string("cannot write ") + table.name, written);
    if (written.Changes() != 1) return Fail(std::string("cannot write ") + table.name + ": no row");
    return S_OK;
  }
  HRESULT Finish() override {
    // Keys given by the copy leave the sequences behind; the next row a
    // store adds must come after them.
    for (const Table& table : Tables()) {
      if (table.identity == nullptr) continue;
      const std::string sql = std::string("SELECT setval(pg_get_serial_sequence('") + table.name + "', '" +
                              table.identity + "'), coalesce((SELECT max(" + table.identity + ") FROM " + table.name +
                              "), 0) + 1, false)";
      const VelPostgresResult moved = db_.Run(sql.c_str());
      if (!moved.Ok()) return DbFail(std::string("cannot bring the keys of ") + table.name + " forward", moved);
    }
    std::string error;
    if (!transaction_ || !transaction_->Commit(error)) return Fail("cannot commit: " + error);
    transaction_.reset();
    return S_OK;
  }
  const std::string& ServerName() const { return db_.ServerName(); }

 private:
  HRESULT DbFail(const std::string& what, const VelPostgresResult& result) {
    return Fail(what + ": " + (db_.IsBroken() ? db_.ErrorMessage() : result.Error()));
  }

  // Declared first, so that it goes last, after the transaction on it.
  VelPostgresConnection db_;
  std::unique_ptr<VelPostgresTransaction> transaction_;
  std::map<std::string, std::string> writes_;
};

// The side of location, opened; its name for messages in name.
HRESULT OpenSide(const std::string& location, bool write, std::unique_ptr<Side>& side, std::string& name,
                 std::string& error) {
  if (VelPLMStoreIsOnServer(location)) {
    auto server = std::make_unique<ServerSide>();
    const HRESULT hr = server->Open(location);
    name = server->ServerName();
    if (FAILED(hr)) {
      error = "PLM database " + name + ": " + server->Error();
      return hr;
    }
    side = std::move(server);
    return S_OK;
  }
  auto file = std::make_unique<FileSide>();
  name = location;
  if (FAILED(file->Open(location, write))) {
    error = "PLM database " + name + ": " + file->Error();
    return E_FAIL;
  }
  side = std::move(file);
  return S_OK;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code code;
  return std::filesystem::equivalent(a, b, code) && !code;
}

}  // namespace

HRESULT VelPLMCopyDatabase(const std::string& from, const std::string& to, VelPLMCopyCounts& counts,
                           std::string& error) {
  try {
    if (from == to ||
        (!VelPLMStoreIsOnServer(from) && !VelPLMStoreIsOnServer(to) && SameFile(from, to))) {
      error = "PLM database copy: the source and the target are the same database";
      return E_FAIL;
    }
    // Opened through their stores first: each is checked, made or brought
    // up to this program's schema, and closed again.
    for (const std::string* location : {&from, &to}) {
      std::unique_ptr<VelPLMStore> store;
      if (FAILED(VelPLMOpenStore(*location, store, error))) return E_FAIL;
    }
    std::unique_ptr<Side> source, target;
    std::string sourceName, targetName;
    if (FAILED(OpenSide(from, false, source, sourceName, error)) ||
        FAILED(OpenSide(to, true, target, targetName, error))) {
      return E_FAIL;
    }
    const auto failed = [&](const std::string& name, const Side& side) {
      error = "PLM database " + name + ": " + side.Error();
      return E_FAIL;
    };
    std::set<std::string> known;
    for (const Table& table : Tables()) known.insert(table.name);
    std::set<std::string> tables;
    if (FAILED(source->ListTables(tables))) return failed(sourceName, *source);
    for (const std::string& table : tables) {
      if (known.count(table) == 0 && !IsBookkeeping(table)) {
        error = "PLM database " + sourceName + ": the table " + table + " is one this program does not copy";
        return E_FAIL;
      }
    }
    if (FAILED(target->BeginWrite())) return failed(targetName, *target);
    std::int64_t held = 0;
    if (FAILED(target->CountHeld(held))) return failed(targetName, *target);
    if (held > 0) {
      error = "PLM database " + targetName + ": it holds objects, contents, persons or settings already; a copy goes "
              "into a new database only";
      return E_FAIL;
    }
    if (FAILED(source->BeginRead())) return failed(sourceName, *source);
    VelPLMCopyCounts copied;
    for (const Table& table : Tables()) {
      std::int64_t rows = 0;
      bool targetFailed = false;
      const HRESULT hr = source->Read(table, [&](const Row& row) {
        const HRESULT written = target->Write(table, row);
        targetFailed = FAILED(written);
        if (SUCCEEDED(written)) ++rows;
        return written;
      });
      if (FAILED(hr)) return targetFailed ? failed(targetName, *target) : failed(sourceName, *source);
      if (!IsStampClock(table)) copied.emplace_back(table.name, rows);
    }
    if (FAILED(target->Finish())) return failed(targetName, *target);
    counts.swap(copied);
    error.clear();
    return S_OK;
  } catch (const std::exception& e) {
    error = std::string("PLM database copy: ") + e.what();
    return E_FAIL;
  }
}
