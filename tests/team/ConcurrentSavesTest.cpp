// K users' processes on one product's map at once, each making its cycles of
// "read the map; reserve; add one comment naming itself and the cycle;
// save" through the map document services, and reading again after a
// refusal.
#include "TeamDatabase.h"
#include "TeamMapTexts.h"
#include "WorkerReport.h"

#include "VelPDMDHMapDocumentServices.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct UsersRun {
  int users;
  int cycles;
};

void PrintTo(const UsersRun& run, std::ostream* out) { *out << run.users << " users x " << run.cycles << " cycles"; }

// One reported save, with its user.
struct Save {
  std::string user;
  AttemptReport report;
};

class ConcurrentSavesTest : public TeamDatabaseTest, public ::testing::WithParamInterface<UsersRun> {};

TEST_P(ConcurrentSavesTest, EverySavedCycleIsStoredOnceAndEveryOtherWasToldWhy) {
  // Guards against lost saves: a save stored over a state its process never
  // read, or reported saved while another's save replaced it, or stored
  // while it was reported refused.
  const UsersRun run = GetParam();
  const std::string initialStamp = StoredStamp();
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<WorkerProcess>> workers;
  for (int k = 1; k <= run.users; ++k) {
    const std::string user = "user" + std::to_string(k);
    workers.push_back(StartWorker(user, user, {"cycles", productId, std::to_string(run.cycles)}));
  }
  for (auto& worker : workers) ExpectCleanEnd(*worker, 240);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::vector<Save> saves;
  std::map<HRESULT, int> refusals;
  // Failures that are no refusal, by step and result: a user must be told
  // that another holds the map or that it changed, nothing else.
  std::map<std::string, int> otherFailures;
  for (auto& worker : workers) {
    SCOPED_TRACE(worker->Name());
    int cycle = 1, attempt = 1;
    for (const AttemptReport& report : AttemptReports(worker->Lines())) {
      // Attempts come in order, each cycle's ending with its save.
      ASSERT_EQ(report.cycle, cycle);
      ASSERT_EQ(report.attempt, attempt);
      if (report.saved) {
        saves.push_back({worker->Name(), report});
        ++cycle;
        attempt = 1;
      } else {
        ++refusals[report.result];
        if (report.result != VEL_E_PLM_RESERVED_BY_OTHER && report.result != VEL_E_PDMDH_MAP_CHANGED) {
          ++otherFailures[report.step + " " + HexResult(report.result)];
        }
        ++attempt;
      }
    }
    EXPECT_EQ(cycle, run.cycles + 1) << "cycles saved";
  }
  EXPECT_EQ(otherFailures, (std::map<std::string, int>{}));
  EXPECT_EQ(saves.size(), static_cast<std::size_t>(run.users * run.cycles));

  // The stored map holds every saved attempt once, and no refused one.
  std::map<std::string, int> storedTimes;
  std::vector<std::string> storedOrder;
  for (const StoredCycle& cycle : StoredCycles(StoredMap())) {
    storedOrder.push_back(CycleCommentText(cycle.user, cycle.cycle, cycle.attempt));
    ++storedTimes[storedOrder.back()];
  }
  std::size_t lost = 0;
  for (const Save& save : saves) {
    const auto found = storedTimes.find(CycleCommentText(save.user, save.report.cycle, save.report.attempt));
    if (found == storedTimes.end()) {
      ++lost;
    } else {
      EXPECT_EQ(found->second, 1) << "stored more than once: " << found->first;
      found->second = 0;  // what stays above 0 was never reported saved
    }
  }
  std::vector<std::string> neverSaved;
  for (const auto& times : storedTimes) {
    if (times.second > 0) neverSaved.push_back(times.first);
  }

  int refused = 0;
  for (const auto& count : refusals) refused += count.second;
  std::printf("[ figures  ] %d users x %d cycles: %zu saves in %.1f s (%.0f cycles/s); %d refusals "
              "(%d reserved by another, %d map changed); lost %zu\n",
              run.users, run.cycles, saves.size(), seconds, static_cast<double>(saves.size()) / seconds, refused,
              refusals[VEL_E_PLM_RESERVED_BY_OTHER], refusals[VEL_E_PDMDH_MAP_CHANGED], lost);
  EXPECT_EQ(lost, 0u);
  EXPECT_EQ(neverSaved, std::vector<std::string>{});

  // Each save was made over the state the one before it stored: from the
  // first state on, every state was built on by exactly one save, and the
  // map lists the changes in that order.
  std::map<std::string, std::vector<const Save*>> savesOver;
  for (const Save& save : saves) savesOver[save.report.read].push_back(&save);
  std::string previous = initialStamp;
  std::vector<std::string> chain;
  for (auto next = savesOver.find(previous); next != savesOver.end() && chain.size() < saves.size();
       next = savesOver.find(previous)) {
    if (next->second.size() != 1) {
      ADD_FAILURE() << next->second.size() << " saves over the state " << previous;
      break;
    }
    const Save& save = *next->second.front();
    chain.push_back(CycleCommentText(save.user, save.report.cycle, save.report.attempt));
    previous = save.report.stamp;
  }
  EXPECT_EQ(chain.size(), saves.size()) << "saves in one chain from the first state";
  const auto differ = std::mismatch(chain.begin(), chain.end(), storedOrder.begin(), storedOrder.end());
  EXPECT_TRUE(differ.first == chain.end() && differ.second == storedOrder.end())
      << "the map's changes leave the order of the saves at change " << (differ.first - chain.begin() + 1);
  EXPECT_EQ(StoredStamp(), previous);
  EXPECT_EQ(Holder(), "");
  EXPECT_EQ(ProductDocuments(), std::vector<std::string>{mapDocumentId});
  for (const std::string& file : ScratchFiles()) {
    EXPECT_EQ(file.find(".tmp"), std::string::npos) << "a temporary file stayed: " << file;
  }
}

// As many cycles as keep each run to seconds under the sanitizers on two
// cores: the saves of all users go one after the other, and each refused
// attempt costs a whole read of the map.
INSTANTIATE_TEST_SUITE_P(Users, ConcurrentSavesTest,
                         ::testing::Values(UsersRun{2, 200}, UsersRun{8, 40}, UsersRun{16, 15}),
                         [](const ::testing::TestParamInfo<UsersRun>& info) {
                           return std::to_string(info.param.users) + "UsersOf" + std::to_string(info.param.cycles) +
                                  "Cycles";
                         });

}  // namespace
