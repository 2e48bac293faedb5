/*
 * Runs SQL on a PostgreSQL server through libpq and turns each answer into an owned result. A
 * statement's values gather in VelPostgresParams as parallel arrays of pointer, length and format;
 * the connection prepares the text if this session has not seen it, sends the arrays and wraps
 * what comes back. A statement that fails, or gets no answer, comes back as a result that is not
 * Ok, so callers test the result. Transactions are built on Exec and on libpq's transaction
 * status, which decides between the begin text and a savepoint. Connect has to succeed before
 * statements can run.
 */
#include "VelPostgresConnection.h"
#include "VelPostgresParams.h"
#include "VelPostgresResult.h"
#include "VelPostgresTransaction.h"

#include <libpq-fe.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// libpq's messages end with a newline and may go on over indented lines;
// messages here are one line.
std::string OneLine(const char* text) {
  // A run of blanks is only remembered and becomes one space when a visible character follows, so
  // trailing blanks vanish: "a\n\tb\n" gives "a b".
  std::string line;
  bool blank = false;
  for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
    if (*c == '\n' || *c == '\t' || *c == '\r' || *c == ' ') {
      // Blanks before the first visible character leave the flag false, so the line never starts
      // with a space.
      blank = !line.empty();
      continue;
    }
    if (blank) line.push_back(' ');
    blank = false;
    line.push_back(*c);
  }
  return line;
}

}  // namespace

// ---- VelPostgresParams ----

VelPostgresParams& VelPostgresParams::Bytes(const void* data, std::size_t size) {
  // A null pointer would send SQL NULL; an empty value is still a value.
  static const char empty = 0;
  // libpq takes lengths as int. The check comes before the arrays are touched, so they keep equal
  // lengths when it throws.
  if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("a value of 2 GB or more cannot be sent");
  values_.push_back(size == 0 ? &empty : static_cast<const char*>(data));
  lengths_.push_back(static_cast<int>(size));
  // Format 1 is binary: libpq goes by the length, so zero bytes inside the value are sent too.
  formats_.push_back(1);
  return *this;
}

VelPostgresParams& VelPostgresParams::Int(std::int64_t value) {
  numbers_.push_back(std::to_string(value));
  values_.push_back(numbers_.back().c_str());
  // For a text value (format 0) libpq reads up to the terminating NUL and ignores the length.
  lengths_.push_back(0);
  formats_.push_back(0);
  return *this;
}

VelPostgresParams& VelPostgresParams::Null() {
  // libpq sends a null pointer as SQL NULL; the length and format only keep the three arrays in
  // step.
  values_.push_back(nullptr);
  lengths_.push_back(0);
  formats_.push_back(0);
  return *this;
}

// ---- VelPostgresResult ----

VelPostgresResult::~VelPostgresResult() { PQclear(result_); }

// The source is left with null, on which its destructor's PQclear does nothing, so the result is
// freed once.
VelPostgresResult::VelPostgresResult(VelPostgresResult&& other) noexcept : result_(other.result_) {
  other.result_ = nullptr;
}

VelPostgresResult& VelPostgresResult::operator=(VelPostgresResult&& other) noexcept {
  // Without this test, assigning a result to itself would free it and then keep the dangling
  // pointer.
  if (this != &other) {
    PQclear(result_);
    result_ = other.result_;
    other.result_ = nullptr;
  }
  return *this;
}

bool VelPostgresResult::Ok() const {
  if (result_ == nullptr) return false;
  const ExecStatusType status = PQresultStatus(result_);
  // PGRES_SINGLE_TUPLE is the status of each row that RunEachRow hands out. Any other status, such
  // as that of an empty query, counts as a failure.
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE;
}

int VelPostgresResult::Rows() const { return result_ == nullptr ? 0 : PQntuples(result_); }

bool VelPostgresResult::IsNull(int row, int column) const { return PQgetisnull(result_, row, column) == 1; }

std::string VelPostgresResult::Text(int row, int column) const {
  return std::string(Data(row, column), Size(row, column));
}

