/*
 * Maps command classes to functions, looking at registrations before the built-in command. Find
 * returns a copy, so a command may change its own registration while it runs.
 */
#include "VelCommandRegistry.h"

#include "VelAuthCmdRefresh.h"

#include <map>

namespace {

std::map<VelString, VelCommandFunction>& Registered() {
  static std::map<VelString, VelCommandFunction> commands;
  return commands;
}

}  // namespace

void VelCommandRegistry::Register(const VelString& commandClass, VelCommandFunction command) {
  if (command) {
    Registered()[commandClass] = std::move(command);
  } else {
    // Erasing the entry, rather than storing an empty function, lets Find reach the built-in
    // command again.
    Registered().erase(commandClass);
  }
}

VelCommandFunction VelCommandRegistry::Find(const VelString& commandClass) {
  auto registered = Registered().find(commandClass);
  if (registered != Registered().end()) return registered->second;
  if (commandClass == VelString(VelAuthCmdRefresh::kCommandClass)) {
    return [](VelCommandHeader&, VelAfrCommandHeaderArgs& args) { return VelAuthCmdRefresh::Run(args); };
  }
  return VelCommandFunction();
}
