// team_load: a team's load on one product's map document, on a database
// file and on a PostgreSQL server (loopback only), one after the other.
//
//   team_load [--users K] [--cycles N] [--seconds S] [--backend sqlite|postgres|both]
//
// K users' processes (team_worker cycles, each its own user) make N cycles
// each of "read the map, reserve it, add one comment naming the user and
// the cycle, save"; a refused attempt (the map reserved by another, or
// changed since it was read) is tried again from a new read. For each
// backend it prints the saved cycles per second and the refused and failed
// attempts, and checks that the final map holds every cycle reported saved,
// once, and no other.
//
// The server is the one of DESIGNMAP_TEST_PG_TCP_URI (reached over
// 127.0.0.1), else of DESIGNMAP_TEST_PG_URI: run it under
// scripts/pg-test-server. The database is a new schema there, dropped at the
// end. Defaults: 16 users, 200 cycles, 600 seconds per backend, both
// backends. Exit code 0 when nothing was lost on any backend and every
// worker ended in time with every cycle saved; 1 otherwise; 2 for a wrong
// command line or a database that cannot be made.
#include "TeamMapTexts.h"
#include "TempDir.h"
#include "TestDatabase.h"
#include "WorkerProcess.h"
#include "WorkerReport.h"

#include "VelPDMDHMapDocumentServices.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
  int users = 16;
  int cycles = 200;
  int seconds = 600;
  std::vector<std::string> backends = {"sqlite", "postgres"};
};

bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (option == "--users") {
      options.users = std::atoi(value.c_str());
    } else if (option == "--cycles") {
      options.cycles = std::atoi(value.c_str());
    } else if (option == "--seconds") {
      options.seconds = std::atoi(value.c_str());
    } else if (option == "--backend" && (value == "sqlite" || value == "postgres")) {
      options.backends = {value};
    } else if (option == "--backend" && value == "both") {
      options.backends = {"sqlite", "postgres"};
    } else {
      return false;
    }
  }
  return options.users > 0 && options.cycles > 0 && options.seconds > 0;
}

// What one backend's run came to.
struct Outcome {
  bool made = false;  // the database and the product could be made
  bool ok = false;
};

