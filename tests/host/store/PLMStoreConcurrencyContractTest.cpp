// The contract every PLM database backend keeps for processes that work on
// one database at once, each through a store of its own: stamps stay unique
// and ordered, and a reservation goes to one of them only.
#include "PLMStoreBackends.h"
#include "PLMStoreObjects.h"

#include "VelPLMStore.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// What a child process does with its store; its report, one entry a line.
using ChildWork = std::function<std::vector<std::string>(int child, VelPLMStore& store)>;

template <class Backend>
class PLMStoreConcurrencyTest : public PLMStoreFixture<Backend> {
 protected:
  // Runs work in count child processes that start it together, each with a
  // store of its own on the test's database; their reports, by child. A
  // child that cannot open the database reports "open failed".
  std::vector<std::vector<std::string>> RunTogether(int count, const ChildWork& work) {
    // No connection may cross a fork.
    this->store_.reset();
    // go starts them together; back brings their reports; end lets them
    // end only once all have reported, so that no child finds another's
    // reservation left by a process that is gone.
    int go[2];
    int back[2];
    int end[2];
    EXPECT_EQ(pipe(go), 0);
    EXPECT_EQ(pipe(back), 0);
    EXPECT_EQ(pipe(end), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < count; ++child) {
      const pid_t pid = fork();
      if (pid == 0) {
        close(go[1]);
        close(back[0]);
        close(end[1]);
        std::unique_ptr<VelPLMStore> store;
        std::string error;
        std::vector<std::string> report{"open failed"};
        const bool opened = SUCCEEDED(Backend::Open(this->dir_, store, error));
        char start = 0;
        if (read(go[0], &start, 1) == 1 && opened) report = work(child, *store);
        std::string text;
        for (const std::string& line : report) text += std::to_string(child) + " " + line + "\n";
        // One write each, below the pipe's atomic size.
        const bool written = write(back[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(back[1]);
        while (read(end[0], &start, 1) > 0) {
        }
        store.reset();
        _exit(written ? 0 : 1);
      }
      children.push_back(pid);
    }
    close(go[0]);
    close(back[1]);
    close(end[0]);
    const std::string starts(static_cast<std::size_t>(count), 'g');
    EXPECT_EQ(write(go[1], starts.data(), starts.size()), static_cast<ssize_t>(starts.size()));
    close(go[1]);
    std::string all;
    char buffer[4096];
    for (ssize_t got; (got = read(back[0], buffer, sizeof buffer)) > 0;)
      all.append(buffer, static_cast<std::size_t>(got));
    close(back[0]);
    close(end[1]);
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::vector<std::string>> reports(static_cast<std::size_t>(count));
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t space = line.find(' ');
      reports.at(std::stoul(line.substr(0, space))).push_back(line.substr(space + 1));
    }
    this->Reopen();
    return reports;
  }
};

TYPED_TEST_SUITE(PLMStoreConcurrencyTest, PLMStoreBackends);

TYPED_TEST(PLMStoreConcurrencyTest, StampsStayUniqueAndInCommitOrderAcrossProcesses) {
  // Guards against two writers given the same stamp, or a later save given
  // an earlier one than the save it replaced.
  const std::string shared = MakeObject(this->Store(), "DmProduct", {{"name", "shared"}});
  constexpr int kChildren = 6;
  constexpr int kSaves = 40;
  const auto reports = this->RunTogether(kChildren, [&](int child, VelPLMStore& store) {
    std::vector<std::string> stamps;
    std::string own;
    if (FAILED(store.CreateObject("DmProduct", {{"name", "own"}}, own))) return std::vector<std::string>{"failed"};
    for (int i = 0; i < kSaves; ++i) {
      std::string stamp;
      const bool onShared = i % 2 == 0;
      if (FAILED(store.SetAttributes(onShared ? shared : own, {{"n", std::to_string(child * 1000 + i)}}, stamp)))
        return std::vector<std::string>{"failed: " + store.LastError()};
      stamps.push_back((onShared ? "shared " : "own ") + stamp);
    }
    return stamps;
  });
  std::set<std::string> all;
  std::string lastOnShared;
  std::size_t count = 0;
  for (int child = 0; child < kChildren; ++child) {
    SCOPED_TRACE(child);
    const std::vector<std::string>& report = reports[static_cast<std::size_t>(child)];
    ASSERT_EQ(report.size(), static_cast<std::size_t>(kSaves)) << (report.empty() ? "" : report[0]);
    std::string previous;
    for (const std::string& line : report) {
      const std::string stamp = line.substr(line.find(' ') + 1);
      EXPECT_GT(stamp, previous);
      previous = stamp;
      all.insert(stamp);
      ++count;
      if (line.rfind("shared ", 0) == 0 && stamp > lastOnShared) lastOnShared = stamp;
    }
  }
  EXPECT_EQ(all.size(), count);
  // The save committed last left its stamp, and it is the greatest.
  EXPECT_EQ(StoredStamp(this->Store(), shared), lastOnShared);
}

TYPED_TEST(PLMStoreConcurrencyTest, AReservationRaceHasOneWinnerWhoseFileIsStored) {
  // Guards against two processes that both find a document free and both
  // take it, or both put back into it.
  constexpr int kChildren = 8;
  constexpr int kDocuments = 6;
  std::vector<std::string> docs;
  for (int i = 0; i < kDocuments; ++i) {
    std::string doc;
    ASSERT_EQ(this->Store().CreateDocument({}, "ConceptMap_" + std::to_string(i) + ".txt", "initial", doc), S_OK);
    docs.push_back(doc);
  }
  const auto reports = this->RunTogether(kChildren, [&](int child, VelPLMStore& store) {
    std::vector<std::string> results;
    const std::string user = "user" + std::to_string(child);
    for (const std::string& doc : docs) {
      const HRESULT reserved = store.Reserve(doc, user);
      std::string stamp;
      const HRESULT put = store.PutBack(doc, user, "by " + user, false, stamp);
      char line[64];
      std::snprintf(line, sizeof line, "%08X %08X", static_cast<unsigned>(reserved), static_cast<unsigned>(put));
      results.push_back(line);
    }
    return results;
  });
  for (int d = 0; d < kDocuments; ++d) {
    SCOPED_TRACE(docs[static_cast<std::size_t>(d)]);
    std::map<std::string, int> outcomes;
    std::string winner;
    for (int child = 0; child < kChildren; ++child) {
      const std::vector<std::string>& report = reports[static_cast<std::size_t>(child)];
      ASSERT_EQ(report.size(), static_cast<std::size_t>(kDocuments)) << (report.empty() ? "" : report[0]);
      const std::string& outcome = report[static_cast<std::size_t>(d)];
      ++outcomes[outcome];
      if (outcome == "00000000 00000000") winner = "user" + std::to_string(child);
    }
    char refused[32];
    std::snprintf(refused, sizeof refused, "%08X %08X", static_cast<unsigned>(VEL_E_PLM_RESERVED_BY_OTHER),
                  static_cast<unsigned>(VEL_E_PLM_NOT_HOLDER));
    EXPECT_EQ(outcomes, (std::map<std::string, int>{{"00000000 00000000", 1}, {refused, kChildren - 1}}));
    std::string holder, name, bytes;
    ASSERT_EQ(this->Store().GetReservation(docs[static_cast<std::size_t>(d)], holder), S_OK);
    EXPECT_EQ(holder, winner);
    ASSERT_EQ(this->Store().GetDocumentFile(docs[static_cast<std::size_t>(d)], name, bytes), S_OK);
    EXPECT_EQ(bytes, "by " + winner);
  }
}

TYPED_TEST(PLMStoreConcurrencyTest, ALargeFileIsReadFromOneStateWhileAnotherProcessPutsBack) {
  // Guards against a file read in pieces whose pieces come from different
  // saved states, or that comes with another state's stamp.
  constexpr std::size_t kSize = 2 * 1024 * 1024 + 12345;
  constexpr int kStates = 30;
  const auto state = [](int n) { return std::string(kSize, static_cast<char>('a' + n % 26)); };
  std::string doc;
  ASSERT_EQ(this->Store().CreateDocument({}, "ConceptMap_1.txt", state(0), doc), S_OK);
  ASSERT_EQ(this->Store().Reserve(doc, "writer"), S_OK);
  std::map<std::string, int> states = {{StoredStamp(this->Store(), doc), 0}};
  this->store_.reset();
  int back[2];
  ASSERT_EQ(pipe(back), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    close(back[0]);
    std::unique_ptr<VelPLMStore> store;
    std::string error, stamp;
    bool ok = SUCCEEDED(TypeParam::Open(this->dir_, store, error));
    for (int n = 1; ok && n <= kStates; ++n) {
      ok = store->PutBack(doc, "writer", state(n), false, stamp) == S_OK;
      const std::string line = std::to_string(n) + " " + stamp + "\n";
      ok = ok && write(back[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
    store.reset();
    _exit(ok ? 0 : 1);
  }
  close(back[1]);
  this->Reopen();
  // (first byte, stamp) of each whole read.
  std::vector<std::pair<char, std::string>> reads;
  int status = 0;
  for (bool running = true; running;) {
    running = waitpid(writer, &status, WNOHANG) == 0;
    std::string name, bytes, stamp, streamed, streamStamp;
    ASSERT_EQ(this->Store().GetDocumentState(doc, name, bytes, stamp), S_OK) << this->Store().LastError();
    ASSERT_EQ(bytes.size(), kSize);
    EXPECT_EQ(bytes.find_first_not_of(bytes[0]), std::string::npos) << "a file of two states";
    reads.emplace_back(bytes[0], stamp);
    ASSERT_EQ(this->Store().StreamDocumentState(doc,
                                                [&](const char* piece, std::size_t size) {
                                                  streamed.append(piece, size);
                                                  return S_OK;
                                                },
                                                name, streamStamp),
              S_OK);
    ASSERT_EQ(streamed.size(), kSize);
    EXPECT_EQ(streamed.find_first_not_of(streamed[0]), std::string::npos) << "a stream of two states";
    reads.emplace_back(streamed[0], streamStamp);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string lines;
  char buffer[4096];
  for (ssize_t got; (got = read(back[0], buffer, sizeof buffer)) > 0;)
    lines.append(buffer, static_cast<std::size_t>(got));
  close(back[0]);
  std::istringstream saved(lines);
  for (int n; saved >> n;) {
    std::string stamp;
    saved >> stamp;
    states[stamp] = n;
  }
  EXPECT_EQ(states.size(), static_cast<std::size_t>(kStates + 1));
  for (const auto& read : reads) {
    const auto found = states.find(read.second);
    ASSERT_NE(found, states.end()) << "a stamp no state had: " << read.second;
    EXPECT_EQ(read.first, state(found->second)[0]) << "the bytes of another state than its stamp's";
  }
}

}  // namespace
