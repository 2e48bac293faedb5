// What a team worker reported, read back from its output lines (the line
// forms are those of TeamWorker.cpp).
#pragma once

#include "VelHRESULT.h"

#include <string>
#include <vector>

// One attempt of a cycle of "team_worker cycles", or of a state of
// "team_worker saver" (attempt 0).
struct AttemptReport {
  int cycle = 0;
  int attempt = 0;
  bool saved = false;
  std::string stamp;  // saved: the stamp of the saved state
  std::string read;   // saved by "cycles": the stamp of the state it read
  long long microseconds = 0;
  std::string step;   // refused: read, reserve or save
  HRESULT result = S_OK;
};

// The attempts of the lines, in order; lines of other forms are left out.
std::vector<AttemptReport> AttemptReports(const std::vector<std::string>& lines);

// The value of the last line "<word> <value>" (the text after the word),
// or the empty text.
std::string LastValue(const std::vector<std::string>& lines, const std::string& word);

// The HRESULT written as eight hex digits.
HRESULT ResultOf(const std::string& hex);

// Eight hex digits of hr, as the workers write results.
std::string HexResult(HRESULT hr);
