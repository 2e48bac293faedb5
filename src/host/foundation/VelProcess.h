// The host's process calls: who this process is, and whether another process
// of this machine still runs. Used to tell a reservation or a file left by a
// process that no longer runs from one that is still in use.
#pragma once

#include "VelHostExport.h"

#include <string>

// The id of this process.
DESIGNMAP_HOST_API int VelGetProcessId();

// The name of this machine (its host name); "localhost" when the system gives
// none. Never empty.
DESIGNMAP_HOST_API std::string VelGetMachineName();

// True while a process with id pid runs on this machine (also one of another
// user); false when no process has that id, or for an id below 1.
DESIGNMAP_HOST_API bool VelIsProcessRunning(int pid);
