/*
 * Pins what the state log writes, both when called directly and when a manager calls it while
 * changing its map. The log is shared by the whole process, so tests that expect output or silence
 * from it set the active flag first, and the fixture puts the old flag back afterwards. Where the
 * full content of a file is compared, an extra, missing or reordered entry fails the test.
 */
#include "VelPDMDHJsonManagerLog.h"

#include "VelPDMDHJsonManager.h"

#include "MapTexts.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The state log file lies in the root of the current drive, which the host
// places in DESIGNMAP_DRIVE_ROOT; each test gets a fresh one and leaves the
// process-wide log as it found it.
class StateLog : public ::testing::Test {
 protected:
  StateLog() : driveRoot_("DESIGNMAP_DRIVE_ROOT", dir_.Path().c_str()) {
    wasActive_ = VelPDMDHJsonManagerLog::Singleton()->IsActive();
  }
  ~StateLog() override { VelPDMDHJsonManagerLog::Singleton()->SetActive(wasActive_); }

  static VelPDMDHJsonManagerLog* Log() { return VelPDMDHJsonManagerLog::Singleton(); }
  std::string StateFile() const { return dir_.Read("VelPDMDHJsonManagerLog.txt"); }
  // Casts away const for the log's char* parameters; nothing may be written through the result,
  // since string literals are read-only.
  static char* C(const char* text) { return const_cast<char*>(text); }

  // Must be declared before driveRoot_, whose initialiser uses its path; destruction then runs in
  // the opposite order.
  TempDir dir_;
  ScopedEnv driveRoot_;
  bool wasActive_ = false;
};

TEST_F(StateLog, InactiveByDefaultAndWritesNothing) {
  VelPDMDHJsonManagerLog fresh;
  EXPECT_FALSE(fresh.IsActive());
  VelPDMDHJsonManagerLog copy;
  copy.SetActive(true);
  // Assignment carries the flag along: copy was active and turns inactive.
  copy = fresh;
  EXPECT_FALSE(copy.IsActive());

  Log()->SetActive(false);
  Log()->LogState(C("comment"), C("{}"));
  Log()->Log(C(dir_.File("lines.txt").c_str()), 7, C("text"));
  // Loading a map is a logged operation, so the absent state file below shows that the manager
  // respects the flag too.
  VelPDMDHJsonManager m;
  m.SetToString(CompactInitialMapText(InitialMapArgs()).c_str(), "", "");
  EXPECT_FALSE(dir_.Exists("VelPDMDHJsonManagerLog.txt"));
  EXPECT_FALSE(dir_.Exists("lines.txt"));
}

TEST_F(StateLog, SingletonIsOne) { EXPECT_EQ(VelPDMDHJsonManagerLog::Singleton(), Log()); }

TEST_F(StateLog, LogStateAppendsBlocks) {
  Log()->SetActive(true);
  Log()->LogState(C("first"), C("{\"a\":\"1\"}"));
  Log()->LogState(C("second"), C("{}"));
  Log()->LogState(nullptr, C("{}"));       // a missing comment writes nothing
  Log()->LogState(C("no state"), nullptr);  // nor does a missing state
  EXPECT_EQ(StateFile(),
            "\n Log of state with comment first:\n{\"a\":\"1\"}\n\n"
            "\n Log of state with comment second:\n{}\n\n");
}

TEST_F(StateLog, LogAppendsLines) {
  Log()->SetActive(true);
  const std::string file = dir_.File("lines.txt");
  Log()->Log(C(file.c_str()), 7, C("seven"));
  Log()->Log(C(file.c_str()), 12345, C("wide"));
  Log()->Log(C(file.c_str()), 8, nullptr);
  Log()->Log(nullptr, 9, C("no file"));
  // The number is padded to four columns: 7 gets three spaces, while 12345 is wider and is printed
  // whole. The file argument is both the destination and the prefix of the line.
  EXPECT_EQ(dir_.Read("lines.txt"), file + ":   7 - seven\n" + file + ":12345 - wide\n");
}

TEST_F(StateLog, ManagerLogsAroundItsChanges) {
  Log()->SetActive(true);
  VelPDMDHJsonManager m;
  // No start entry: no map was loaded yet.
  m.SetToString("{\"settings\":{\"error\":\"x\"}}", "", "");
  m.SetError("e");
  // Loading clears the error: "x" went in, yet the entry at the end of SetToString already shows
  // it empty.
  const std::string before = "{\"settings\":{\"error\":\"\"},}";
  const std::string after = "{\"settings\":{\"error\":\"e\"},}";
  EXPECT_EQ(StateFile(),
            "\n Log of state with comment Logging state at end of VelPDMDHJsonManager::SetToString:\n" + before +
                "\n\n"
                "\n Log of state with comment Logging state at start of VelPDMDHJsonManager::SetError:\n" +
                before +
                "\n\n"
                "\n Log of state with comment Logging state at end of VelPDMDHJsonManager::SetError:\n" + after +
                "\n\n");
}

TEST_F(StateLog, InitialMapLogsEndEntriesOnlyOnANewManager) {
  Log()->SetActive(true);
  VelPDMDHJsonManager m;
  m.SetToInitialString("n", "i", "d", "p", "r", "t", "");
  const std::string log = StateFile();
  EXPECT_EQ(log.find("at start of"), std::string::npos);
  const auto setToString = log.find("at end of VelPDMDHJsonManager::SetToString:");
  const auto initial = log.find("at end of VelPDMDHJsonManager::SetToInitialString:");
  ASSERT_NE(setToString, std::string::npos);
  ASSERT_NE(initial, std::string::npos);
  // SetToInitialString loads its text through SetToString, so the inner call's end entry comes
  // first.
  EXPECT_LT(setToString, initial);

  // Now a map is loaded, so both the outer and the nested call have an earlier state to log at
  // their start.
  m.SetToInitialString("n", "i", "d", "p", "r", "t", "");
  EXPECT_NE(StateFile().find("at start of VelPDMDHJsonManager::SetToInitialString:"), std::string::npos);
  EXPECT_NE(StateFile().find("at start of VelPDMDHJsonManager::SetToString:"), std::string::npos);
}

}  // namespace
