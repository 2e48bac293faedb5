// VelCommandRegistry: which function runs when a command header of a given
// command class starts. The session's own commands (VelAuthCmdRefresh) are
// built in; a registration replaces the built-in command of its class, for
// example to observe or extend it.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelString.h"

#include <functional>

class VelAfrCommandHeaderArgs;
class VelCommandHeader;

// A command: runs with the starting header and its arguments; its result is
// StartCommand's.
typedef std::function<HRESULT(VelCommandHeader& header, VelAfrCommandHeaderArgs& args)> VelCommandFunction;

class DESIGNMAP_HOST_API VelCommandRegistry {
 public:
  // Makes command the command of commandClass; an empty command removes the
  // registration, so the built-in one (if any) runs again.
  static void Register(const VelString& commandClass, VelCommandFunction command);
  // The command of commandClass: the registered one, else the built-in one,
  // else an empty function.
  static VelCommandFunction Find(const VelString& commandClass);
};