// Puts the big-endian bytes together and then widens the sign. A smallint -2 arrives as FF FE:
// value is 65534, unused is 48, and shifting left and back right by 48 gives -2.
std::int64_t VelPostgresResult::Int(int row, int column) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row, column));
  const int size = PQgetlength(result_, row, column);
  // Only the width is checked, not the column's type: a text of four bytes would be read as a
  // number, so the query must yield an integer type here.
  if (IsNull(row, column) || (size != 2 && size != 4 && size != 8)) return 0;
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | bytes[i];
  // Sign-extend the narrower integer types.
  const int unused = 64 - 8 * size;
  return unused == 0 ? static_cast<std::int64_t>(value)
                     : static_cast<std::int64_t>(value << unused) >> unused;
}

const char* VelPostgresResult::Data(int row, int column) const { return PQgetvalue(result_, row, column); }

std::size_t VelPostgresResult::Size(int row, int column) const {
  return static_cast<std::size_t>(PQgetlength(result_, row, column));
}

std::int64_t VelPostgresResult::Changes() const {
  const char* count = result_ == nullptr ? "" : PQcmdTuples(result_);
  // The count is empty text for commands that carry none, such as BEGIN.
  return count[0] == '\0' ? 0 : std::atoll(count);
}

std::string VelPostgresResult::Command() const { return result_ == nullptr ? "" : PQcmdStatus(result_); }

std::string VelPostgresResult::Error() const {
  // Prefers the server's primary message with its detail in brackets, as in "duplicate key ...
  // (Key (id)=(1) already exists.)". A failure that libpq itself reports has no such fields, so
  // its whole message is used.
  if (Ok()) return std::string();
  if (result_ == nullptr) return "no answer from the server";
  const char* primary = PQresultErrorField(result_, PG_DIAG_MESSAGE_PRIMARY);
  if (primary == nullptr) return OneLine(PQresultErrorMessage(result_));
  std::string message = OneLine(primary);
  const char* detail = PQresultErrorField(result_, PG_DIAG_MESSAGE_DETAIL);
  if (detail != nullptr) message += " (" + OneLine(detail) + ")";
  return message;
}

std::string VelPostgresResult::SqlState() const {
  const char* state = result_ == nullptr ? nullptr : PQresultErrorField(result_, PG_DIAG_SQLSTATE);
  return state == nullptr ? std::string() : state;
}

// ---- VelPostgresConnection ----

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Whether the URI's authority names a password (user:password@host), which
// libpq would take from it.
bool AuthorityHasPassword(const std::string& uri) {
  const std::size_t start = uri.find("://") + 3;
  const std::size_t end = uri.find_first_of("/?", start);
  const std::string authority = uri.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const std::size_t at = authority.rfind('@');
  return at != std::string::npos && authority.find(':') < at;
}

}  // namespace

VelPostgresConnection::~VelPostgresConnection() { Close(); }

// Prepared statements belong to the server session, so their names are forgotten with it;
// otherwise Run would execute names that the next session does not know. The answer count is kept
// and goes on across connections.
void VelPostgresConnection::Close() {
  if (conn_ != nullptr) PQfinish(conn_);
  conn_ = nullptr;
  prepared_.clear();
}

bool VelPostgresConnection::IsServerUri(const std::string& uri) {
  return StartsWith(uri, "postgresql://") || StartsWith(uri, "postgres://");
}

bool VelPostgresConnection::Connect(const std::string& uri, std::string& error) {
  // The old connection is dropped before the URI is looked at, so a refused URI also leaves this
  // object disconnected.
  Close();
  server_.clear();
  if (!IsServerUri(uri)) {
    error = "not a server URI (postgresql://...)";
    return false;
  }
  const char* const kPasswordAdvice =
      "the URI holds a password; give it in the password file (~/.pgpass, or PGPASSFILE) or in PGPASSWORD instead";
  // Runs ahead of the parse, whose error text can quote the URI.
  if (AuthorityHasPassword(uri)) {
    error = kPasswordAdvice;
    return false;
  }
  char* parseError = nullptr;
  // Finds a password given as a URI parameter (?password=...). Only options written in the URI get
  // a value here, so PGPASSWORD does not cause a refusal.
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parseError);
  if (options == nullptr) {
    error = "not a valid connection URI" + (parseError != nullptr ? ": " + OneLine(parseError) : std::string());
    PQfreemem(parseError);
    return false;
  }
  bool password = false;
  for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    if (std::strcmp(option->keyword, "password") == 0 && option->val != nullptr) password = true;
  }
  PQconninfoFree(options);
  if (password) {
    error = kPasswordAdvice;
    return false;
  }
  // Kept only after the checks, since Reconnect uses it without checking again.
  uri_ = uri;
  std::string reason;
  const bool connected = Reconnect(reason);
  if (!connected) error = reason;
  return connected;
}

