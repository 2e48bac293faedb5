/*
 * Exercises fault injection for PLM calls: a point is armed with a result to return, and the
 * checks made at that point then use it up. Arm sets the result, how many calls fail and how many
 * pass first; Check answers one call and counts it; Calls reads that count. The state is shared by
 * the whole process rather than held in an object, so tests clear it around themselves and the
 * threads in the last test compete for it. The list macro serves as the reference for point names
 * and their order.
 */
#include "VelPLMFaults.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Clearing beforehand drops whatever ran earlier in the process left armed; clearing afterwards
// matters because a point armed with -1 would go on failing in later tests.
class VelPLMFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { VelPLMFaults::Clear(); }
  void TearDown() override { VelPLMFaults::Clear(); }
};

// The points of the list, each with the name it is spelled with there.
struct Listed {
  VelPLMFaultPoint point;
  const char* name;
};
// Turns an entry such as Save into {VelPLMFaultPoint::Save, "Save"} and drops its meaning, so the
// table follows the list when points are added or reordered.
#define VEL_PLM_FAULT_POINT_LISTED(name, meaning) {VelPLMFaultPoint::name, #name},
const Listed kListed[] = {VEL_PLM_FAULT_POINTS(VEL_PLM_FAULT_POINT_LISTED)};
#undef VEL_PLM_FAULT_POINT_LISTED

}  // namespace

TEST_F(VelPLMFaultsTest, ArmedPointFailsExactlyTheCallsItWasArmedFor) {
  struct Case {
    const char* what;
    int count;
    int skip;
    const char* calls;  // per call: F for the armed result, P for S_OK
  };
  // For count 2 and skip 1, call 1 uses up the skip, calls 2 and 3 fail, and 4 and 5 pass. A count
  // of -1 never runs out, while 0 fails nothing.
  const Case cases[] = {
      {"once, by default", 1, 0, "FPPP"},
      {"twice after one", 2, 1, "PFFPP"},
      {"without end", -1, 0, "FFFFF"},
      {"without end after two", -1, 2, "PPFFF"},
      {"no call", 0, 0, "PPP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Arm keeps the call count, so without this the Calls check below would include the calls of
    // earlier cases.
    VelPLMFaults::Clear();
    VelPLMFaults::Arm(VelPLMFaultPoint::Save, E_OUTOFMEMORY, c.count, c.skip);
    const std::string calls = c.calls;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      SCOPED_TRACE("call " + std::to_string(i + 1));
      EXPECT_EQ(VelPLMFaults::Check(VelPLMFaultPoint::Save), calls[i] == 'F' ? E_OUTOFMEMORY : S_OK);
    }
    // Every check counts, the passing ones too; other points are neither
    // armed nor counted.
    EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::Save), static_cast<int>(calls.size()));
    // Calls has to be read before the Check below, which itself counts as a call.
    EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::GetFileName), 0);
    EXPECT_EQ(VelPLMFaults::Check(VelPLMFaultPoint::GetFileName), S_OK);
  }
}

TEST_F(VelPLMFaultsTest, ArmingAgainReplacesWhatThePointHad) {
  VelPLMFaults::Arm(VelPLMFaultPoint::Save, E_FAIL, -1);
  EXPECT_EQ(VelPLMFaults::Check(VelPLMFaultPoint::Save), E_FAIL);
  // The endless E_FAIL is gone at once: call 2 is skipped, call 3 fails with the new result, and
  // call 4 passes.
  VelPLMFaults::Arm(VelPLMFaultPoint::Save, E_OUTOFMEMORY, 1, 1);
  EXPECT_EQ(VelPLMFaults::Check(VelPLMFaultPoint::Save), S_OK);
  EXPECT_EQ(VelPLMFaults::Check(VelPLMFaultPoint::Save), E_OUTOFMEMORY);
  EXPECT_EQ(VelPLMFaults::Check(VelPLMFaultPoint::Save), S_OK);
  // Re-arming does not forget the calls made so far.
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::Save), 4);
}

TEST_F(VelPLMFaultsTest, ClearDisarmsEveryPointAndForgetsTheCalls) {
  VelPLMFaults::Arm(VelPLMFaultPoint::Save, E_FAIL, -1);
  VelPLMFaults::Arm(VelPLMFaultPoint::GetConnectedState, E_OUTOFMEMORY, 1, 3);
  EXPECT_EQ(VelPLMFaults::Check(VelPLMFaultPoint::Save), E_FAIL);
  // Uses one of the three skipped calls, leaving two before the armed failure.
  EXPECT_EQ(VelPLMFaults::Check(VelPLMFaultPoint::GetConnectedState), S_OK);

  VelPLMFaults::Clear();
  for (VelPLMFaultPoint point : VelPLMFaults::AllPoints()) {
    SCOPED_TRACE(VelPLMFaults::Name(point));
    EXPECT_EQ(VelPLMFaults::Calls(point), 0);
  }
  // Neither point fails any more, not even past the calls the second one was
  // armed to skip.
  for (int call = 0; call < 5; ++call) {
    EXPECT_EQ(VelPLMFaults::Check(VelPLMFaultPoint::Save), S_OK);
    EXPECT_EQ(VelPLMFaults::Check(VelPLMFaultPoint::GetConnectedState), S_OK);
  }
}

