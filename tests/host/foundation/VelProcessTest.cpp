#include "VelProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(VelProcessTest, TellsARunningProcessFromOneThatEnded) {
  EXPECT_EQ(VelGetProcessId(), static_cast<int>(::getpid()));
  EXPECT_TRUE(VelIsProcessRunning(VelGetProcessId()));
  EXPECT_FALSE(VelIsProcessRunning(0));
  EXPECT_FALSE(VelIsProcessRunning(-1));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Reaped: no process has that id any more (ids are not reused this soon).
  EXPECT_FALSE(VelIsProcessRunning(static_cast<int>(child)));
}

TEST(VelProcessTest, MachineNameIsNeverEmpty) { EXPECT_FALSE(VelGetMachineName().empty()); }

}  // namespace