bool VelPostgresConnection::Reconnect(std::string& error) {
  Close();
  // Settings that come before dbname are defaults the URI may override;
  // the encoding comes after, so that every text is UTF-8 whatever the URI
  // or the environment say. A server that does not answer is given up after
  // a while instead of hanging the user's command, unless PGCONNECT_TIMEOUT
  // or the URI says otherwise.
  std::vector<const char*> keywords = {"fallback_application_name"};
  std::vector<const char*> values = {"designmap"};
  const char* timeout = std::getenv("PGCONNECT_TIMEOUT");
  // A connect_timeout keyword would win over the environment variable, so it is added only when
  // the variable is unset or empty.
  if (timeout == nullptr || timeout[0] == '\0') {
    keywords.push_back("connect_timeout");
    values.push_back("10");
  }
  // Keywords and values are matched by position and both end with a null pointer.
  keywords.insert(keywords.end(), {"dbname", "client_encoding", nullptr});
  values.insert(values.end(), {uri_.c_str(), "UTF8", nullptr});
  // The last argument makes libpq expand dbname as a connection URI instead of taking it as a
  // plain database name.
  conn_ = PQconnectdbParams(keywords.data(), values.data(), 1);
  if (conn_ == nullptr) {
    error = "cannot connect: out of memory";
    return false;
  }
  // Read before the status is checked, since a failed attempt still leaves a connection object
  // that can name the server, as in "plm on db1 port 5432".
  const char* db = PQdb(conn_);
  const char* host = PQhost(conn_);
  const char* port = PQport(conn_);
  server_ = std::string(db != nullptr && db[0] != '\0' ? db : "?") + " on " +
            (host != nullptr && host[0] != '\0' ? host : "the default server") +
            (port != nullptr && port[0] != '\0' ? std::string(" port ") + port : std::string());
  if (PQstatus(conn_) != CONNECTION_OK) {
    error = "cannot connect: " + ErrorMessage();
    return false;
  }
  return true;
}

// libpq notices a loss only when it uses the connection, so false does not prove that the server
// is still there.
bool VelPostgresConnection::IsBroken() const { return conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK; }

void VelPostgresConnection::Note() {
  // An answer is a result with the connection still standing after it: a
  // statement the connection lost on the way may or may not have reached
  // the server.
  if (!IsBroken()) ++answers_;
}

// PQexec returns values in text format, so VelPostgresResult::Int, which reads binary, does not
// fit its results.
VelPostgresResult VelPostgresConnection::Exec(const char* sql) {
  if (conn_ == nullptr) return VelPostgresResult();
  VelPostgresResult result(PQexec(conn_, sql));
  Note();
  return result;
}

bool VelPostgresConnection::Prepare(const char* sql, std::string& name, VelPostgresResult& failure) {
  const auto found = prepared_.find(sql);
  if (found != prepared_.end()) {
    name = found->second;
    return true;
  }
  // The map grows only on success and is emptied only by Close, so the number is unused in this
  // session: the first text becomes designmap_1. A name whose prepare failed is used again by the
  // next text.
  const std::string fresh = "designmap_" + std::to_string(prepared_.size() + 1);
  // No parameter types are given; the server infers them from the statement.
  VelPostgresResult prepared(PQprepare(conn_, fresh.c_str(), sql, 0, nullptr));
  Note();
  if (!prepared.Ok()) {
    failure = std::move(prepared);
    return false;
  }
  prepared_.emplace(sql, fresh);
  name = fresh;
  return true;
}

VelPostgresResult VelPostgresConnection::Run(const char* sql, const VelPostgresParams& params) {
  if (conn_ == nullptr) return VelPostgresResult();
  std::string name;
  VelPostgresResult failure;
  // A text that the server refuses to prepare is reported as the statement's own failure, with its
  // message and SQLSTATE.
  if (!Prepare(sql, name, failure)) return failure;
  VelPostgresResult result(PQexecPrepared(conn_, name.c_str(), params.Count(), params.Values(), params.Lengths(),
                                          params.Formats(), 1));
  Note();
  return result;
}

