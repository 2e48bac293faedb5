// A PLM session over a fresh database in a temporary folder (a file, or in
// the run on a server the folder's schema there: TestDatabase.h), for one
// test: the session is emptied and the database closed afterwards, and no
// fault stays armed. The session's objects are reached through
// PLMSessionObjects.h.
#pragma once

#include "PLMSessionObjects.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"
#include "VelPLMStoreOpen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class PLMSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelPLMFaults::Clear();
    ASSERT_EQ(VelPLMSession::Get().Open(TestDatabaseLocation(dir)), S_OK) << VelPLMSession::Get().LastError();
    ASSERT_EQ(VelPLMSession::Get().SetCurrentUser("ada"), S_OK);
  }
  void TearDown() override {
    VelPLMFaults::Clear();
    VelPLMSession::Get().Close();
  }

  static VelPLMSession& Session() { return VelPLMSession::Get(); }

  // Another process's connection to the session's database.
  std::unique_ptr<VelPLMStore> Other() {
    std::unique_ptr<VelPLMStore> other;
    std::string error;
    EXPECT_EQ(VelPLMOpenStore(TestDatabaseLocation(dir), other, error), S_OK) << error;
    return other;
  }

  TempDir dir;
};
