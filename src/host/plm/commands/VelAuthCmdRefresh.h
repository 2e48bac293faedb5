// VelAuthCmdRefresh: the built-in command that reloads components from the
// database (command class "VelAuthCmdRefresh", started through a command
// header such as "PLMRefresh").
//
// Arguments: "ToRefresh", the components (a boxed VelListValVelBaseUnknown_var,
// see VelBoxing.h); "Silent", a boxed int, non-zero for no report (absent or
// not an int: not silent). Live objects read every attribute through to the
// database, so reloading a component means: drop its dirty mark (the
// session's unsaved changes are given up) and load its live object into the
// session again; a component whose object the database no longer has is
// unloaded instead. Entries that are not components are skipped.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"

#include <functional>

class VelAfrCommandHeaderArgs;

class DESIGNMAP_HOST_API VelAuthCmdRefresh {
 public:
  static constexpr const char* kCommandClass = "VelAuthCmdRefresh";

  // Called after a run that is not silent, with the number of components
  // reloaded and the number unloaded because the database no longer has
  // them (the tool prints it).
  typedef std::function<void(int reloaded, int gone)> Reporter;

  // Reloads the components of args. S_OK; E_INVALIDARG when "ToRefresh" is
  // missing or not a boxed list; E_FAIL without a database, or when an
  // object could not be read (the others are still reloaded). Fault
  // injection name: "VelAuthCmdRefresh" (nothing done).
  static HRESULT Run(VelAfrCommandHeaderArgs& args);
  // Sets the reporter (an empty one: no report, the default).
  static void SetReporter(Reporter reporter);
};
