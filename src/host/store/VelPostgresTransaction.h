// VelPostgresTransaction: a transaction on a PostgreSQL connection that
// rolls back unless committed.
//
// On a connection with no open transaction it runs the given begin text (a
// BEGIN and whatever must come first in it, such as a lock); inside an open
// transaction it becomes a savepoint, so operations compose: an inner
// failure undoes only the inner work, and nothing is durable until the
// outermost commit. Used only inside host/store.
#pragma once

#include "VelPostgresResult.h"

#include <string>

class VelPostgresConnection;

class VelPostgresTransaction {
 public:
  VelPostgresTransaction(VelPostgresConnection& db, const char* begin);
  // Rolls back when Commit was not called or failed.
  ~VelPostgresTransaction();
  VelPostgresTransaction(const VelPostgresTransaction&) = delete;
  VelPostgresTransaction& operator=(const VelPostgresTransaction&) = delete;

  // Whether the transaction (or savepoint) started; BeginResult says why
  // not.
  bool Began() const { return begin_.Ok(); }
  const VelPostgresResult& BeginResult() const { return begin_; }
  // Makes the work durable (or folds a savepoint into its parent). true
  // when it did; false with error set (a transaction that a failed
  // statement aborted is rolled back by the server, never committed).
  bool Commit(std::string& error);

 private:
  VelPostgresConnection& db_;
  VelPostgresResult begin_;
  bool nested_;
  bool done_ = false;
};
