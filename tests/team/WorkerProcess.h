// WorkerProcess: one run of the team worker program (team_worker) as a
// process of its own, for the tests that put several users' processes on
// one PLM database.
//
// The worker is started with posix_spawn, so nothing of this process (its
// open database connection above all) reaches it but the environment: it
// gets this process's environment with the given settings over it. What it
// writes to its standard output and error goes to two files of the given
// folder, named after the worker, which the test reads while it runs and
// after it ended.
//
// The object owns the process: a worker still running when the object goes
// is killed and waited for, so that no process outlives its test.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

class WorkerProcess {
 public:
  using Settings = std::vector<std::pair<std::string, std::string>>;

  // Starts team_worker with args, settings over this environment, its
  // output in folder/<name>.out and folder/<name>.err. Started() tells
  // whether the process runs.
  WorkerProcess(const std::string& folder, const std::string& name, const std::vector<std::string>& args,
                const Settings& settings);
  ~WorkerProcess();
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  const std::string& Name() const { return name_; }

  // Waits at most seconds for the end. True with the wait status when the
  // process ended (also before); false when it still runs.
  bool Wait(int seconds, int& status);
  // True once the process has ended and was waited for.
  bool Ended() const { return ended_; }
  // Kills the process (SIGKILL) and waits for it, so that it no longer
  // runs when this returns: its id then names no running process. Nothing
  // for a process that ended.
  void Kill();

  // The whole lines written so far to the standard output (a line cut off
  // by a kill is left out).
  std::vector<std::string> Lines() const;
  // Everything written so far to the standard error.
  std::string Errors() const;
  // Waits at most seconds for a whole output line that starts with prefix;
  // true when one came. Stops early when the process ends without it.
  bool WaitForLine(const std::string& prefix, int seconds) const;

 private:
  std::string name_;
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

// "<name> exited with <code>" or "<name> was killed by signal <n>", for
// test messages.
std::string DescribeStatus(const std::string& name, int status);
