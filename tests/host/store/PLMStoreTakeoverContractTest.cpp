// The contract of reservation takeovers, which every PLM database backend
// keeps: a reservation whose holder process is gone, or which is older than
// the reservation timeout, goes to the next user who reserves, and each such
// takeover is recorded. Holders that are gone are real child processes,
// killed while they held a reservation.
#include "PLMStoreBackends.h"
#include "PLMStoreObjects.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include "VelPLMStore.h"
#include "VelProcess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using OpenFunction = std::function<HRESULT(std::unique_ptr<VelPLMStore>&, std::string&)>;

// A child process that opened the database, reserved a document as a login,
// put bytes back keeping the reservation, and then waits until it is
// killed. The process is killed and reaped when the object goes, so that a
// failed test leaves no process behind.
class HolderProcess {
 public:
  HolderProcess(const OpenFunction& open, const std::string& id, const std::string& login, const std::string& bytes) {
    int toParent[2];
    if (pipe(toParent) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
      close(toParent[0]);
      std::unique_ptr<VelPLMStore> store;
      std::string error, stamp;
      const bool holds = SUCCEEDED(open(store, error)) && store->Reserve(id, login) == S_OK &&
                         store->PutBack(id, login, bytes, false, stamp) == S_OK;
      const char reply = holds ? 'R' : 'F';
      if (write(toParent[1], &reply, 1) != 1 || !holds) _exit(1);
      for (;;) pause();
    }
    close(toParent[1]);
    char reply = 0;
    const bool ready = child > 0 && read(toParent[0], &reply, 1) == 1 && reply == 'R';
    close(toParent[0]);
    pid_ = child;
    if (!ready) Kill();
  }
  ~HolderProcess() { Kill(); }
  HolderProcess(const HolderProcess&) = delete;
  HolderProcess& operator=(const HolderProcess&) = delete;

  // The child's id while it holds the reservation; -1 when it could not.
  pid_t Pid() const { return pid_; }

  // Ends it as a crash would (no clean-up runs) and waits until it is gone,
  // so that no process with its id remains, not even a zombie.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

template <class Backend>
class PLMStoreTakeoverTest : public PLMStoreFixture<Backend> {
 protected:
  // How a child process opens the same database.
  OpenFunction Opener() {
    return [this](std::unique_ptr<VelPLMStore>& store, std::string& error) {
      return Backend::Open(this->dir_, store, error);
    };
  }
  // No connection may cross a fork: the test's store is closed while a child
  // is started, and opened again (Reopen) after.
  void Close() { this->store_.reset(); }

