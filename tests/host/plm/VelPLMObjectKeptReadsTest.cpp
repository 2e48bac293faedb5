// What a live object reads through the knowledge services inside read
// scopes: the session's kept values, found again by the object from read to
// read, and never one that somebody changed since, nor one of a database
// the session has closed.
#include "PLMSessionFixture.h"
#include "PLMStoreObjects.h"
#include "TestDatabase.h"

#include "VelCkePLMDefinitions.h"
#include "VelICkeObject.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"
#include "VelPLMStoreOpen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class PLMObjectKeptReadsTest : public PLMSessionTest {
 protected:
  static void Set(VelPLMStore& store, const std::string& id, const std::string& name, const std::string& value) {
    std::string stamp;
    ASSERT_EQ(store.SetAttributes(id, {{name, value}}, stamp), S_OK) << store.LastError();
  }

  // The attribute as object reads it; "<failed>" when the read fails, and
  // then the value handed in must be untouched.
  static std::string Read(const VelICkeObject_var& object, const char* name) {
    VelUnicodeString value("untouched");
    const HRESULT hr = object->GetAttributeText(name, value);
    if (FAILED(hr)) {
      EXPECT_EQ(value, VelUnicodeString("untouched")) << name;
      return "<failed>";
    }
    EXPECT_EQ(hr, S_OK) << name;
    return value.ToUTF8();
  }

  // The same inside a read scope of its own.
  static std::string ReadInScope(const VelICkeObject_var& object, const char* name) {
    const VelPLMSession::ReadScope scope;
    return Read(object, name);
  }
};

TEST_F(PLMObjectKeptReadsTest, AnObjectReadsEveryChangeWhoeverMadeIt) {
  const std::string a = MakeObject(Store(), "DmProduct", {{"name", "A"}, {"title", "a1"}});
  const std::string b = MakeObject(Store(), "DmProduct", {{"name", "B"}, {"title", "b1"}});
  const VelICkeObject_var objectA(Component(a));
  const VelICkeObject_var objectB(Component(b));
  ASSERT_NE(objectA.Get(), nullptr);
  ASSERT_NE(objectB.Get(), nullptr);
  const std::unique_ptr<VelPLMStore> other = Other();
  ASSERT_TRUE(other);
  const char* const stamp = VelCkePLMDefinitions::Attribute_ModificationStamp;
  EXPECT_EQ(ReadInScope(objectA, "title"), "a1");
  EXPECT_EQ(ReadInScope(objectB, "title"), "b1");
  EXPECT_EQ(ReadInScope(objectA, stamp), StoredStamp(Store(), a));

  // Another process changes one of the two between scopes: its values and
  // its stamp are read anew, the other's are still right.
  Set(*other, a, "title", "a2");
  EXPECT_EQ(ReadInScope(objectA, "title"), "a2");
  EXPECT_EQ(ReadInScope(objectA, stamp), StoredStamp(Store(), a));
  EXPECT_EQ(ReadInScope(objectB, "title"), "b1");

  {
    const VelPLMSession::ReadScope scope;
    EXPECT_EQ(Read(objectA, "title"), "a2");
    EXPECT_EQ(Read(objectA, "name"), "A");
    // Another process's change is not seen inside the scope's state...
    Set(*other, a, "title", "a3");
    EXPECT_EQ(Read(objectA, "title"), "a2");
    // ...until a write of this process ends that state; its own write is
    // seen at once.
    Set(Store(), b, "title", "b2");
    EXPECT_EQ(Read(objectB, "title"), "b2");
    EXPECT_EQ(Read(objectA, "title"), "a3");
    EXPECT_EQ(Read(objectA, stamp), StoredStamp(Store(), a));
  }

  // A value read inside a change that was undone is not kept.
  {
    const VelPLMSession::ReadScope scope;
    EXPECT_EQ(Store().Atomically([&]() -> HRESULT {
      std::string newStamp;
      const HRESULT hr = Store().SetAttributes(b, {{"title", "undone"}}, newStamp);
      if (FAILED(hr)) return hr;
      EXPECT_EQ(Read(objectB, "title"), "undone");
      return E_BOUNDS;
    }),
              E_BOUNDS);
    EXPECT_EQ(Read(objectB, "title"), "b2");
  }

  // A deleted object reads nothing, its kept values included.
  EXPECT_EQ(ReadInScope(objectA, "name"), "A");
  ASSERT_EQ(other->DeleteObject(a), S_OK) << other->LastError();
  EXPECT_EQ(ReadInScope(objectA, "name"), "<failed>");
  EXPECT_EQ(ReadInScope(objectA, stamp), "<failed>");
  EXPECT_EQ(ReadInScope(objectB, "name"), "B");
}

TEST_F(PLMObjectKeptReadsTest, AnObjectThatOutlivesItsDatabaseReadsTheNextOne) {
  const std::string id = MakeObject(Store(), "DmProduct", {{"name", "A"}, {"title", "first"}});
  const VelICkeObject_var object(Component(id));
  ASSERT_NE(object.Get(), nullptr);
  EXPECT_EQ(ReadInScope(object, "title"), "first");
  EXPECT_EQ(ReadInScope(object, "title"), "first");

  // The same file again, changed while the session had it closed: what
  // the object found of its kept values before is gone with the database.
  Session().Close();
  {
    const std::unique_ptr<VelPLMStore> other = Other();
    ASSERT_TRUE(other);
    Set(*other, id, "title", "second");
  }
  ASSERT_EQ(Session().Open(TestDatabaseLocation(dir)), S_OK) << Session().LastError();
  EXPECT_EQ(ReadInScope(object, "title"), "second");
}

TEST_F(PLMObjectKeptReadsTest, TextsAreThoseOfTheStoredBytesInAndOutsideScopes) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"plain", "Bracket p3"},
      {"beyond ASCII", "Stütze \xE2\x80\x93 \xF0\x9F\x94\xA7"},
      {"not UTF-8", "bad \xFF byte \xC3"},
      {"with a NUL", std::string("cut\0off", 7)},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = MakeObject(Store(), "DmProduct", {{"name", "N"}, {"title", c.bytes}});
    const VelICkeObject_var object(Component(id));
    ASSERT_NE(object.Get(), nullptr);
    std::string stored;
    ASSERT_EQ(Store().GetAttribute(id, "title", stored), S_OK);
    // What the host makes of the stored bytes as a C text.
    const std::string expected = VelUnicodeString(stored.c_str()).ToUTF8();
    EXPECT_EQ(Read(object, "title"), expected);
    const VelPLMSession::ReadScope scope;
    EXPECT_EQ(Read(object, "title"), expected);
    EXPECT_EQ(Read(object, "title"), expected);  // the kept text
  }
  // An attribute the object has not (one that exists once set) fails, in a
  // scope as outside.
  const VelICkeObject_var object(Component(MakeObject(Store(), "DmProduct", {{"name", "M"}})));
  ASSERT_NE(object.Get(), nullptr);
  EXPECT_EQ(Read(object, VelCkePLMDefinitions::Attribute_maturity), "<failed>");
  const VelPLMSession::ReadScope scope;
  EXPECT_EQ(Read(object, VelCkePLMDefinitions::Attribute_maturity), "<failed>");
  EXPECT_EQ(Read(object, VelCkePLMDefinitions::Attribute_maturity), "<failed>");
  EXPECT_EQ(Read(object, "name"), "M");
}

}  // namespace
