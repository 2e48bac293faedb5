// VelPostgresResult: the result of one statement sent to a PostgreSQL
// server, owned (freed when it goes), with typed reads of its values.
//
// The store asks for every result in binary format, so a value is its bytes
// as the server keeps them: text and bytea are the bytes themselves, with no
// escaping and no terminating NUL to rely on; integers are big-endian. Used
// only inside host/store. Rows and columns are numbered from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct pg_result;

class VelPostgresResult {
 public:
  VelPostgresResult() = default;
  // Takes result over (null stands for a call that got no result at all,
  // which is a failure).
  explicit VelPostgresResult(pg_result* result) : result_(result) {}
  ~VelPostgresResult();
  VelPostgresResult(VelPostgresResult&& other) noexcept;
  VelPostgresResult& operator=(VelPostgresResult&& other) noexcept;
  VelPostgresResult(const VelPostgresResult&) = delete;
  VelPostgresResult& operator=(const VelPostgresResult&) = delete;

  // True when the statement ran: a command done, rows returned, or one row
  // of a result read row by row.
  bool Ok() const;
  int Rows() const;

  bool IsNull(int row, int column) const;
  // The value's bytes (text or bytea); empty for NULL.
  std::string Text(int row, int column) const;
  // The value of an integer column (smallint, integer or bigint); 0 for
  // NULL.
  std::int64_t Int(int row, int column) const;
  // The value's bytes where the result keeps them, valid while it lives.
  const char* Data(int row, int column) const;
  std::size_t Size(int row, int column) const;

  // Rows written by an INSERT, UPDATE or DELETE (0 for other statements).
  std::int64_t Changes() const;
  // The command tag ("COMMIT", "ROLLBACK", "INSERT 0 1", ...).
  std::string Command() const;
  // The server's (or the connection's) message for a failed statement, on
  // one line; empty for a statement that ran.
  std::string Error() const;
  // The five-character SQLSTATE of a failure reported by the server; empty
  // when there is none (the connection failed before an answer).
  std::string SqlState() const;

 private:
  pg_result* result_ = nullptr;
};
