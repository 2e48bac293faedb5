/*
 * Parses the workers' printed lines into attempt records and converts HRESULTs to and from their
 * printed form. The first word picks the kind of line and the number of fields after the cycle
 * picks its layout; a line that fits no layout is dropped.
 */
#include "WorkerReport.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

std::vector<AttemptReport> AttemptReports(const std::vector<std::string>& lines) {
  std::vector<AttemptReport> reports;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    AttemptReport report;
    bool whole = false;
    if (word == "saved") {
      report.saved = true;
      fields >> report.cycle;
      // "cycles" gives the attempt and the stamp read; "saver" neither.
      std::vector<std::string> rest;
      for (std::string field; fields >> field;) rest.push_back(field);
      // For example "saved 3 1 s2 s1 850" is cycle 3, attempt 1, stamp s2, read s1 and 850
      // microseconds.
      if (rest.size() == 4) {
        report.attempt = std::atoi(rest[0].c_str());
        report.stamp = rest[1];
        report.read = rest[2];
        report.microseconds = std::atoll(rest[3].c_str());
        whole = true;
      } else if (rest.size() == 2) {
        report.stamp = rest[0];
        report.microseconds = std::atoll(rest[1].c_str());
        whole = true;
      }
    } else if (word == "refused") {
      std::vector<std::string> rest;
      fields >> report.cycle;
      for (std::string field; fields >> field;) rest.push_back(field);
      if (rest.size() == 3 || rest.size() == 2) {
        std::size_t at = 0;
        // With three fields the first is the attempt and at moves to 1, so "refused 3 2 save
        // 80004005" has step "save"; with two, at stays 0 and so does the attempt.
        if (rest.size() == 3) report.attempt = std::atoi(rest[at++].c_str());
        report.step = rest[at++];
        report.result = ResultOf(rest[at]);
        whole = true;
      }
    }
    if (whole) reports.push_back(report);
  }
  return reports;
}

std::string LastValue(const std::vector<std::string>& lines, const std::string& word) {
  std::string value;
  for (const std::string& line : lines) {
    // The blank is part of the match, so "stamp" does not pick up "stamps 4". Later matches
    // overwrite earlier ones.
    if (line.compare(0, word.size() + 1, word + " ") == 0) value = line.substr(word.size() + 1);
  }
  return value;
}

HRESULT ResultOf(const std::string& hex) {
  // Parsed unsigned, because failure codes such as 80004005 do not fit a signed 32-bit number.
  return static_cast<HRESULT>(static_cast<unsigned>(std::strtoul(hex.c_str(), nullptr, 16)));
}

std::string HexResult(HRESULT hr) {
  // Eight digits and the closing null.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hr));
  return text;
}
