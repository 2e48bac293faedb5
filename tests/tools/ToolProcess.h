// ToolProcess: one run of the built designmap executable as a process of its
// own, as a user runs it from a shell.
//
// It is started with posix_spawn, so nothing of the test process (its open
// database connection above all) reaches it but the environment: this
// process's environment with the given settings over it (a setting with an
// empty value is removed). Its standard input is empty; what it writes to
// standard output and error goes to two files in the given folder, read
// once it ended.
//
// The object owns the process: one still running when the object goes is
// killed and waited for.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct ToolResult {
  int exitCode = -1;  // -1 when the process did not end by itself
  std::string out;
  std::string err;
};

class ToolProcess {
 public:
  using Settings = std::vector<std::pair<std::string, std::string>>;

  ToolProcess(const std::string& folder, const std::string& name, const std::vector<std::string>& args,
              const Settings& settings);
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // Waits at most seconds for the end and reads the output; a process that
  // still runs then is killed (exit code -1).
  ToolResult Finish(int seconds);

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string outFile_;
  std::string errFile_;
};

// Runs the tool to its end (at most seconds) and returns what it did.
ToolResult RunTool(const std::string& folder, const std::vector<std::string>& args,
                   const ToolProcess::Settings& settings, int seconds = 60);
