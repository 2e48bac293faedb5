// A scope in which the PLM session has no database and cannot open one: the
// session is closed and every setting that locates the default database is
// unset, so the services meet "no database" for real.
#pragma once

#include "ScopedEnv.h"

#include "VelPLMSession.h"

class NoDatabase {
 public:
  NoDatabase() { VelPLMSession::Get().Close(); }

 private:
  ScopedEnv db_{"DESIGNMAP_DB", nullptr};
  ScopedEnv data_{"XDG_DATA_HOME", nullptr};
  ScopedEnv home_{"HOME", nullptr};
};