  std::string NewDocument(const std::string& bytes) {
    std::string id;
    EXPECT_EQ(this->store_->CreateDocument({}, "ConceptMap_1.txt", bytes, id), S_OK) << this->store_->LastError();
    return id;
  }
  std::string StoredBytes(const std::string& id) {
    std::string name, bytes;
    EXPECT_EQ(this->store_->GetDocumentFile(id, name, bytes), S_OK) << this->store_->LastError();
    return bytes;
  }
  VelPLMHolder Holder(const std::string& id) {
    VelPLMHolder holder;
    EXPECT_EQ(this->store_->GetReservationHolder(id, holder), S_OK) << this->store_->LastError();
    return holder;
  }
  std::vector<VelPLMTakeover> Takeovers(const std::string& id) {
    std::vector<VelPLMTakeover> takeovers;
    EXPECT_EQ(this->store_->ListTakeovers(id, takeovers), S_OK) << this->store_->LastError();
    return takeovers;
  }
};

TYPED_TEST_SUITE(PLMStoreTakeoverTest, PLMStoreBackends);

TYPED_TEST(PLMStoreTakeoverTest, AReservationWhoseHolderProcessIsGoneIsTakenOverAndRecorded) {
  // Guards against a reservation left for good by a process killed while it
  // held it.
  const std::string doc = this->NewDocument("v1");
  this->Close();
  HolderProcess carl(this->Opener(), doc, "carl", "carl's map");
  ASSERT_GT(carl.Pid(), 0);
  const int carlPid = carl.Pid();
  this->Reopen();
  VelPLMStore& store = this->Store();

  const VelPLMHolder held = this->Holder(doc);
  EXPECT_EQ(held.login, "carl");
  EXPECT_EQ(held.pid, carlPid);
  EXPECT_EQ(held.machine, VelGetMachineName());
  EXPECT_EQ(held.since.size(), 27u);
  EXPECT_EQ(store.Reserve(doc, "dora"), VEL_E_PLM_RESERVED_BY_OTHER);  // its holder still runs
  const std::string stamp = StoredStamp(store, doc);

  carl.Kill();
  ASSERT_EQ(store.Reserve(doc, "dora"), S_OK) << store.LastError();
  const VelPLMHolder now = this->Holder(doc);
  EXPECT_EQ(now.login, "dora");
  EXPECT_EQ(now.pid, VelGetProcessId());
  EXPECT_EQ(now.machine, VelGetMachineName());

  const std::vector<VelPLMTakeover> takeovers = this->Takeovers(doc);
  ASSERT_EQ(takeovers.size(), 1u);
  const VelPLMTakeover& takeover = takeovers[0];
  EXPECT_EQ(takeover.documentId, doc);
  EXPECT_EQ(takeover.reason, VelPLMTakeoverReason::HolderGone);
  EXPECT_EQ(takeover.by.login, "dora");
  EXPECT_EQ(takeover.by.pid, VelGetProcessId());
  EXPECT_EQ(takeover.by.machine, VelGetMachineName());
  EXPECT_EQ(takeover.by.since, takeover.date);
  EXPECT_EQ(takeover.date, now.since);
  EXPECT_GT(takeover.date, held.since);
  EXPECT_EQ(takeover.from.login, "carl");
  EXPECT_EQ(takeover.from.pid, carlPid);
  EXPECT_EQ(takeover.from.machine, VelGetMachineName());
  EXPECT_EQ(takeover.from.since, held.since);

  // Nothing stored is lost: the file stays as carl last put it back.
  EXPECT_EQ(this->StoredBytes(doc), "carl's map");
  EXPECT_EQ(StoredStamp(store, doc), stamp);
  // Whatever carl's login still sends afterwards is refused.
  std::string late = "untouched";
  EXPECT_EQ(store.PutBack(doc, "carl", "carl's late map", true, late), VEL_E_PLM_NOT_HOLDER);
  EXPECT_EQ(late, "untouched");
  EXPECT_EQ(store.Release(doc, "carl"), VEL_E_PLM_NOT_HOLDER);
  EXPECT_EQ(this->StoredBytes(doc), "carl's map");
  EXPECT_EQ(StoredStamp(store, doc), stamp);
  EXPECT_EQ(this->Holder(doc).login, "dora");
}

TYPED_TEST(PLMStoreTakeoverTest, TheSameLoginReservingAgainBecomesTheHolderProcess) {
  // Guards against a live holder taken over because the reservation still
  // named an earlier process of the same login.
  const std::string doc = this->NewDocument("v1");
  this->Close();
  HolderProcess erin(this->Opener(), doc, "erin", "erin's map");
  ASSERT_GT(erin.Pid(), 0);
  this->Reopen();
  VelPLMStore& store = this->Store();

  ASSERT_EQ(store.Reserve(doc, "erin"), S_OK);
  EXPECT_EQ(this->Holder(doc).pid, VelGetProcessId());
  erin.Kill();
  EXPECT_EQ(store.Reserve(doc, "dora"), VEL_E_PLM_RESERVED_BY_OTHER);
  EXPECT_EQ(this->Holder(doc).login, "erin");
  EXPECT_TRUE(this->Takeovers(doc).empty());
  std::string stamp;
  EXPECT_EQ(store.PutBack(doc, "erin", "erin's second map", true, stamp), S_OK);
  EXPECT_EQ(this->StoredBytes(doc), "erin's second map");
}

TYPED_TEST(PLMStoreTakeoverTest, AReservationOlderThanTheTimeoutIsTakenOver) {
  // The holder is this process, which runs: only the age of the reservation
  // can give it away.
  const struct {
    const char* what;
    const char* setting;
    bool taken;
  } cases[] = {
      {"unset: the default of 600 seconds", nullptr, false},
      {"600 seconds", "600", false},
      {"not a number: the default", "10 minutes", false},
      {"negative: the default", "-1", false},
      {"0 seconds: any reservation is too old", "0", true},
  };
  VelPLMStore& store = this->Store();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedEnv timeout("DESIGNMAP_RESERVATION_TIMEOUT", c.setting);
    const std::string doc = this->NewDocument("v1");
    std::string stamp;
    ASSERT_EQ(store.Reserve(doc, "ann"), S_OK);
    ASSERT_EQ(store.PutBack(doc, "ann", "ann's map", false, stamp), S_OK);
    const VelPLMHolder held = this->Holder(doc);

    EXPECT_EQ(store.Reserve(doc, "bob"), c.taken ? S_OK : VEL_E_PLM_RESERVED_BY_OTHER);
    EXPECT_EQ(this->Holder(doc).login, c.taken ? "bob" : "ann");
    const std::vector<VelPLMTakeover> takeovers = this->Takeovers(doc);
    ASSERT_EQ(takeovers.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(takeovers[0].reason, VelPLMTakeoverReason::TimedOut);
      EXPECT_EQ(takeovers[0].by.login, "bob");
      EXPECT_EQ(takeovers[0].from.login, "ann");
      EXPECT_EQ(takeovers[0].from.pid, VelGetProcessId());
      EXPECT_EQ(takeovers[0].from.since, held.since);
      std::string late = "untouched";
      EXPECT_EQ(store.PutBack(doc, "ann", "ann's late map", true, late), VEL_E_PLM_NOT_HOLDER);
      EXPECT_EQ(late, "untouched");
    }
    EXPECT_EQ(this->StoredBytes(doc), "ann's map");
    EXPECT_EQ(StoredStamp(store, doc), stamp);
  }
}

TYPED_TEST(PLMStoreTakeoverTest, TakeoversOfAnUnknownDocumentFail) {
  std::vector<VelPLMTakeover> takeovers(1);
  EXPECT_EQ(this->Store().ListTakeovers(std::string(32, 'a'), takeovers), E_INVALIDARG);
  EXPECT_EQ(takeovers.size(), 1u);
  VelPLMHolder holder;
  holder.login = "untouched";
  EXPECT_EQ(this->Store().GetReservationHolder(std::string(32, 'a'), holder), E_INVALIDARG);
  EXPECT_EQ(holder.login, "untouched");
  const std::string doc = this->NewDocument("v1");
  holder = this->Holder(doc);
  EXPECT_EQ(holder.login, "");
  EXPECT_EQ(holder.machine, "");
  EXPECT_EQ(holder.pid, 0);
  EXPECT_EQ(holder.since, "");
}

}  // namespace
