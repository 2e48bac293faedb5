// What the session keeps of its reads in a read scope, from one scope to
// the next: never a value that somebody changed since, nor one that a
// change undid.
#include "PLMSessionFixture.h"
#include "PLMStoreObjects.h"
#include "TestDatabase.h"

#include "VelPLMSession.h"
#include "VelPLMStore.h"
#include "VelPLMStoreOpen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class PLMSessionReadScopeTest : public PLMSessionTest {
 protected:
  // The title as the session reads it, inside a scope of its own.
  static std::string Title(const std::string& id) {
    const VelPLMSession::ReadScope scope;
    std::string value;
    EXPECT_EQ(Session().GetAttribute(id, "title", value), S_OK);
    return value;
  }

  static void SetTitle(VelPLMStore& store, const std::string& id, const std::string& title) {
    std::string stamp;
    ASSERT_EQ(store.SetAttributes(id, {{"title", title}}, stamp), S_OK) << store.LastError();
  }
};

TEST_F(PLMSessionReadScopeTest, LaterScopesSeeEveryChangeWhoeverMadeIt) {
  const std::string a = MakeObject(Store(), "DmProduct", {{"name", "A"}, {"title", "a1"}});
  const std::string b = MakeObject(Store(), "DmProduct", {{"name", "B"}, {"title", "b1"}});
  const std::unique_ptr<VelPLMStore> other = Other();
  ASSERT_TRUE(other);
  EXPECT_EQ(Title(a), "a1");
  EXPECT_EQ(Title(b), "b1");

  // Another process changes one of the two between scopes.
  SetTitle(*other, a, "a2");
  EXPECT_EQ(Title(a), "a2");
  EXPECT_EQ(Title(b), "b1");

  // This process writes past the session, outside any scope.
  SetTitle(Store(), b, "b2");
  EXPECT_EQ(Title(b), "b2");

  // Inside one scope: the scope's own write is seen at once, another
  // process's after the write (which ends the scope's state) too.
  {
    const VelPLMSession::ReadScope scope;
    EXPECT_EQ(Title(a), "a2");
    SetTitle(*other, a, "a3");
    EXPECT_EQ(Title(a), "a2");
    SetTitle(Store(), b, "b3");
    EXPECT_EQ(Title(b), "b3");
    EXPECT_EQ(Title(a), "a3");
  }

  // A deleted object is not found again.
  {
    const VelPLMSession::ReadScope scope;
    VelPLMObjectInfo info;
    EXPECT_EQ(Session().GetObjectInfo(a, info), S_OK);
  }
  ASSERT_EQ(other->DeleteObject(a), S_OK) << other->LastError();
  const VelPLMSession::ReadScope scope;
  VelPLMObjectInfo info;
  EXPECT_EQ(Session().GetObjectInfo(a, info), E_INVALIDARG);
}

TEST_F(PLMSessionReadScopeTest, ASearchAnswersAsTheDatabaseWouldAfterEveryChange) {
  const std::string a = MakeObject(Store(), "DmProduct", {{"name", "A"}});
  const std::string b = MakeObject(Store(), "DmProduct", {{"name", "B"}});
  const std::unique_ptr<VelPLMStore> other = Other();
  ASSERT_TRUE(other);
  VelPLMValuesSearch query;
  query.type = "DmProduct";
  query.attribute = "name";
  query.values = {"A", "B", "C"};
  const auto found = [&] {
    const VelPLMSession::ReadScope scope;
    std::vector<std::string> ids;
    EXPECT_EQ(Session().SearchValues(query, ids), S_OK);
    return ids;
  };
  using Ids = std::vector<std::string>;
  EXPECT_EQ(found(), (Ids{a, b}));

  // Each change by another process, and what the search finds after it.
  std::string c, stamp;
  ASSERT_EQ(other->CreateObject("DmProduct", {{"name", "C"}}, c), S_OK);
  EXPECT_EQ(found(), (Ids{a, b, c}));
  ASSERT_EQ(other->SetAttributes(a, {{"name", "Z"}}, stamp), S_OK);
  EXPECT_EQ(found(), (Ids{b, c}));
  ASSERT_EQ(other->DeleteObject(b), S_OK);
  EXPECT_EQ(found(), (Ids{c}));
  ASSERT_EQ(other->SetAttributes(a, {{"name", "A"}}, stamp), S_OK);
  EXPECT_EQ(found(), (Ids{a, c}));
  // An object of another type, or with another name, changes nothing.
  std::string shape, unrelated;
  ASSERT_EQ(other->CreateObject("DmShape", {{"name", "A"}}, shape), S_OK);
  ASSERT_EQ(other->CreateObject("DmProduct", {{"name", "D"}}, unrelated), S_OK);
  EXPECT_EQ(found(), (Ids{a, c}));
}

TEST_F(PLMSessionReadScopeTest, ValuesReadInsideAnUndoneChangeAreNotKept) {
  const std::string id = MakeObject(Store(), "DmProduct", {{"name", "A"}, {"title", "kept"}});
  const VelPLMSession::ReadScope scope;
  EXPECT_EQ(Title(id), "kept");
  EXPECT_EQ(Store().Atomically([&]() -> HRESULT {
    std::string stamp;
    HRESULT hr = Store().SetAttributes(id, {{"title", "undone"}}, stamp);
    if (FAILED(hr)) return hr;
    // The change sees its own write.
    EXPECT_EQ(Title(id), "undone");
    return E_BOUNDS;
  }),
            E_BOUNDS);
  EXPECT_EQ(Title(id), "kept");
}

TEST_F(PLMSessionReadScopeTest, ANewDatabaseStartsWithNothingKept) {
  const std::string id = MakeObject(Store(), "DmProduct", {{"name", "A"}, {"title", "first"}});
  EXPECT_EQ(Title(id), "first");
  // The same file again, changed while the session had it closed.
  Session().Close();
  {
    const std::unique_ptr<VelPLMStore> other = Other();
    ASSERT_TRUE(other);
    SetTitle(*other, id, "second");
  }
  ASSERT_EQ(Session().Open(TestDatabaseLocation(dir)), S_OK) << Session().LastError();
  EXPECT_EQ(Title(id), "second");
}

}  // namespace
