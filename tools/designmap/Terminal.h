// Where the tool's output goes and how it looks: human-readable lines on
// standard output (coloured only on a terminal, never with NO_COLOR or
// TERM=dumb), or one JSON document for scripts; failures and warnings as
// one line each on standard error.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

class Terminal {
 public:
  // json: one JSON document on standard output instead of lines. noColor:
  // the user asked for no colour.
  void Configure(bool json, bool noColor);

  bool Json() const { return json_; }
  bool Colour() const { return colour_; }
  // Standard error is a terminal (and the output is for people): progress
  // may be shown there.
  bool ShowsProgress() const { return progress_; }

  // A line for people on standard output; nothing in JSON mode.
  void Line(const std::string& text) const;
  // The result document of a command in JSON mode; nothing otherwise.
  void Document(const nlohmann::json& document) const;
  // A warning line on standard error (in both modes), "designmap: <text>".
  void Warning(const std::string& text) const;
  // The failure of a command: one line on standard error, and in JSON mode
  // {"error": {"code": .., "message": .., "hint": ..}} on standard output.
  void Failure(const std::string& code, const std::string& message, const std::string& hint) const;

  // Text in a style, when colour is on; the text as it is otherwise.
  std::string Bold(const std::string& text) const { return Styled("1", text); }
  std::string Dim(const std::string& text) const { return Styled("2", text); }
  std::string Red(const std::string& text) const { return Styled("31", text); }
  std::string Green(const std::string& text) const { return Styled("32", text); }
  std::string Yellow(const std::string& text) const { return Styled("33", text); }
  std::string Blue(const std::string& text) const { return Styled("34", text); }
  std::string Cyan(const std::string& text) const { return Styled("36", text); }

 private:
  std::string Styled(const char* code, const std::string& text) const;

  bool json_ = false;
  bool colour_ = false;
  bool progress_ = false;
};

// The process's terminal settings, made once by main.
Terminal& Out();

// text with every control character (line breaks, escapes of a terminal)
// shown as a visible escape, so that a title or comment from the map cannot
// move the cursor or change colours. Multi-byte UTF-8 is kept.
std::string Printable(const std::string& text);
