/*
 * Tests the session against the fixture's database: binding ids to live components, reading
 * identifiers, types and attributes through them, tracking what is loaded and shown, and choosing
 * the current user. The tests on objects first create a product in the store, then bind its id in
 * the session and query the component it gives. The tests on the user work on state held by the
 * session and on the DESIGNMAP_USER setting, so they set or clear both before they look.
 */
#include "NoDatabase.h"
#include "PLMSessionFixture.h"
#include "PLMStoreObjects.h"
#include "ScopedEnv.h"

#include "VelCkeObjectAttrReadServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelDbBinary.h"
#include "VelICkeObject.h"
#include "VelIPLMComponent.h"
#include "VelPLMID.h"
#include "VelPLMTypeH.h"

#include <string>

#include <pwd.h>
#include <unistd.h>

namespace {

std::string MakeProduct(const std::string& name) {
  // Returns the new object's id, the form that Bind takes. The title is built from the name, so
  // "p3" gives the "Bracket p3" that the attribute test expects.
  return MakeObject(Store(), "DmProduct", {{"name", name}, {"revision", "A"}, {"title", "Bracket " + name}});
}

TEST_F(PLMSessionTest, BindGivesOneLiveObjectPerPLMObject) {
  const std::string id = MakeProduct("p1");
  VelIPLMComponent_var first, second;
  ASSERT_EQ(Session().Bind(id, first), S_OK);
  ASSERT_EQ(Session().Bind(id, second), S_OK);
  // The pointers are compared, not the ids: while first holds the object, a second Bind must hand
  // out that same one.
  EXPECT_EQ(first.Get(), second.Get());

  VelIPLMComponent_var unknown;
  // This has the shape of an id, 32 hexadecimal digits, but belongs to no product made here. The
  // variable must stay null.
  EXPECT_EQ(Session().Bind("0123456789abcdef0123456789abcdef", unknown), E_INVALIDARG);
  EXPECT_EQ(unknown.Get(), nullptr);
}

TEST_F(PLMSessionTest, IdentifiersLeadToTheHexaPhysicalId) {
  const std::string id = MakeProduct("p2");
  VelIPLMComponent_var product;
  ASSERT_EQ(Session().Bind(id, product), S_OK);
  // The way to the uuid runs from the identificator over VelPLMID, VelPLMID_Simple and
  // VelPLMID_Any. Each step feeds the next, so a failure ends the test at once.
  VelIAdpPLMIdentificator* identificator = nullptr;
  ASSERT_EQ(product->GetAdpIdentificator(identificator), S_OK);
  VelPLMID plmId;
  ASSERT_EQ(VelPLMID::GetPLMIDFromAdpIdentificator(identificator, plmId), S_OK);
  // plmId is still read after this, so it must not depend on the caller's reference to the
  // identificator.
  identificator->Release();
  VelPLMID_Simple simple;
  ASSERT_EQ(plmId.IsSimple(simple), S_OK);
  VelPLMID_Any any;
  ASSERT_EQ(simple.GetPhysicalId(any), S_OK);
  VelDbBinary uuid;
  ASSERT_EQ(any.GetVelUuid(uuid), S_OK);
  // 16 bytes make 32 hexadecimal digits, which must spell the id that the store gave.
  EXPECT_EQ(uuid.Bytes().size(), 16u);
  EXPECT_EQ(uuid.GetHexaValue(), VelUnicodeString(id.c_str()));

  VelPLMID none;
  EXPECT_EQ(VelPLMID::GetPLMIDFromAdpIdentificator(nullptr, none), E_INVALIDARG);
  // The failed call above left none without an id, which IsSimple reports as S_FALSE rather than
  // as an error.
  EXPECT_EQ(none.IsSimple(simple), S_FALSE);
  EXPECT_EQ(VelPLMID_Any("xyz").GetVelUuid(uuid), E_FAIL);
}

TEST_F(PLMSessionTest, TypeAndAttributesComeFromTheDatabase) {
  const std::string id = MakeProduct("p3");
  VelIPLMComponent_var product;
  ASSERT_EQ(Session().Bind(id, product), S_OK);
  VelString adaptor;
  ASSERT_EQ(product->GetAdaptorType(adaptor), S_OK);
  VelString typeName;
  ASSERT_EQ(VelPLMTypeH(adaptor).GetIType()->GetName(typeName), S_OK);
  EXPECT_EQ(typeName, VelString("DmProduct"));
  // A default handle has no type behind it, so GetIType gives null; the chained GetName above
  // works only for a handle that has one.
  EXPECT_EQ(VelPLMTypeH().GetIType().Get(), nullptr);

  VelICkeObject_var object(product);
  ASSERT_NE(object.Get(), nullptr);
  VelUnicodeString value("untouched");
  EXPECT_EQ(object->GetAttributeText(VelCkePLMDefinitions::Attribute_Title, value), S_OK);
  EXPECT_EQ(value, VelUnicodeString("Bracket p3"));
  // Set back, so that a failed read which cleared or changed the value would show.
  value = "untouched";
  EXPECT_EQ(object->GetAttributeText("no_such_attribute", value), E_FAIL);
  EXPECT_EQ(value, VelUnicodeString("untouched"));

  // Every save gives a new modification stamp, also when the value stays.
  VelUnicodeString before, after;
  ASSERT_EQ(object->GetAttributeText(VelCkePLMDefinitions::Attribute_ModificationStamp, before), S_OK);
  ASSERT_EQ(object->SetAttributeText(VelCkePLMDefinitions::Attribute_Title, "Bracket p3"), S_OK);
  ASSERT_EQ(object->GetAttributeText(VelCkePLMDefinitions::Attribute_ModificationStamp, after), S_OK);
  EXPECT_NE(before, after);
  // The stamp can be read as an attribute but not written as one.
  EXPECT_EQ(object->SetAttributeText(VelCkePLMDefinitions::Attribute_ModificationStamp, "forged"), E_FAIL);
}

TEST_F(PLMSessionTest, LoadedAndShownComponents) {
  VelIPLMComponent_var a, b;
  ASSERT_EQ(Session().Bind(MakeProduct("a"), a), S_OK);
  ASSERT_EQ(Session().Bind(MakeProduct("b"), b), S_OK);
  Session().Load(a.Get());
  Session().Show(b.Get());
  // Loading a again must neither add an entry nor move it behind b, which is in the list through
  // Show alone.
  Session().Load(a.Get());
  const auto loaded = Session().LoadedComponents();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].Get(), a.Get());
  EXPECT_EQ(loaded[1].Get(), b.Get());

  VelIAdpPLMIdentificator* id = nullptr;
  ASSERT_EQ(b->GetAdpIdentificator(id), S_OK);
  const std::string bId = id->PhysicalId();
  id->Release();
  EXPECT_TRUE(Session().IsShown(bId));
  // Unloading a shown component also ends its being shown, and leaves only a in the list.
  Session().Unload(bId);
  EXPECT_FALSE(Session().IsShown(bId));
  EXPECT_EQ(Session().LoadedComponents().size(), 1u);
}