Outcome RunOn(const std::string& backend, const Options& options) {
  Outcome outcome;
  TempDir dir;
  if (backend == "postgres") {
    const char* tcp = std::getenv("DESIGNMAP_TEST_PG_TCP_URI");
    if (tcp != nullptr && tcp[0] != '\0') setenv("DESIGNMAP_TEST_PG_URI", tcp, 1);
    if (std::getenv("DESIGNMAP_TEST_PG_URI") == nullptr) {
      std::fprintf(stderr, "team_load: no server: run under scripts/pg-test-server\n");
      return outcome;
    }
    setenv("DESIGNMAP_TEST_BACKEND", "postgres", 1);
  } else {
    unsetenv("DESIGNMAP_TEST_BACKEND");
  }
  const std::string location = TestDatabaseLocation(dir);
  const std::string scratch = dir.File("scratch");
  std::filesystem::create_directories(scratch);
  VelPLMSession& session = VelPLMSession::Get();
  VelPLMFixture fixture;
  VelPLMNewProduct product;
  product.name = "bracket";
  VelPLMProductIds ids;
  std::string mapDocument;
  if (location.empty() || FAILED(session.Open(location)) || FAILED(session.SetCurrentUser("lead")) ||
      FAILED(fixture.CreateProduct(product, ids)) ||
      FAILED(fixture.CreateDocument("map of bracket", "ConceptMap_bracket.txt", InitialMap("bracket"), ids.product,
                                    mapDocument))) {
    std::fprintf(stderr, "team_load: %s: cannot make the product: %s %s\n", backend.c_str(),
                 session.LastError().c_str(), fixture.LastError().c_str());
    session.Close();
    return outcome;
  }
  outcome.made = true;

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<WorkerProcess>> workers;
  for (int k = 1; k <= options.users; ++k) {
    const std::string user = "user" + std::to_string(k);
    workers.push_back(std::make_unique<WorkerProcess>(
        dir.Path(), user, std::vector<std::string>{"cycles", ids.product, std::to_string(options.cycles)},
        WorkerProcess::Settings{{"DESIGNMAP_DB", location},
                                {"DESIGNMAP_USER", user},
                                {"HSK_PRB_TMP", scratch},
                                {"VelTemp", scratch}}));
  }
  bool allEnded = true;
  for (auto& worker : workers) {
    const auto left = std::chrono::seconds(options.seconds) - (std::chrono::steady_clock::now() - start);
    const int wait =
        static_cast<int>(std::max<long long>(1, std::chrono::duration_cast<std::chrono::seconds>(left).count()));
    int status = 0;
    if (!worker->Started() || !worker->Wait(wait, status)) {
      worker->Kill();
      std::fprintf(stderr, "team_load: %s: %s did not end within %d s\n", backend.c_str(), worker->Name().c_str(),
                   options.seconds);
      allEnded = false;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "team_load: %s: %s\n%s\n", backend.c_str(), DescribeStatus(worker->Name(), status).c_str(),
                   worker->Errors().c_str());
      allEnded = false;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::map<std::string, int> saved;  // the comment of each saved cycle, and how often it was reported
  int refusedByOther = 0, mapChanged = 0, failed = 0;
  for (auto& worker : workers) {
    for (const AttemptReport& report : AttemptReports(worker->Lines())) {
      if (report.saved) {
        ++saved[CycleCommentText(worker->Name(), report.cycle, report.attempt)];
      } else if (report.result == VEL_E_PLM_RESERVED_BY_OTHER) {
        ++refusedByOther;
      } else if (report.result == VEL_E_PDMDH_MAP_CHANGED) {
        ++mapChanged;
      } else {
        ++failed;
      }
    }
  }
  std::string name, map;
  VelPLMStore* store = session.Store();
  if (store == nullptr || FAILED(store->GetDocumentFile(mapDocument, name, map))) {
    std::fprintf(stderr, "team_load: %s: cannot read the final map\n", backend.c_str());
    session.Close();
    return outcome;
  }
  std::map<std::string, int> stored;
  for (const StoredCycle& cycle : StoredCycles(map)) ++stored[CycleCommentText(cycle.user, cycle.cycle, cycle.attempt)];
  std::size_t lost = 0, twice = 0, unreported = 0;
  for (const auto& cycle : saved) {
    const auto found = stored.find(cycle.first);
    if (found == stored.end()) {
      ++lost;
    } else if (found->second != 1 || cycle.second != 1) {
      ++twice;
    }
  }
  for (const auto& cycle : stored) unreported += saved.count(cycle.first) == 0 ? 1 : 0;
  session.Close();

  const std::size_t expected = static_cast<std::size_t>(options.users) * static_cast<std::size_t>(options.cycles);
  std::printf("[ load ] %-8s %d users x %d cycles: %zu saved in %.1f s = %.1f cycles/s; refused %d (%d reserved by "
              "another, %d map changed), failed %d; lost %zu, twice %zu, stored unreported %zu\n",
              backend.c_str(), options.users, options.cycles, saved.size(), seconds,
              static_cast<double>(saved.size()) / seconds, refusedByOther + mapChanged, refusedByOther, mapChanged,
              failed, lost, twice, unreported);
  std::fflush(stdout);
  outcome.ok = allEnded && lost == 0 && twice == 0 && unreported == 0 && failed == 0 && saved.size() == expected;
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: team_load [--users K] [--cycles N] [--seconds S] [--backend sqlite|postgres|both]\n");
    return 2;
  }
  int exitCode = 0;
  for (const std::string& backend : options.backends) {
    const Outcome outcome = RunOn(backend, options);
    if (!outcome.made) return 2;
    if (!outcome.ok) exitCode = 1;
  }
  return exitCode;
}
