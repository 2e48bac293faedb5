// The tool's texts for the user, all from the message catalog
// "VelPLMNexavo" (keys starting with "Tool."), and the failure that ends a
// command.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

// The catalog text of key with /P1, /P2, ... replaced by parameters. A key
// the catalog lacks gives the key itself, so that a missing text shows
// which one is missing.
std::string ToolText(const char* key, std::initializer_list<std::string> parameters = {});
std::string ToolText(const char* key, const std::vector<std::string>& parameters);

// Exit codes of the tool.
namespace ToolExit {
constexpr int kSuccess = 0;
constexpr int kFailure = 1;  // the command could not do what was asked
constexpr int kUsage = 2;    // the command line itself is wrong
}  // namespace ToolExit

// Ends a command: what was wrong (a catalog text, already built), what the
// user can do about it (may be empty), and a short code for scripts (the
// catalog key without its prefix).
class ToolFailure : public std::runtime_error {
 public:
  ToolFailure(std::string code, std::string message, std::string hint, int exitCode = ToolExit::kFailure)
      : std::runtime_error(message), code_(std::move(code)), hint_(std::move(hint)), exitCode_(exitCode) {}

  const std::string& Code() const { return code_; }
  std::string Message() const { return what(); }
  const std::string& Hint() const { return hint_; }
  int ExitCode() const { return exitCode_; }

 private:
  std::string code_;
  std::string hint_;
  int exitCode_;
};

// Throws the failure of key "Tool.Error.<name>" with its parameters, and
// the hint of key "Tool.Hint.<hint>" (none when hint is null).
[[noreturn]] void Fail(const char* name, std::initializer_list<std::string> parameters = {},
                       const char* hint = nullptr, std::initializer_list<std::string> hintParameters = {});
// The same with a message already built (for instance a text the library
// handed back) and the code given.
[[noreturn]] void FailWithText(const char* code, const std::string& message, const char* hint = nullptr,
                               std::initializer_list<std::string> hintParameters = {});
// A usage failure (exit code 2): the command line names something that is
// not of the right form.
[[noreturn]] void FailUsage(const char* name, std::initializer_list<std::string> parameters = {},
                            const char* hint = nullptr, std::initializer_list<std::string> hintParameters = {});

// A host result as eight hexadecimal digits, "0x80004005".
std::string HexResult(long result);