// The login of this process's real user id, as the system names it.
std::string SystemLogin() {
  const passwd* entry = getpwuid(getuid());
  // The system may know no entry for the user id, or one without a name; the number then serves,
  // so id 1000 gives "1000". Returning a std::string copies the name out of getpwuid's static
  // storage.
  if (entry && entry->pw_name && *entry->pw_name) return entry->pw_name;
  return std::to_string(static_cast<unsigned long>(getuid()));
}

TEST_F(PLMSessionTest, CurrentUserIsTheSessionsThenTheSettingThenTheSystemLogin) {
  struct Case {
    const char* what;
    const char* sessionUser;  // null: none set in the session
    const char* setting;      // DESIGNMAP_USER; null: unset
    std::string expected;
  };
  // The rows go down the order of precedence. An empty setting counts as none, so "" and null both
  // end at the system login.
  const Case cases[] = {
      {"the session's user over the setting", "grace", "zoë", "grace"},
      {"the setting without a session user", nullptr, "zoë", "zoë"},
      {"the system login for an empty setting", nullptr, "", SystemLogin()},
      {"the system login without a setting", nullptr, nullptr, SystemLogin()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv setting("DESIGNMAP_USER", c.setting);
    // Without this, the user set by an earlier row or by the fixture would win in the rows that
    // set none.
    Session().ClearCurrentUser();
    if (c.sessionUser) {
      ASSERT_EQ(Session().SetCurrentUser(c.sessionUser), S_OK);
    }
    EXPECT_EQ(Session().CurrentUser(), c.expected);
  }
}

TEST_F(PLMSessionTest, TheCurrentUserStaysWithTheSessionAndNeedsNoDatabase) {
  EXPECT_EQ(Session().SetCurrentUser(""), E_INVALIDARG);
  // The session starts the test with "ada", and the refused empty login must not replace it.
  EXPECT_EQ(Session().CurrentUser(), "ada");
  {
    // The inner block ends the life of none before the session opens another database below.
    const NoDatabase none;
    ASSERT_EQ(Session().SetCurrentUser("grace"), S_OK);
    EXPECT_EQ(Session().CurrentUser(), "grace");
  }
  ASSERT_EQ(Session().Open(dir.File("other.db")), S_OK) << Session().LastError();
  EXPECT_EQ(Session().CurrentUser(), "grace");
}

TEST_F(PLMSessionTest, TheDatabaseKeepsNoCurrentUser) {
  // Guards against the login kept in the shared database, where every
  // process on it would take the login the last one named.
  ScopedEnv setting("DESIGNMAP_USER", "zoë");
  ASSERT_EQ(Session().SetCurrentUser("grace"), S_OK);
  Session().Close();
  // The session's own user has to go before reopening; otherwise "grace" would come from the
  // session, and the result would say nothing about the database.
  Session().ClearCurrentUser();
  ASSERT_EQ(Session().Open(dir.File("plm.db")), S_OK) << Session().LastError();
  EXPECT_EQ(Session().CurrentUser(), "zoë");
}

}  // namespace
