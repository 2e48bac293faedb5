// VelPostgresConnection: one connection to a PostgreSQL server (libpq).
//
// Owns the connection and closes it when it goes. Used only inside
// host/store. Every statement is a fixed SQL text; values always travel as
// bound parameters (VelPostgresParams), and each text is prepared once per
// connection, on its first use, under a name of its own.
//
// The server is named by a connection URI (postgresql://... or
// postgres://...). Passwords never pass through here: libpq takes them from
// its environment (PGPASSWORD) or its password file (~/.pgpass,
// PGPASSFILE), so a URI that carries one is refused, and no message names
// more of the server than its host, port and database.
//
// Not safe to share between threads, nor to use in a child after fork.
#pragma once

#include "VelPostgresParams.h"
#include "VelPostgresResult.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

struct pg_conn;

class VelPostgresConnection {
 public:
  VelPostgresConnection() = default;
  ~VelPostgresConnection();
  VelPostgresConnection(const VelPostgresConnection&) = delete;
  VelPostgresConnection& operator=(const VelPostgresConnection&) = delete;

  // True when uri is a connection URI of a PostgreSQL server (it starts with
  // postgresql:// or postgres://).
  static bool IsServerUri(const std::string& uri);

  // Connects to the server of uri, in UTF-8. true once connected; false
  // with error saying why (one line that names the server, when the URI is
  // readable enough to tell it, and what went wrong: a URI that is not one,
  // a password in it, a server that cannot be reached, a refused login).
  bool Connect(const std::string& uri, std::string& error);
  // Connects again with the same settings after the connection broke; the
  // statements prepared on the old one are gone with it. Results as
  // Connect.
  bool Reconnect(std::string& error);
  // True when the connection is lost (or was never made).
  bool IsBroken() const;
  // "<database> on <host> port <port>", for messages.
  const std::string& ServerName() const { return server_; }

  // Runs a fixed SQL text that takes no values (transaction control, the
  // schema's statements); it may hold several statements, and the result
  // is the last one's.
  VelPostgresResult Exec(const char* sql);
  // Runs the statement sql with params; results in binary format.
  VelPostgresResult Run(const char* sql, const VelPostgresParams& params = VelPostgresParams());
  // The same, with the rows handed to row one at a time as the server sends
  // them (each a result of one row), so that a large result is never held
  // whole; row returns false to stop early (the rest is read and dropped).
  // The result is the statement's end: Ok when every row came.
  VelPostgresResult RunEachRow(const char* sql, const VelPostgresParams& params,
                               const std::function<bool(const VelPostgresResult& row)>& row);

  // Whether a transaction is open (also one that a failed statement
  // aborted).
  bool InTransaction() const;
  // Whether the open transaction was aborted by a failed statement (it can
  // only be rolled back).
  bool TransactionFailed() const;
  // How many statements have had an answer from the server on this
  // connection, so that a caller can tell whether anything was said since.
  std::uint64_t Answers() const { return answers_; }
  // The connection's own message, on one line.
  std::string ErrorMessage() const;
  // The setting the server reported at the start (server_encoding, ...);
  // empty when it reported none.
  std::string ServerSetting(const char* name) const;

 private:
  bool Prepare(const char* sql, std::string& name, VelPostgresResult& failure);
  void Note();
  void Close();

  pg_conn* conn_ = nullptr;
  std::string uri_;
  std::string server_;
  std::unordered_map<std::string, std::string> prepared_;  // SQL text -> statement name
  std::uint64_t answers_ = 0;
};
