// The read scope of every backend: inside it the reads see one state, a
// write ends that state and works as outside, and scopes nest.
#include "PLMStoreBackends.h"
#include "PLMStoreObjects.h"
#include "TempDir.h"

#include "VelPLMStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

template <class Backend>
class PLMStoreReadScopeTest : public PLMStoreFixture<Backend> {
 protected:
  std::string Attribute(VelPLMStore& store, const std::string& id, const std::string& name) {
    std::string value;
    EXPECT_EQ(store.GetAttribute(id, name, value), S_OK) << store.LastError();
    return value;
  }

  void Set(VelPLMStore& store, const std::string& id, const std::string& name, const std::string& value) {
    std::string stamp;
    ASSERT_EQ(store.SetAttributes(id, {{name, value}}, stamp), S_OK) << store.LastError();
  }
};

TYPED_TEST_SUITE(PLMStoreReadScopeTest, PLMStoreBackends);

TYPED_TEST(PLMStoreReadScopeTest, ReadsInsideSeeOneStateUntilTheScopeEnds) {
  VelPLMStore& store = this->Store();
  const std::string id = MakeObject(store, "DmProduct", {{"name", "Bracket"}, {"title", "before"}});
  const std::unique_ptr<VelPLMStore> other = this->Other();
  ASSERT_TRUE(other);

  const std::uint64_t outside = store.ReadGeneration();
  store.BeginReadScope();
  EXPECT_EQ(this->Attribute(store, id, "title"), "before");
  const std::string stamp = StoredStamp(store, id);
  const std::uint64_t inside = store.ReadGeneration();

  // Another connection's change, committed while the scope lives.
  this->Set(*other, id, "title", "after");
  const std::string added = MakeObject(*other, "DmProduct", {{"name", "Bracket"}});
  EXPECT_EQ(this->Attribute(store, id, "title"), "before");
  EXPECT_EQ(StoredStamp(store, id), stamp);
  EXPECT_EQ(ObjectsOfType(store, "DmProduct"), std::vector<std::string>{id});
  VelPLMObjectInfo info;
  EXPECT_EQ(store.GetObjectInfo(added, info), E_INVALIDARG);
  EXPECT_EQ(store.ReadGeneration(), inside);

  store.EndReadScope();
  EXPECT_NE(store.ReadGeneration(), outside);
  EXPECT_EQ(this->Attribute(store, id, "title"), "after");
  EXPECT_NE(StoredStamp(store, id), stamp);
  EXPECT_EQ(store.GetObjectInfo(added, info), S_OK) << store.LastError();
}

TYPED_TEST(PLMStoreReadScopeTest, AWriteInsideEndsTheSnapshotAndWorksAsOutside) {
  VelPLMStore& store = this->Store();
  const std::string id = MakeObject(store, "DmProduct", {{"name", "Bracket"}, {"title", "first"}});
  const std::unique_ptr<VelPLMStore> other = this->Other();
  ASSERT_TRUE(other);

  store.BeginReadScope();
  EXPECT_EQ(this->Attribute(store, id, "title"), "first");
  this->Set(*other, id, "title", "theirs");
  EXPECT_EQ(this->Attribute(store, id, "title"), "first");
  const std::uint64_t before = store.ReadGeneration();

  // The write does not work on the snapshot's stale state: it is made on the
  // database as it is now (a snapshot that another process wrote after
  // could not become a write transaction), and the reads after it see it
  // together with the other connection's change.
  std::string stamp;
  ASSERT_EQ(store.SetAttributes(id, {{"description", "mine"}}, stamp), S_OK) << store.LastError();
  EXPECT_NE(store.ReadGeneration(), before);
  EXPECT_EQ(this->Attribute(store, id, "title"), "theirs");
  EXPECT_EQ(this->Attribute(store, id, "description"), "mine");
  EXPECT_EQ(StoredStamp(store, id), stamp);

  // A failed write inside leaves the scope usable.
  EXPECT_EQ(store.SetAttributes("00000000000000000000000000000000", {{"title", "x"}}, stamp), E_INVALIDARG);
  EXPECT_EQ(this->Attribute(store, id, "title"), "theirs");

  // Atomically inside a scope: its reads see its own writes, and it commits.
  ASSERT_EQ(store.Atomically([&]() -> HRESULT {
    std::string inner;
    HRESULT hr = store.SetAttributes(id, {{"title", "atomic"}}, inner);
    if (FAILED(hr)) return hr;
    std::string value;
    hr = store.GetAttribute(id, "title", value);
    return SUCCEEDED(hr) && value == "atomic" ? S_OK : E_FAIL;
  }),
            S_OK)
      << store.LastError();
  store.EndReadScope();
  EXPECT_EQ(this->Attribute(*other, id, "title"), "atomic");
  EXPECT_EQ(this->Attribute(*other, id, "description"), "mine");
}

TYPED_TEST(PLMStoreReadScopeTest, ScopesNestAndTheOutermostHoldsTheSnapshot) {
  VelPLMStore& store = this->Store();
  const std::string id = MakeObject(store, "DmProduct", {{"name", "Bracket"}, {"title", "one"}});
  const std::unique_ptr<VelPLMStore> other = this->Other();
  ASSERT_TRUE(other);

  store.BeginReadScope();
  EXPECT_EQ(this->Attribute(store, id, "title"), "one");
  store.BeginReadScope();
  this->Set(*other, id, "title", "two");
  EXPECT_EQ(this->Attribute(store, id, "title"), "one");
  const std::uint64_t inner = store.ReadGeneration();
  store.EndReadScope();
  // The inner end keeps the outer scope's snapshot.
  EXPECT_EQ(store.ReadGeneration(), inner);
  EXPECT_EQ(this->Attribute(store, id, "title"), "one");
  store.EndReadScope();
  EXPECT_EQ(this->Attribute(store, id, "title"), "two");

  // An end without a begin does nothing; the store reads on as outside.
  store.EndReadScope();
  this->Set(*other, id, "title", "three");
  EXPECT_EQ(this->Attribute(store, id, "title"), "three");
}

}  // namespace
