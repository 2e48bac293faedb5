// The map texts that the team's worker processes store, and how a test
// finds each worker's changes in a stored map again. Shared by the worker
// (which writes them) and the tests (which read them back).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// ---- The design map with one comment per cycle ---------------------------

// The text of the comment that user adds in its cycle's attempt: unique in
// the whole run, so a stored map shows which attempt of which cycle it
// holds.
std::string CycleCommentText(const std::string& user, int cycle, int attempt);

// One cycle's change as a stored map shows it.
struct StoredCycle {
  std::string user;
  int cycle = 0;
  int attempt = 0;
};

// The comments of mapText made by CycleCommentText, in the order of the
// map (the order in which they were added).
std::vector<StoredCycle> StoredCycles(const std::string& mapText);

// The initial map of the product named productName (one node), as a new
// product's map starts; compact.
std::string InitialMap(const std::string& productName);

// ---- Whole states with a checksum line ----------------------------------

// A text of at least bytes bytes: the line "state <user> <number> <sum>"
// and then lines that name user and number, sum being the checksum of all
// that follows the first line. Two different states never share a line
// after the first.
std::string ChecksummedState(const std::string& user, int number, std::size_t bytes);

// What a checksummed state names.
struct StateName {
  std::string user;
  int number = -1;
};

// True with its name when text is one whole ChecksummedState: the first
// line is well formed and the checksum matches everything after it.
bool ReadChecksummedState(const std::string& text, StateName& name);
