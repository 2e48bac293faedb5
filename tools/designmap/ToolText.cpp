/*
 * Builds the tool's texts from the host's message catalog and throws the failures that end a
 * command. Each catalog text comes from Build; Fail and FailUsage differ only in the exit code
 * they give to Throw, while FailWithText takes a finished message and looks up just the hint.
 */
#include "ToolText.h"

#include "VelMsgCatalog.h"
#include "VelString.h"
#include "VelUnicodeString.h"

#include <cstdio>

namespace {

const char kCatalog[] = "VelPLMNexavo";

// The key is passed twice, to be looked up and as the text to fall back on. Without parameters the
// catalog gets a null array and a count of 0.
std::string Build(const std::string& key, const std::vector<std::string>& parameters) {
  std::vector<VelUnicodeString> texts;
  texts.reserve(parameters.size());
  for (const std::string& parameter : parameters) texts.emplace_back(parameter.c_str());
  const VelUnicodeString built =
      VelMsgCatalog::BuildMessage(VelString(kCatalog), VelString(key.c_str()), texts.empty() ? nullptr : texts.data(),
                                  static_cast<int>(texts.size()), VelUnicodeString(key.c_str()));
  return built.ToUTF8();
}

// The name serves as catalog key and as code: "NoShapeFile" looks up "Tool.Error.NoShapeFile" and
// is itself the code that scripts see, so renaming a key changes both.
[[noreturn]] void Throw(const char* name, std::initializer_list<std::string> parameters, const char* hint,
                        std::initializer_list<std::string> hintParameters, int exitCode) {
  const std::string message = Build(std::string("Tool.Error.") + name, parameters);
  const std::string advice = hint ? Build(std::string("Tool.Hint.") + hint, hintParameters) : std::string();
  throw ToolFailure(name, message, advice, exitCode);
}

}  // namespace

std::string ToolText(const char* key, std::initializer_list<std::string> parameters) {
  return Build(key, std::vector<std::string>(parameters));
}

std::string ToolText(const char* key, const std::vector<std::string>& parameters) { return Build(key, parameters); }

void Fail(const char* name, std::initializer_list<std::string> parameters, const char* hint,
          std::initializer_list<std::string> hintParameters) {
  Throw(name, parameters, hint, hintParameters, ToolExit::kFailure);
}

void FailWithText(const char* code, const std::string& message, const char* hint,
                  std::initializer_list<std::string> hintParameters) {
  const std::string advice = hint ? Build(std::string("Tool.Hint.") + hint, hintParameters) : std::string();
  throw ToolFailure(code, message, advice, ToolExit::kFailure);
}

void FailUsage(const char* name, std::initializer_list<std::string> parameters, const char* hint,
               std::initializer_list<std::string> hintParameters) {
  Throw(name, parameters, hint, hintParameters, ToolExit::kUsage);
}

std::string HexResult(long result) {
  char text[16];
  // The mask matters where long has 64 bits: a negative result would be widened to
  // ffffffff80004005 there.
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result) & 0xFFFFFFFFul);
  return text;
}