TEST_F(VelPLMFaultsTest, ArmByNameTakesExactlyTheNamesOfTheList) {
  EXPECT_EQ(VelPLMFaults::Arm("CopyFileTo", E_OUTOFMEMORY, 1, 1), S_OK);
  EXPECT_EQ(VelPLMFaults::Check(VelPLMFaultPoint::CopyFileTo), S_OK);
  EXPECT_EQ(VelPLMFaults::Check(VelPLMFaultPoint::CopyFileTo), E_OUTOFMEMORY);
  EXPECT_EQ(VelPLMFaults::Check(VelPLMFaultPoint::CopyFileTo), S_OK);

  VelPLMFaults::Clear();
  // Names are compared exactly, as Name spells them.
  for (const char* unknown : {"", "NoSuchPoint", "save", "Save ", "VelPLMFaultPoint::Save"}) {
    SCOPED_TRACE(std::string("\"") + unknown + "\"");
    // Armed without end, so a point hit by mistake would still be failing in the loop over all
    // points below.
    EXPECT_EQ(VelPLMFaults::Arm(unknown, E_OUTOFMEMORY, -1), E_INVALIDARG);
    VelPLMFaultPoint point = VelPLMFaultPoint::GetFileName;
    EXPECT_FALSE(VelPLMFaults::FromName(unknown, point));
    // A failed lookup must leave the caller's variable as it was.
    EXPECT_EQ(point, VelPLMFaultPoint::GetFileName);
  }
  for (VelPLMFaultPoint point : VelPLMFaults::AllPoints()) {
    SCOPED_TRACE(VelPLMFaults::Name(point));
    EXPECT_EQ(VelPLMFaults::Check(point), S_OK);
  }
}

TEST_F(VelPLMFaultsTest, AllPointsIsTheListInItsOrder) {
  const std::vector<VelPLMFaultPoint>& all = VelPLMFaults::AllPoints();
  // Must stop the test on a mismatch, since the loop indexes kListed by the size of the other
  // list.
  ASSERT_EQ(all.size(), sizeof(kListed) / sizeof(kListed[0]));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(kListed[i].name);
    EXPECT_EQ(all[i], kListed[i].point);
    EXPECT_STREQ(VelPLMFaults::Name(kListed[i].point), kListed[i].name);
  }
}

TEST_F(VelPLMFaultsTest, EveryPointHasAUniqueNameThatLeadsBackToItAndAMeaning) {
  std::set<std::string> names;
  for (VelPLMFaultPoint point : VelPLMFaults::AllPoints()) {
    const std::string name = VelPLMFaults::Name(point);
    SCOPED_TRACE(name);
    // The second member is false when the set already holds the name, which exposes duplicates.
    EXPECT_TRUE(names.insert(name).second);
    // Starts at another point, so that the answer can only be FromName's.
    VelPLMFaultPoint found = point == VelPLMFaultPoint::Save ? VelPLMFaultPoint::GetFileName : VelPLMFaultPoint::Save;
    ASSERT_TRUE(VelPLMFaults::FromName(name, found));
    EXPECT_EQ(found, point);
    EXPECT_NE(std::string(VelPLMFaults::Meaning(point)), "");
  }
}

TEST_F(VelPLMFaultsTest, ConcurrentCallsShareTheArmedCount) {
  // Guards against an unguarded count: calls racing on one point must fail
  // exactly as many times as it was armed for.
  constexpr int kThreads = 4;
  constexpr int kCallsPerThread = 500;
  constexpr int kArmed = 700;
  // The threads make 4 * 500 = 2000 checks, of which 700 must fail. One thread makes only 500, so
  // no thread can use up the count alone.
  VelPLMFaults::Arm(VelPLMFaultPoint::SubmitQuery, E_OUTOFMEMORY, kArmed);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int call = 0; call < kCallsPerThread; ++call) {
        // Each thread writes only its own element of a vector that is already full size, so the
        // tally needs no lock.
        if (VelPLMFaults::Check(VelPLMFaultPoint::SubmitQuery) == E_OUTOFMEMORY) ++failures[t];
      }
    });
  }
  // Joining has to come before the sum, as it makes the threads' writes visible here.
  for (std::thread& thread : threads) thread.join();
  int total = 0;
  for (int f : failures) total += f;
  EXPECT_EQ(total, kArmed);
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::SubmitQuery), kThreads * kCallsPerThread);
}
