/*
 * Starts a child program with its output sent to two files, then follows it by polling: waitpid
 * for its end, the files for its lines. A successful spawn sets pid_; Wait or Kill sets ended_
 * when the child has been collected, and status_ keeps its wait status. WaitForLine only peeks at
 * the child, so a later Wait can still collect the status.
 */
#include "WorkerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

extern char** environ;

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Polls are short: the workers report steps of a few milliseconds.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

// True when the child ended, leaving it to be waited for.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the status for waitpid. While the child runs, waitid returns 0 and si_pid stays
  // 0, which is why info is zeroed first. An error counts as ended, so that polling stops.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

}  // namespace

WorkerProcess::WorkerProcess(const std::string& folder, const std::string& name, const std::vector<std::string>& args,
                             const Settings& settings)
    : name_(name), out_(folder + "/" + name + ".out"), err_(folder + "/" + name + ".err") {
  // Keyed by name, so that a setting replaces the inherited variable instead of standing beside it
  // as a second entry.
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // Splits at the first equals sign: "A=b=c" gives the name A and the value "b=c".
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& setting : settings) environment[setting.first] = setting.second;
  std::vector<std::string> envTexts;
  for (const auto& entry : environment) envTexts.push_back(entry.first + "=" + entry.second);
  std::vector<char*> envp;
  // The pointers lead into envTexts, so it must be complete before they are taken and stay alive
  // until the spawn; argTexts below has the same rule.
  for (std::string& text : envTexts) envp.push_back(&text[0]);
  envp.push_back(nullptr);

  std::vector<std::string> argTexts{DESIGNMAP_TEAM_WORKER};
  argTexts.insert(argTexts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : argTexts) argv.push_back(&text[0]);
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // posix_spawn returns its error directly; on failure pid_ stays -1 and Started() is false.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

WorkerProcess::~WorkerProcess() { Kill(); }

bool WorkerProcess::Wait(int seconds, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (Started() && !ended_) {
    const pid_t done = waitpid(pid_, &status_, WNOHANG);
    // An error other than an interruption means there is no child left to wait for, so it too ends
    // the loop.
    if (done == pid_ || (done < 0 && errno != EINTR)) {
      ended_ = true;
      break;
    }
    // Tested after waitpid, so even a wait of 0 seconds looks once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Pause();
  }
  status = status_;
  return true;
}

void WorkerProcess::Kill() {
  // This guard is vital: kill with -1 would signal every process this user may signal, and the id
  // of a collected child may already belong to another process.
  if (!Started() || ended_) return;
  kill(pid_, SIGKILL);
  while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
  ended_ = true;
}

std::vector<std::string> WorkerProcess::Lines() const {
  const std::string text = ReadWhole(out_);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text after the last newline is not returned: "a\nb\nc" gives "a" and "b".
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string WorkerProcess::Errors() const { return ReadWhole(err_); }

bool WorkerProcess::WaitForLine(const std::string& prefix, int seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    // Whether it ended is asked before the lines are read: a line written
    // just before the end is then still seen.
    const bool gone = ended_ || HasEnded(pid_);
    for (const std::string& line : Lines()) {
      // Lines written before the call count too, and the match is by prefix only: "point 1" also
      // accepts "point 10 ...".
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    }
    if (gone || std::chrono::steady_clock::now() >= deadline) return false;
    Pause();
  }
}

std::string DescribeStatus(const std::string& name, int status) {
  if (WIFEXITED(status)) return name + " exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return name + " was killed by signal " + std::to_string(WTERMSIG(status));
  return name + " ended with status " + std::to_string(status);
}
