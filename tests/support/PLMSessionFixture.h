// A PLM session over a fresh database file in a temporary folder, for one
// test: the session is emptied and the database closed afterwards, and no
// fault stays armed.
#pragma once

#include "TempDir.h"

#include "VelCkeObjectAttrReadServices.h"
#include "VelCkePLMNavPublicServices.h"
#include "VelICkeObject.h"
#include "VelIPLMComponent.h"
#include "VelIType.h"
#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <gtest/gtest.h>

#include <string>

class PLMSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelPLMFaults::Clear();
    ASSERT_EQ(VelPLMSession::Get().Open(dir.File("plm.db")), S_OK) << VelPLMSession::Get().LastError();
    ASSERT_EQ(VelPLMSession::Get().SetCurrentUser("ada"), S_OK);
  }
  void TearDown() override {
    VelPLMFaults::Clear();
    VelPLMSession::Get().Close();
  }

  static VelPLMSession& Session() { return VelPLMSession::Get(); }

  // The modification stamp of a PLM object as the host stores it, read
  // through the knowledge services.
  static std::string ObjectStamp(const VelIPLMComponent_var& object) {
    VelUnicodeString stamp;
    EXPECT_EQ(VelCkeObjectAttrReadServices::GetValueAsString(
                  VelICkeObject_var(object), VelCkePLMNavPublicServices::GetModificationAttributeName(VelIType_var()),
                  stamp),
              S_OK);
    return stamp.ToUTF8();
  }
  static VelPLMStore& Store() { return *VelPLMSession::Get().Store(); }

  TempDir dir;
};
