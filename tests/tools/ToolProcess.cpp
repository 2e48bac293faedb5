/*
 * Starts the tool with its output going to files, then polls for its end and turns the exit status
 * and those files into a ToolResult. The constructor builds environment and arguments and spawns,
 * Finish reaps the process, and the destructor kills and reaps one that is still unreaped. They
 * share pid_, above 0 once a start succeeded, and ended_, set once the process was reaped so that
 * its pid is not signalled or waited for again.
 */
#include "ToolProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Numbers the runs, so two of the same name in one folder keep separate files: run-1.out, then
// run-2.out.
int runs = 0;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ToolProcess::ToolProcess(const std::string& folder, const std::string& name, const std::vector<std::string>& args,
                         const Settings& settings) {
  const std::string stem = folder + "/" + name + "-" + std::to_string(++runs);
  outFile_ = stem + ".out";
  errFile_ = stem + ".err";

  // Keyed by name, so a setting replaces the inherited variable instead of standing beside it.
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // Split at the first '=', as a value may hold more: A=b=c gives A and b=c.
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& setting : settings) {
    if (setting.second.empty()) {
      environment.erase(setting.first);
    } else {
      environment[setting.first] = setting.second;
    }
  }
  std::vector<std::string> envTexts;
  for (const auto& entry : environment) envTexts.push_back(entry.first + "=" + entry.second);
  // Pointers are taken only once envTexts is complete, since a growing vector may move its
  // strings. The same holds for argTexts below.
  std::vector<char*> envp;
  for (std::string& text : envTexts) envp.push_back(&text[0]);
  envp.push_back(nullptr);

  std::vector<std::string> argTexts;
  argTexts.push_back(DESIGNMAP_TOOL);
  argTexts.insert(argTexts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : argTexts) argv.push_back(&text[0]);
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, DESIGNMAP_TOOL, &actions, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

ToolProcess::~ToolProcess() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

ToolResult ToolProcess::Finish(int seconds) {
  ToolResult result;
  if (pid_ <= 0) {
    result.err = "the tool could not be started";
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (!ended_) {
    // WNOHANG returns 0 while the process runs. Asking before the deadline check lets a process
    // that has just ended keep its real status.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      ended_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      ended_ = true;
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A process killed at the deadline or ended by a signal keeps the exit code -1.
  if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = ReadWhole(outFile_);
  result.err = ReadWhole(errFile_);
  return result;
}

ToolResult RunTool(const std::string& folder, const std::vector<std::string>& args,
                   const ToolProcess::Settings& settings, int seconds) {
  ToolProcess process(folder, "run", args, settings);
  return process.Finish(seconds);
}
