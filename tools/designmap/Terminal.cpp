/*
 * Sends the tool's output to the two standard streams, as text for people or as JSON for scripts,
 * by settings kept in one shared object. Configure has to run before the first output, since until
 * then JSON, colour and progress are all off. Line and Document are opposites: each is silent in
 * the other's mode, so a command can call both.
 */
#include "Terminal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <unistd.h>

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool DumbTerminal() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

}  // namespace

Terminal& Out() {
  static Terminal terminal;
  return terminal;
}

void Terminal::Configure(bool json, bool noColor) {
  json_ = json;
  // NO_COLOR set to any text but the empty one switches colour off.
  colour_ = !json && !noColor && !Set("NO_COLOR") && !DumbTerminal() && ::isatty(STDOUT_FILENO) == 1;
  // Asks about standard error, so progress still shows when the results go to a pipe or a file.
  progress_ = !json && !DumbTerminal() && ::isatty(STDERR_FILENO) == 1;
}

void Terminal::Line(const std::string& text) const {
  if (json_) return;
  std::cout << text << '\n';
}

void Terminal::Document(const nlohmann::json& document) const {
  if (!json_) return;
  // Invalid UTF-8 from the database is shown replaced, never a throw.
  std::cout << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void Terminal::Warning(const std::string& text) const {
  // Standard output is buffered; flushing it first keeps the two streams in order when they share
  // a terminal.
  std::cout.flush();
  std::cerr << "designmap: " << text << '\n';
}

void Terminal::Failure(const std::string& code, const std::string& message, const std::string& hint) const {
  std::cout.flush();
  std::string line = "designmap: " + message;
  // Texts from the host end without a full stop; the hint is a sentence of
  // its own.
  if (!line.empty() && line.back() != '.' && line.back() != '!' && line.back() != '?' && !hint.empty()) line += ".";
  if (!hint.empty()) line += " " + hint;
  // One line, whatever the message holds.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::cerr << line << '\n';
  if (json_) {
    // Takes the message as it came: line breaks were flattened only in the copy for standard
    // error.
    nlohmann::json error = {{"code", code}, {"message", message}};
    if (!hint.empty()) error["hint"] = hint;
    std::cout << nlohmann::json({{"error", error}}).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
              << '\n';
  }
}

std::string Terminal::Styled(const char* code, const std::string& text) const {
  if (!colour_ || text.empty()) return text;
  // The closing code resets every style, so a styled text put inside another ends the outer style
  // too.
  return std::string("\033[") + code + "m" + text + "\033[0m";
}

std::string Printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Unsigned, so that the bytes of multi-byte UTF-8 (0x80 and up) do not compare as below 0x20.
  // The byte 0x1B comes out as the four characters \x1b.
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}
