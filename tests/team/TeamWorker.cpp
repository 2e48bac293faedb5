// team_worker: one user's process on the shared PLM database, started by
// the team tests as many times at once as they have users.
//
// The database is the one of DESIGNMAP_DB, the scratch folder the one of
// HSK_PRB_TMP, the user the one of DESIGNMAP_USER unless the mode names
// one. Every step is reported as one line on the standard output, written
// in one piece, so that a test reading it while the worker runs (or after
// a kill) sees whole lines only. Results are HRESULTs in eight hex digits.
//
//   team_worker seat <login> <document id> <local file>
//       names its user through the authoring fixture, then reports
//       "user <the session's current user>", "login <the connection's
//       current user id>", "reserve <result>" (reserving the document into
//       the local file) and "putback <result>" (putting back the bytes
//       "put back by <login>", keeping the reservation).
//   team_worker cycles <product id> <cycles>
//       for each cycle: read the product's map, reserve it, add one comment
//       naming the user, the cycle and the attempt, save; "saved <cycle>
//       <attempt> <stamp> <stamp read> <microseconds>", or "refused <cycle>
//       <attempt> <read|reserve|save> <result>" and the next attempt, from
//       a new read (once the map is free, when another user held it);
//       "gave-up <cycle>" after kMaxAttempts.
//   team_worker saver <product id> <bytes>
//       saves checksummed states of the given size until it is killed:
//       "ready" once its map document services are made (their start has
//       tidied the scratch folder), then for each state n "saving <n>" once
//       the map is read and reserved, "saved <n> <stamp> <microseconds of
//       the cycle>" after the save, or "refused <n> <step> <result>".
//   team_worker limited <product id> <bytes> <file size limit>
//       reads and reserves the map, then saves one checksummed state with
//       the file size limit set (and SIGXFSZ ignored, so that writes past
//       it fail instead of ending the process): "result <result>".
//   team_worker comments <product id> <rounds>
//       comments on the product's map through the branch manager, one
//       comment a round (TeamWorkerComments.h).
//   team_worker points <product id> <rounds>
//       makes design points of the product through the branch manager, one
//       a round after a new save of its shape (TeamWorkerDesignPoints.h).
//
// Exit code 0 when the mode ran, 2 when it could not start (the reason on
// the standard error).
#include "TeamMapTexts.h"
#include "TeamWorkerComments.h"
#include "TeamWorkerDesignPoints.h"

#include "VelIPLMComponent.h"
#include "VelIPLMDmtDocument.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelProcess.h"
#include "VelUnicodeString.h"
#include "VelZebNavConnectionServices.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace {

// A cycle refused this often in a row is given up: the run then ends and
// the test reports it, instead of waiting for ever.
constexpr int kMaxAttempts = 2000;

// One line on the standard output in one write.
void Report(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int size = std::vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  if (size <= 0) return;
  // A longer line is cut; the room for its end of line stays.
  std::size_t length = std::min(static_cast<std::size_t>(size), sizeof line - 2);
  line[length++] = '\n';
  for (std::size_t written = 0; written < length;) {
    const ssize_t step = write(STDOUT_FILENO, line + written, length - written);
    if (step <= 0) return;
    written += static_cast<std::size_t>(step);
  }
}

unsigned Hex(HRESULT hr) { return static_cast<unsigned>(hr); }

int Fail(const std::string& why) {
  std::fprintf(stderr, "team_worker: %s\n", why.c_str());
  return 2;
}

long long MicrosecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

// Random pauses of a refused user, so that K users do not all come back at
// once.
class Pauses {
 public:
  Pauses() : random_(static_cast<unsigned>(VelGetProcessId())) {}
  void Upto(int microseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(random_() % static_cast<unsigned>(microseconds + 1)));
  }

 private:
  std::minstd_rand random_;
};

// Told that another user holds the map, a user waits until it is free
// before reading it again: reading costs more than asking. Bounded, since a
// holder may never give it up (a process that died holding it, which the
// next reservation takes over).
void WaitUntilFree(VelPDMDHMapDocumentServices& services, const VelIPLMComponent_var& product, Pauses& pauses) {
  for (int poll = 0; poll < 500; ++poll) {
    pauses.Upto(10000);
    bool locked = false;
    if (FAILED(services.IsMapDocumentLockedByOther(product, locked)) || !locked) return;
  }
}

// The product, loaded in the session as the editor holds it.
int OpenProduct(const std::string& id, VelIPLMComponent_var& product) {
  VelPLMSession& session = VelPLMSession::Get();
  if (!session.Store()) return Fail("no database: " + session.LastError());
  VelPLMFixture fixture;
  if (FAILED(fixture.LoadProduct(id))) return Fail("cannot load " + id + ": " + fixture.LastError());
  if (FAILED(session.Bind(id, product))) return Fail("cannot bind " + id);
  return 0;
}

int Seat(const std::string& login, const std::string& documentId, const std::string& localFile) {
  VelPLMSession& session = VelPLMSession::Get();
  if (!session.Store()) return Fail("no database: " + session.LastError());
  VelPLMFixture fixture;
  if (FAILED(fixture.SetUser(login))) return Fail("cannot set the user: " + fixture.LastError());
  Report("user %s", session.CurrentUser().c_str());
  VelUnicodeString connected;
  const HRESULT known = VelZebNavConnectionServices::GetCurrentUserId(connected);
  Report("login %s", SUCCEEDED(known) ? connected.ToUTF8().c_str() : "-");

  VelIPLMComponent_var component;
  if (FAILED(session.Bind(documentId, component))) return Fail("cannot bind " + documentId);
  VelIPLMDmtDocument_var document(component);
  if (!document.Get()) return Fail(documentId + " is no document");
  const VelUnicodeString local(localFile.c_str());
  Report("reserve %08X", Hex(document->ReserveAndCopyFileTo(local, true, false, false)));
  {
    std::ofstream out(localFile, std::ios::binary | std::ios::trunc);
    out << "put back by " << login;
  }
  Report("putback %08X", Hex(document->PutBackFileFrom(local, false)));
  return 0;
}

