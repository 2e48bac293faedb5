// A loop of saves of a 3 MB map whose process is killed (SIGKILL) at random
// moments, 50 times, each time followed by another user's process on the
// same database and scratch folder.
#include "TeamDatabase.h"
#include "TeamMapTexts.h"
#include "WorkerReport.h"

#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMapBytes = 3 * 1024 * 1024;
constexpr int kKills = 50;

// One saver process, after it was killed (or, for the last, while it runs).
struct Saver {
  std::string user;
  int pid = 0;
  bool reserved = false;      // it took the map's reservation at some time
  bool diedHolding = false;   // the reservation was still its own after the kill
  std::vector<std::string> files;  // the scratch folder's files after the kill
};

// The highest n of the lines "<word> <n> ..."; 0 when there is none.
int LastNumber(const std::vector<std::string>& lines, const std::string& word) {
  int last = 0;
  for (const std::string& line : lines) {
    if (line.compare(0, word.size() + 1, word + " ") == 0) {
      last = std::max(last, std::atoi(line.c_str() + word.size() + 1));
    }
  }
  return last;
}

std::string LastLine(const WorkerProcess& worker) {
  const std::vector<std::string> lines = worker.Lines();
  return lines.empty() ? std::string("none") : lines.back();
}

class KilledSaverTest : public TeamDatabaseTest {
 protected:
  VelPLMHolder ReservationHolder() const {
    VelPLMHolder holder;
    EXPECT_EQ(VelPLMSession::Get().Store()->GetReservationHolder(mapDocumentId, holder), S_OK);
    return holder;
  }
};

TEST_F(KilledSaverTest, KilledSaversLeaveOneWholeMapAndTheirReservationToTheNextUser) {
  // Guards against a kill during a save that leaves a torn or mixed map, a
  // damaged database, a reservation that nobody can take again, or local
  // and temporary files that nobody removes.
  StoreMap(ChecksummedState("lead", 0, kMapBytes));
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::minstd_rand random(seed);

  std::vector<Saver> savers;
  StateName stored{"lead", 0};
  VelPLMHolder holder;      // of the reservation, as the last kill left it
  long long cycle = 0;      // the longest cycle seen, in microseconds
  int killedSaving = 0;
  std::size_t filesLeft = 0;
  for (int run = 1; run <= kKills + 1; ++run) {
    SCOPED_TRACE("process " + std::to_string(run));
    const std::string user = "saver" + std::to_string(run);
    auto worker = StartWorker(user, user, {"saver", productId, std::to_string(kMapBytes)});
    // The first process runs one whole cycle, to show how long one takes,
    // and so does the last, which takes the last reservation over; the
    // others run until their services are made, the first use of the
    // scratch folder.
    const bool whole = run == 1 || run > kKills;
    ASSERT_TRUE(worker->WaitForLine(whole ? "saved " : "ready", 60))
        << user << " did not get so far; its last line: " << LastLine(*worker) << "\n" << worker->Errors();

    if (!savers.empty()) {
      filesLeft += savers.back().files.size();
      for (const std::string& file : savers.back().files) {
        EXPECT_FALSE(std::filesystem::exists(ScratchFolder() + "/" + file))
            << "left by " << savers.back().user << " and still there: " << file;
      }
    }
    if (run > kKills) {
      savers.push_back({user, static_cast<int>(worker->Pid()), true, false, {}});
      break;
    }

    // Killed at a random moment of its first cycles.
    for (const AttemptReport& report : AttemptReports(worker->Lines())) {
      if (report.saved) cycle = std::max(cycle, report.microseconds);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned long long>(cycle + 1)));
    worker->Kill();

    EXPECT_EQ(IntegrityCheck(), "ok");
    StateName state;
    ASSERT_TRUE(ReadChecksummedState(StoredMap(), state)) << "the stored map is not one whole state";
    // The state it last reported saved (the one before it when it saved
    // none), or the one it was saving when the commit came just before the
    // kill.
    const std::vector<std::string> lines = worker->Lines();
    const int saved = LastNumber(lines, "saved");
    const int saving = LastNumber(lines, "saving");
    const bool asReported = saved > 0 ? state.user == user && state.number == saved
                                      : state.user == stored.user && state.number == stored.number;
    const bool beingSaved = state.user == user && state.number == saving && saving == saved + 1;
    EXPECT_TRUE(asReported || beingSaved) << "stored " << state.user << " " << state.number << "; " << user
                                          << " last saved " << saved << ", last saving " << saving;
    stored = state;
    if (saving > saved) ++killedSaving;

    // The reservation is free, or its own, or, when it never reserved,
    // still the one the kill before left.
    const VelPLMHolder now = ReservationHolder();
    const bool own = now.login == user && now.pid == worker->Pid();
    const bool untouched = saving == 0 && now.login == holder.login && now.pid == holder.pid;
    EXPECT_TRUE(now.login.empty() || own || untouched) << "held by " << now.login << " (process " << now.pid << ")";
    holder = now;
    // "saving" comes once the reservation is taken; a kill can come between.
    savers.push_back({user, static_cast<int>(worker->Pid()), saving > 0 || own, own, ScratchFiles()});
  }

  // Every reservation that a killed holder left was taken over, because its
  // holder was gone, by the next user that reserved the map, and recorded
  // so; nothing else was taken over.
  std::vector<VelPLMTakeover> takeovers;
  ASSERT_EQ(VelPLMSession::Get().Store()->ListTakeovers(mapDocumentId, takeovers), S_OK);
  int diedHolding = 0;
  for (std::size_t i = 0; i < savers.size(); ++i) {
    if (!savers[i].diedHolding) continue;
    ++diedHolding;
    const auto next = std::find_if(savers.begin() + static_cast<std::ptrdiff_t>(i) + 1, savers.end(),
                                   [](const Saver& later) { return later.reserved; });
    ASSERT_NE(next, savers.end());
    const bool recorded = std::any_of(takeovers.begin(), takeovers.end(), [&](const VelPLMTakeover& takeover) {
      return takeover.from.login == savers[i].user && takeover.from.pid == savers[i].pid &&
             takeover.by.login == next->user && takeover.by.pid == next->pid &&
             takeover.reason == VelPLMTakeoverReason::HolderGone;
    });
    EXPECT_TRUE(recorded) << "no takeover by " << next->user << " of the reservation of " << savers[i].user;
  }
  EXPECT_EQ(takeovers.size(), static_cast<std::size_t>(diedHolding));
  std::printf("[ figures  ] %d kills of the saver of a %zu-byte map: %d while it saved, %d while it held the "
              "reservation; %zu takeovers recorded; %zu files left by killed processes, none kept\n",
              kKills, kMapBytes, killedSaving, diedHolding, takeovers.size(), filesLeft);
}

}  // namespace
