// Who may ask `designmap serve` for what. Any web page the user opens can
// send requests to a server on the user's machine, so only the page this
// server handed out may make it act: every request must name the server's
// own address as its Host (which defeats a foreign name resolved to
// loopback), and every changing request must come from the server's own
// Origin with the run's token, as JSON (which a plain form of another
// site cannot send).
#pragma once

#include <httplib.h>

#include <string>
#include <vector>

class ServeGuard {
 public:
  // host: the address the server listens on; port: its port; token: the
  // run's secret.
  ServeGuard(const std::string& host, int port, std::string token);

  // The Host header is one of the server's own names with its port.
  bool HostAllowed(const httplib::Request& request) const;
  // A changing request: one Origin of the server's own, the run's token and
  // a JSON body.
  bool MayAct(const httplib::Request& request) const;

  // The address to open: http://NAME:PORT/.
  const std::string& Address() const { return address_; }

 private:
  std::vector<std::string> hosts_;    // "name:port", lower case
  std::vector<std::string> origins_;  // "http://name:port"
  std::string token_;
  std::string address_;
};

// A loopback address or name: 127.0.0.0/8, ::1, localhost.
bool IsLoopback(const std::string& host);
// 32 hexadecimal digits from the system's cryptographic source; throws
// ToolFailure when it cannot be read.
std::string NewToken();
// The picture that a request for /pictures/<name> names: true with the
// decoded name when both the raw request target and the decoded name are
// one plain file name ending in ".png"; false for anything with "..", a
// separator, ":" or NUL, or their percent-encoded forms.
bool PictureName(const std::string& rawTarget, const std::string& decoded, std::string& name);