// The map text with the cycle's comment added, made through the map model.
VelUnicodeString WithCycleComment(const VelUnicodeString& text, const std::string& user, int cycle, int attempt) {
  VelPDMDHJsonManager map;
  map.SetToString(text.ToUTF8().c_str(), "", "");
  map.AddComment("1", user.c_str(), user.c_str(), "", std::to_string(cycle).c_str(),
                 CycleCommentText(user, cycle, attempt).c_str());
  return VelUnicodeString(map.ToCharacterString());
}

int Cycles(const std::string& productId, int cycles) {
  VelIPLMComponent_var product;
  if (const int failed = OpenProduct(productId, product)) return failed;
  VelPDMDHMapDocumentServices& services = *VelPDMDHMapDocumentServices::GetMapDocumentServices();
  const std::string user = VelPLMSession::Get().CurrentUser();
  Pauses pauses;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    bool saved = false;
    for (int attempt = 1; attempt <= kMaxAttempts && !saved; ++attempt) {
      const auto start = std::chrono::steady_clock::now();
      VelUnicodeString text, read;
      HRESULT hr = services.ReadMapDocument(product, text, read);
      const char* step = "read";
      if (hr == S_OK) {
        step = "reserve";
        hr = services.CheckOutMapDocument(product);
      }
      VelUnicodeString stamp;
      if (SUCCEEDED(hr)) {
        step = "save";
        hr = services.SaveMapDocument(product, WithCycleComment(text, user, cycle, attempt), stamp);
      }
      if (hr == S_OK) {
        Report("saved %d %d %s %s %lld", cycle, attempt, stamp.ToUTF8().c_str(), read.ToUTF8().c_str(),
               MicrosecondsSince(start));
        saved = true;
      } else {
        Report("refused %d %d %s %08X", cycle, attempt, step, Hex(hr));
        if (hr == VEL_E_PLM_RESERVED_BY_OTHER) WaitUntilFree(services, product, pauses);
      }
    }
    if (!saved) {
      Report("gave-up %d", cycle);
      break;
    }
  }
  return 0;
}

int Saver(const std::string& productId, std::size_t bytes) {
  VelIPLMComponent_var product;
  if (const int failed = OpenProduct(productId, product)) return failed;
  VelPDMDHMapDocumentServices& services = *VelPDMDHMapDocumentServices::GetMapDocumentServices();
  Report("ready");
  const std::string user = VelPLMSession::Get().CurrentUser();
  Pauses pauses;
  for (int number = 1;; ++number) {
    const auto start = std::chrono::steady_clock::now();
    VelUnicodeString text, read, stamp;
    HRESULT hr = services.ReadMapDocument(product, text, read);
    const char* step = "read";
    if (hr == S_OK) {
      step = "reserve";
      hr = services.CheckOutMapDocument(product);
    }
    if (SUCCEEDED(hr)) {
      step = "save";
      const VelUnicodeString state(ChecksummedState(user, number, bytes).c_str());
      Report("saving %d", number);
      hr = services.SaveMapDocument(product, state, stamp);
    }
    if (hr == S_OK) {
      Report("saved %d %s %lld", number, stamp.ToUTF8().c_str(), MicrosecondsSince(start));
    } else {
      Report("refused %d %s %08X", number, step, Hex(hr));
      pauses.Upto(2000);
    }
  }
}

int Limited(const std::string& productId, std::size_t bytes, rlim_t limit) {
  VelIPLMComponent_var product;
  if (const int failed = OpenProduct(productId, product)) return failed;
  VelPDMDHMapDocumentServices& services = *VelPDMDHMapDocumentServices::GetMapDocumentServices();
  VelUnicodeString text, read, stamp;
  HRESULT hr = services.ReadMapDocument(product, text, read);
  if (hr != S_OK) return Fail("cannot read the map");
  hr = services.CheckOutMapDocument(product);
  if (FAILED(hr)) return Fail("cannot reserve the map");
  const VelUnicodeString state(ChecksummedState(VelPLMSession::Get().CurrentUser(), 1, bytes).c_str());
  signal(SIGXFSZ, SIG_IGN);
  rlimit size{};
  getrlimit(RLIMIT_FSIZE, &size);
  size.rlim_cur = limit;
  if (setrlimit(RLIMIT_FSIZE, &size) != 0) return Fail("cannot limit the file size");
  Report("result %08X", Hex(services.SaveMapDocument(product, state, stamp)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "seat" && argc == 5) return Seat(argv[2], argv[3], argv[4]);
  if (mode == "cycles" && argc == 4) return Cycles(argv[2], std::atoi(argv[3]));
  if (mode == "saver" && argc == 4) return Saver(argv[2], std::strtoull(argv[3], nullptr, 10));
  if (mode == "limited" && argc == 5) {
    return Limited(argv[2], std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10));
  }
  if (mode == "comments" && argc == 4) return RunCommentsMode(argv[2], std::atoi(argv[3]));
  if (mode == "points" && argc == 4) return RunDesignPointsMode(argv[2], std::atoi(argv[3]));
  return Fail("usage: team_worker seat|cycles|saver|limited|comments|points <arguments>");
}
