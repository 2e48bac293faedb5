// The record of changes of every backend: a look tells which objects
// changed since the earlier one, whoever changed them, or says it cannot
// tell; never that nothing changed when something did.
#include "PLMStoreBackends.h"
#include "PLMStoreObjects.h"
#include "TestDatabase.h"

#include "VelPLMStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

bool Has(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

template <class Backend>
class PLMStoreChangesTest : public PLMStoreFixture<Backend> {
 protected:
  // A look from mark (moved on); the changed ids, or none when the store
  // could not tell.
  HRESULT Look(std::uint64_t& mark, std::vector<std::string>& ids) {
    const HRESULT hr = this->Store().ChangesSince(mark, ids);
    EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << this->Store().LastError();
    // The server backend keeps no record: it never claims to know.
    if (TestDatabaseOnServer()) {
      EXPECT_EQ(hr, S_FALSE);
    }
    return hr;
  }
};

TYPED_TEST_SUITE(PLMStoreChangesTest, PLMStoreBackends);

TYPED_TEST(PLMStoreChangesTest, EveryKindOfChangeByEitherConnectionNamesItsObject) {
  VelPLMStore& mine = this->Store();
  const std::unique_ptr<VelPLMStore> theirs = this->Other();
  ASSERT_TRUE(theirs);

  const std::string product = MakeObject(mine, "DmProduct", {{"name", "P"}});
  const std::string untouched = MakeObject(mine, "DmProduct", {{"name", "U"}});
  std::string shape, document, stamp, first, second, instance;
  ASSERT_EQ(mine.CreateRepresentation("DmShape", {{"name", "S"}}, "VelPart", true, shape), S_OK);
  ASSERT_EQ(mine.SaveRepresentation(shape, SmallMesh(1), first), S_OK);
  ASSERT_EQ(mine.SaveRepresentation(shape, SmallMesh(2), second), S_OK);
  ASSERT_EQ(mine.CreateDocument({{"name", "D"}}, "map.json", "{}", document), S_OK);

  // Each change, and the object whose kept reads it makes stale.
  struct Case {
    const char* what;
    std::function<HRESULT(VelPLMStore&, std::string&)> change;  // gives the object changed
  };
  const std::vector<Case> cases = {
      {"a new object",
       [](VelPLMStore& s, std::string& id) { return s.CreateObject("DmProduct", {{"name", "N"}}, id); }},
      {"an attribute",
       [&](VelPLMStore& s, std::string& id) {
         id = product;
         return s.SetAttributes(product, {{"title", "new"}}, stamp);
       }},
      {"an instance under a product",
       [&](VelPLMStore& s, std::string& id) {
         id = product;
         return s.AddRepresentationInstance(product, shape, instance);
       }},
      {"a new content",
       [&](VelPLMStore& s, std::string& id) {
         id = shape;
         return s.SaveRepresentation(shape, SmallMesh(3), stamp);
       }},
      // The stamp goes back to an older one: no order of stamps tells it.
      {"a restored iteration",
       [&](VelPLMStore& s, std::string& id) {
         id = shape;
         return s.RestoreIteration(first);
       }},
      {"the current state made manual",
       [&](VelPLMStore& s, std::string& id) {
         id = shape;
         return s.MakeIterationManual(first);
       }},
      {"a document put back",
       [&](VelPLMStore& s, std::string& id) {
         id = document;
         HRESULT hr = s.Reserve(document, "ada");
         return SUCCEEDED(hr) ? s.PutBack(document, "ada", "{\"a\":1}", true, stamp) : hr;
       }},
  };

  for (VelPLMStore* by : {&mine, theirs.get()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (by == &mine ? " by this connection" : " by another"));
      std::uint64_t mark = 0;
      std::vector<std::string> ids;
      this->Look(mark, ids);
      std::string changed;
      ASSERT_EQ(c.change(*by, changed), S_OK) << by->LastError();
      if (this->Look(mark, ids) == S_OK) {
        EXPECT_TRUE(Has(ids, changed));
        EXPECT_FALSE(Has(ids, untouched));
      }
      // Nothing since: a third look names nothing.
      if (this->Look(mark, ids) == S_OK) {
        EXPECT_TRUE(ids.empty());
      }
    }
  }

  // A deleted object, with what hangs on it.
  std::uint64_t mark = 0;
  std::vector<std::string> ids;
  this->Look(mark, ids);
  ASSERT_EQ(theirs->DeleteObject(product), S_OK) << theirs->LastError();
  if (this->Look(mark, ids) == S_OK) {
    EXPECT_TRUE(Has(ids, product));
    EXPECT_FALSE(Has(ids, untouched));
  }
}

TYPED_TEST(PLMStoreChangesTest, ALookInsideAScopeSeesItsStateAndOneInsideAChangeIsRefused) {
  VelPLMStore& store = this->Store();
  const std::unique_ptr<VelPLMStore> other = this->Other();
  ASSERT_TRUE(other);
  const std::string id = MakeObject(store, "DmProduct", {{"name", "P"}});

  std::uint64_t mark = 0;
  std::vector<std::string> ids;
  this->Look(mark, ids);
  store.BeginReadScope();
  std::uint64_t inside = mark;
  this->Look(inside, ids);
  // Committed after the scope's state was taken: the next look tells.
  std::string stamp;
  ASSERT_EQ(other->SetAttributes(id, {{"title", "later"}}, stamp), S_OK);
  std::uint64_t again = inside;
  if (this->Look(again, ids) == S_OK) {
    EXPECT_TRUE(ids.empty());
  }
  store.EndReadScope();
  if (this->Look(again, ids) == S_OK) {
    EXPECT_TRUE(Has(ids, id));
  }

  // Inside a change a look is refused and the mark stays.
  const std::uint64_t before = again;
  EXPECT_EQ(store.Atomically([&]() -> HRESULT {
    std::string inner;
    HRESULT hr = store.SetAttributes(id, {{"title", "inside"}}, inner);
    if (FAILED(hr)) return hr;
    std::uint64_t look = again;
    std::vector<std::string> seen;
    hr = store.ChangesSince(look, seen);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(look, before);
    return S_OK;
  }),
            S_OK);
}

TYPED_TEST(PLMStoreChangesTest, NoEarlierLookOrOneTooOldCannotTell) {
  VelPLMStore& store = this->Store();
  std::uint64_t mark = 0;
  std::vector<std::string> ids;
  EXPECT_EQ(this->Look(mark, ids), S_FALSE);
  EXPECT_NE(mark, 0u);
  if (TestDatabaseOnServer()) return;

  // More changes than the record keeps, in one save of many attributes.
  const std::string id = MakeObject(store, "DmProduct", {{"name", "P"}});
  const std::uint64_t old = mark;
  EXPECT_EQ(this->Look(mark, ids), S_OK);
  VelPLMAttributes many;
  for (int i = 0; i < 70000; ++i) many.push_back({"a" + std::to_string(i), "v"});
  std::string stamp;
  ASSERT_EQ(store.SetAttributes(id, many, stamp), S_OK) << store.LastError();
  std::uint64_t stale = old;
  EXPECT_EQ(this->Look(stale, ids), S_FALSE);
  // The look that could not tell is a mark to look from.
  ASSERT_EQ(store.SetAttributes(id, {{"title", "after"}}, stamp), S_OK);
  EXPECT_EQ(this->Look(stale, ids), S_OK);
  EXPECT_TRUE(Has(ids, id));
  mark = stale;
  // A mark past the end of the record is not of it.
  std::uint64_t beyond = mark + 1000000;
  EXPECT_EQ(this->Look(beyond, ids), S_FALSE);
}

}  // namespace
