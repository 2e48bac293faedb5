#include "ServeGuard.h"

#include "WebPage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The one value of a header; false when it is missing or given twice (two
// values would let each check read another one).
bool OneValue(const httplib::Request& request, const char* header, std::string& value) {
  if (request.get_header_value_count(header) != 1) return false;
  value = request.get_header_value(header);
  return true;
}

// Equal texts, compared in a time that does not tell how much of them
// matched.
bool SameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

bool IsWildcard(const std::string& host) { return host == "0.0.0.0" || host == "::" || host == "[::]"; }

}  // namespace

bool IsLoopback(const std::string& host) {
  const std::string name = Lower(host);
  return name == "localhost" || name == "::1" || name == "[::1]" || name.rfind("127.", 0) == 0;
}

ServeGuard::ServeGuard(const std::string& host, int port, std::string token) : token_(std::move(token)) {
  const std::string suffix = ":" + std::to_string(port);
  std::vector<std::string> names = {"127.0.0.1", "localhost"};
  // The address given is a name of the server too, unless it names every
  // interface (which no browser asks for by that name).
  const std::string given = Lower(host);
  const bool bracketed = given.find(':') != std::string::npos && given.front() != '[';
  const std::string shown = bracketed ? "[" + given + "]" : given;
  if (!IsWildcard(given) && std::find(names.begin(), names.end(), shown) == names.end()) names.push_back(shown);
  for (const std::string& name : names) {
    hosts_.push_back(name + suffix);
    origins_.push_back("http://" + name + suffix);
  }
  // Every interface includes the loopback one, which is the address to
  // open on this machine.
  address_ = "http://" + (IsWildcard(given) ? std::string("127.0.0.1") : shown) + suffix + "/";
}

bool ServeGuard::HostAllowed(const httplib::Request& request) const {
  std::string host;
  if (!OneValue(request, "Host", host)) return false;
  return std::find(hosts_.begin(), hosts_.end(), Lower(host)) != hosts_.end();
}

bool ServeGuard::MayAct(const httplib::Request& request) const {
  std::string origin, token, type;
  if (!OneValue(request, "Origin", origin) || !OneValue(request, "X-Designmap-Token", token) ||
      !OneValue(request, "Content-Type", type)) {
    return false;
  }
  if (std::find(origins_.begin(), origins_.end(), Lower(origin)) == origins_.end()) return false;
  if (!SameSecret(token, token_)) return false;
  // "application/json", with parameters such as a charset or not.
  std::string media = type.substr(0, type.find(';'));
  media.erase(std::remove_if(media.begin(), media.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
              media.end());
  return Lower(media) == "application/json";
}

std::string NewToken() {
  unsigned char bytes[16];
  std::size_t got = 0;
  const int file = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  while (file >= 0 && got < sizeof bytes) {
    const ssize_t n = ::read(file, bytes + got, sizeof bytes - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (file >= 0) ::close(file);
  if (got != sizeof bytes) FailServe("NoRandomSource");
  std::string token;
  char digits[3];
  for (unsigned char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    token += digits;
  }
  return token;
}

bool PictureName(const std::string& rawTarget, const std::string& decoded, std::string& name) {
  static const char kPrefix[] = "/pictures/";
  const std::string path = rawTarget.substr(0, rawTarget.find('?'));
  if (path.compare(0, sizeof kPrefix - 1, kPrefix) != 0) return false;
  const std::string raw = Lower(path.substr(sizeof kPrefix - 1));
  // The name as it came: no dot-dot, separator or colon, written plainly or
  // percent-encoded (%uXXXX too, which the decoding also reads).
  for (const char* refused : {"..", "/", "\\", ":", "%2e", "%2f", "%5c", "%3a", "%00", "%u"}) {
    if (raw.find(refused) != std::string::npos) return false;
  }
  // And the name decoded.
  if (!IsPlainFileName(decoded) || decoded.find("..") != std::string::npos) return false;
  if (decoded.size() <= 4 || decoded.compare(decoded.size() - 4, 4, ".png") != 0) return false;
  name = decoded;
  return true;
}