// The callback must not run statements on this connection, whose current statement is still being
// read. Rows already handed out are not taken back when a later one fails, so the returned result
// has to be checked.
VelPostgresResult VelPostgresConnection::RunEachRow(const char* sql, const VelPostgresParams& params,
                                                    const std::function<bool(const VelPostgresResult& row)>& row) {
  if (conn_ == nullptr) return VelPostgresResult();
  std::string name;
  VelPostgresResult failure;
  if (!Prepare(sql, name, failure)) return failure;
  if (PQsendQueryPrepared(conn_, name.c_str(), params.Count(), params.Values(), params.Lengths(), params.Formats(),
                          1) != 1) {
    return VelPostgresResult();
  }
  // libpq accepts this only straight after the send, before the first result is fetched.
  PQsetSingleRowMode(conn_);
  VelPostgresResult last;
  bool wanted = true;
  // Every result of the statement is read, also after a stop, so that the
  // connection is ready for the next one.
  for (PGresult* next = PQgetResult(conn_); next != nullptr; next = PQgetResult(conn_)) {
    VelPostgresResult result(next);
    if (PQresultStatus(next) == PGRES_SINGLE_TUPLE) {
      // Once the callback has returned false it is not called again; later rows are freed unread.
      if (wanted) wanted = row(result);
    } else {
      // After the rows comes a result with no rows, or the error that cut them short.
      last = std::move(result);
    }
  }
  Note();
  return last;
}

bool VelPostgresConnection::InTransaction() const {
  if (conn_ == nullptr) return false;
  const PGTransactionStatusType status = PQtransactionStatus(conn_);
  // An aborted transaction counts as open, because the server refuses further work until it is
  // rolled back.
  return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

bool VelPostgresConnection::TransactionFailed() const {
  return conn_ != nullptr && PQtransactionStatus(conn_) == PQTRANS_INERROR;
}

std::string VelPostgresConnection::ErrorMessage() const {
  return conn_ == nullptr ? "not connected" : OneLine(PQerrorMessage(conn_));
}

std::string VelPostgresConnection::ServerSetting(const char* name) const {
  const char* value = conn_ == nullptr ? nullptr : PQparameterStatus(conn_, name);
  return value == nullptr ? std::string() : value;
}

// ---- VelPostgresTransaction ----

VelPostgresTransaction::VelPostgresTransaction(VelPostgresConnection& db, const char* begin)
    : db_(db), nested_(db.InTransaction()) {
  // Nested levels share one savepoint name. PostgreSQL resolves it to the newest, so inner
  // transactions must end before outer ones.
  begin_ = db_.Exec(nested_ ? "SAVEPOINT designmap_work" : begin);
  if (!begin_.Ok()) {
    // A begin text of several statements may have opened the transaction
    // before a later one failed.
    if (!nested_ && db_.InTransaction()) db_.Exec("ROLLBACK");
    done_ = true;
  }
}

VelPostgresTransaction::~VelPostgresTransaction() {
  // A server rolls back by itself when the session is lost.
  if (done_ || db_.IsBroken()) return;
  if (nested_) {
    // Rolling back to a savepoint leaves it defined, so it is released too. This also makes an
    // aborted outer transaction usable again.
    db_.Exec("ROLLBACK TO SAVEPOINT designmap_work; RELEASE SAVEPOINT designmap_work");
  } else if (db_.InTransaction()) {
    db_.Exec("ROLLBACK");
  }
}

bool VelPostgresTransaction::Commit(std::string& error) {
  if (done_) {
    error = begin_.Ok() ? "the transaction is over" : begin_.Error();
    return false;
  }
  // In an aborted transaction RELEASE fails, which leaves done_ false, and the destructor then
  // rolls back to the savepoint.
  const VelPostgresResult result = db_.Exec(nested_ ? "RELEASE SAVEPOINT designmap_work" : "COMMIT");
  if (!result.Ok()) {
    if (db_.IsBroken()) {
      done_ = true;
      error = nested_ ? "the connection to the server was lost: " + db_.ErrorMessage()
                      : "the connection to the server was lost while committing, so the change may or may not be "
                        "stored: " + db_.ErrorMessage();
    } else {
      error = result.Error();
    }
    return false;
  }
  // Set before the tag is looked at, because a COMMIT answered with ROLLBACK has ended the
  // transaction as well.
  done_ = true;
  // A transaction that a failed statement aborted ends in a rollback, which
  // COMMIT reports as its tag rather than as an error.
  if (!nested_ && result.Command() != "COMMIT") {
    error = "the transaction failed part way and was rolled back";
    return false;
  }
  return true;
}
