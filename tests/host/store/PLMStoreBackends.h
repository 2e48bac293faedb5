// The PLM database backends that the contract suites run against, and the
// fixture the suites share. Each backend adds one factory, which opens the
// database of a test folder: a new one the first time, the same one again on
// later calls (also from a child process), so that several stores can share
// it. The backend of the test run serves (TestDatabase.h): a database file,
// or, in the run on a server, the folder's schema there.
#pragma once

#include "TempDir.h"
#include "TestDatabase.h"

#include "VelPLMStore.h"
#include "VelPLMStoreOpen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct RunBackend {
  static HRESULT Open(const TempDir& dir, std::unique_ptr<VelPLMStore>& store, std::string& error) {
    return VelPLMOpenStore(TestDatabaseLocation(dir), store, error);
  }
};

using PLMStoreBackends = ::testing::Types<RunBackend>;

// A test over a new database of Backend in a folder of its own.
template <class Backend>
class PLMStoreFixture : public ::testing::Test {
 protected:
  void SetUp() override { Reopen(); }

  VelPLMStore& Store() { return *store_; }
  // Opens the folder's database (again): a store of its own on the same file.
  void Reopen() {
    std::string error;
    ASSERT_EQ(Backend::Open(dir_, store_, error), S_OK) << error;
  }
  // A second store on the same database: another process's connection.
  std::unique_ptr<VelPLMStore> Other() {
    std::unique_ptr<VelPLMStore> other;
    std::string error;
    EXPECT_EQ(Backend::Open(dir_, other, error), S_OK) << error;
    return other;
  }

  TempDir dir_;
  std::unique_ptr<VelPLMStore> store_;
};
