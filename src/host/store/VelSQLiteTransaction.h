// VelSQLiteTransaction: a write transaction that rolls back unless committed.
//
// On a connection with no open transaction it starts BEGIN IMMEDIATE: the
// write lock is taken at the start, so two processes never both read and
// then race to write, and a busy file waits for the busy timeout instead of
// failing half way. Inside an open transaction it becomes a savepoint, so
// operations compose: an inner failure undoes only the inner work, and
// nothing is durable until the outermost commit.
#pragma once

class VelSQLiteDatabase;

class VelSQLiteTransaction {
 public:
  explicit VelSQLiteTransaction(VelSQLiteDatabase& db);
  // Rolls back when Commit was not called or failed.
  ~VelSQLiteTransaction();
  VelSQLiteTransaction(const VelSQLiteTransaction&) = delete;
  VelSQLiteTransaction& operator=(const VelSQLiteTransaction&) = delete;

  // SQLITE_OK when the transaction (or savepoint) started.
  int BeginResult() const { return begin_; }
  // Makes the work durable (or folds a savepoint into its parent). Returns
  // the SQLite result code; on failure the destructor rolls back.
  int Commit();

 private:
  VelSQLiteDatabase& db_;
  int begin_;
  bool nested_;
  bool done_ = false;
};
