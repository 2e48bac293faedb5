/*
 * Writes texts that name their author and parses them back, so that a test can tell from stored
 * bytes whose change survived. Cycle comments are found one by one inside a map, while a
 * checksummed state is accepted or rejected as a whole. Writer and reader must change together,
 * and both split on white space, so a user name has to be a single word.
 */
#include "TeamMapTexts.h"

#include "VelPDMDHJsonManager.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace {

// 64-bit FNV-1a: any torn or mixed state changes it.
std::uint64_t Checksum(const char* bytes, std::size_t size) {
  std::uint64_t sum = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) {
    // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
    // would flip the upper bits of the sum too.
    sum ^= static_cast<unsigned char>(bytes[i]);
    sum *= 1099511628211ull;
  }
  return sum;
}

}  // namespace

std::string CycleCommentText(const std::string& user, int cycle, int attempt) {
  return user + " cycle " + std::to_string(cycle) + " attempt " + std::to_string(attempt);
}

std::vector<StoredCycle> StoredCycles(const std::string& mapText) {
  // The comment records keep their text in the "text" member; nothing
  // else of the map holds a text of this form.
  static const std::string member = "\"text\":\"";
  std::vector<StoredCycle> cycles;
  for (std::size_t at = mapText.find(member); at != std::string::npos; at = mapText.find(member, at + 1)) {
    const std::size_t start = at + member.size();
    // The text ends at the first quote, so an escaped quote inside a comment would cut it short.
    const std::size_t end = mapText.find('"', start);
    if (end == std::string::npos) break;
    std::istringstream text(mapText.substr(start, end - start));
    StoredCycle stored;
    std::string cycleWord, attemptWord, rest;
    // The failed read of rest demands that nothing follows: "user3 cycle 7 attempt 2" is taken,
    // the same text with another word after it is not.
    if (text >> stored.user >> cycleWord >> stored.cycle >> attemptWord >> stored.attempt && !(text >> rest) &&
        cycleWord == "cycle" && attemptWord == "attempt") {
      cycles.push_back(stored);
    }
  }
  return cycles;
}

std::string InitialMap(const std::string& productName) {
  VelPDMDHJsonManager map;
  map.SetToInitialString(productName.c_str(), "rep_stamp.png", "First state",
                         ("DmProduct@@" + productName + "@@A").c_str(), ("DmShape@@" + productName + "@@A").c_str(),
                         "stamp-1", "");
  return map.ToCharacterString();
}

std::string ChecksummedState(const std::string& user, int number, std::size_t bytes) {
  std::string body;
  body.reserve(bytes + 128);
  const std::string prefix = user + " " + std::to_string(number) + " ";
  // Only whole lines are added, so the body may exceed bytes: for user "ann", number 1 and 100
  // bytes, two lines of 52 make 104.
  for (std::size_t line = 0; body.size() < bytes; ++line) {
    body += prefix;
    body += std::to_string(line);
    body += " the quick brown fox jumps over the lazy dog\n";
  }
  char head[64];
  std::snprintf(head, sizeof head, "%016" PRIx64 "\n", Checksum(body.data(), body.size()));
  return "state " + prefix + head + body;
}

bool ReadChecksummedState(const std::string& text, StateName& name) {
  const std::size_t end = text.find('\n');
  if (end == std::string::npos) return false;
  std::istringstream head(text.substr(0, end));
  std::string word, user, sum;
  int number = -1;
  if (!(head >> word >> user >> number >> sum) || word != "state" || sum.size() != 16) return false;
  char expected[17];
  // Covers everything after the first newline, so a cut or extended body fails. name is written
  // only once the sums agree.
  std::snprintf(expected, sizeof expected, "%016" PRIx64,
                Checksum(text.data() + end + 1, text.size() - end - 1));
  if (sum != expected) return false;
  name.user = user;
  name.number = number;
  return true;
}
