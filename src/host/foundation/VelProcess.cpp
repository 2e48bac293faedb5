#include "VelProcess.h"

#include <cerrno>
#include <climits>

#include <signal.h>
#include <unistd.h>

int VelGetProcessId() { return static_cast<int>(::getpid()); }

std::string VelGetMachineName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

bool VelIsProcessRunning(int pid) {
  if (pid < 1) return false;
  // Signal 0 asks without sending: EPERM means the process exists but
  // belongs to another user.
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;
}
