// The manager's lifetime, map access and mailbox.
#include "VelPDMBranchGeneralManager.h"


#include <gtest/gtest.h>

namespace {

// Exercises the shared manager that GetBranchGeneralManager hands out. The fixture's TearDown
// releases it after each test, so neither a map nor an error text carries over into the next one.
class ManagerLifetimeTest : public ::testing::Test {
 protected:
  void TearDown() override { VelPDMBranchGeneralManager::ReleaseBranchGeneralManager(); }
};

TEST_F(ManagerLifetimeTest, NewManagerHasAnEmptyMapAndStamp) {
  VelPDMBranchGeneralManager* manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager, VelPDMBranchGeneralManager::GetBranchGeneralManager());
  // The strings start filled and the counts below start at -1, so a getter that returns S_OK
  // without writing its output fails the expectations.
  VelUnicodeString text("x"), stamp("y");
  EXPECT_EQ(manager->GetCurrentMap(text, stamp), S_OK);
  EXPECT_EQ(text, VelUnicodeString(""));
  EXPECT_EQ(stamp, VelUnicodeString(""));
  int nodes = -1, products = -1;
  EXPECT_EQ(manager->GetTotalNumNodes(nodes), S_OK);
  EXPECT_EQ(manager->GetNumProducts(products), S_OK);
  EXPECT_EQ(nodes, 0);
  EXPECT_EQ(products, 0);
}

TEST_F(ManagerLifetimeTest, ReleaseTwiceThenGetMakesAFreshManager) {
  // The text marks this instance: if the releases kept it alive, GetError would still return "left
  // over".
  VelPDMBranchGeneralManager::GetBranchGeneralManager()->SetError(VelUnicodeString("left over"));
  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
  // Nothing was fetched since the first release, so this one runs without an instance.
  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
  EXPECT_EQ(VelPDMBranchGeneralManager::GetBranchGeneralManager()->GetError(), VelUnicodeString(""));
}

TEST_F(ManagerLifetimeTest, MailboxKeepsWhatTheCallerPutsUntilReset) {
  VelPDMBranchGeneralManager* manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
  manager->SetError(VelUnicodeString("Ärger"));
  EXPECT_EQ(manager->GetError(), VelUnicodeString("Ärger"));
  manager->ResetError();
  EXPECT_EQ(manager->GetError(), VelUnicodeString(""));
}

}  // namespace
