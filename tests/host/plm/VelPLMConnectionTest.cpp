/*
 * Tests the chain by which callers reach the security texts: connection service, connections of a
 * repository name, connection, security context, then four texts. The texts come from store
 * settings and are read at each call, so a context obtained earlier follows later changes and
 * fails once the database is gone. The helpers walk this chain and take care of the references it
 * hands out. Many output arguments are preset to a marker, which shows whether a failing call left
 * them alone or nulled them. The current user's login is tested beside the chain.
 */
#include "NoDatabase.h"
#include "PLMSessionFixture.h"

#include "VelIPLMCompConnectionInstance.h"
#include "VelIPLMCompConnectionService.h"
#include "VelIPLMSecurityContext.h"
#include "VelPLMComponentServices.h"
#include "VelPLMConnection.h"
#include "VelPLMRepositoryName.h"
#include "VelZebNavConnectionServices.h"

#include <string>
#include <vector>

namespace {

class PLMConnectionTest : public PLMSessionTest {};

// Copies of the four texts, in the order in which GetSecurityTexts fills them.
struct Texts {
  std::string role, organization, space, context;
};

// The connection of the default repository, as callers reach it: service,
// connections of the empty repository name, first entry.
VelIPLMCompConnectionInstance_var DefaultConnection() {
  VelIPLMCompConnectionService* service = nullptr;
  EXPECT_EQ(VelPLMComponentServices::GetConnectionService(service), S_OK);
  // The ASSERT macros need a function returning void, so this helper records the failure with
  // EXPECT and leaves by hand before using a null pointer.
  if (!service) return VelIPLMCompConnectionInstance_var();
  const auto held = VelIPLMCompConnectionService_var::Adopt(service);
  VelListPtrVelIPLMCompConnectionInstance* connections = nullptr;
  EXPECT_EQ(held->GetConnections(VelPLMRepositoryName(""), connections), S_OK);
  if (!connections) return VelIPLMCompConnectionInstance_var();
  EXPECT_EQ(connections->Size(), 1);
  // The list counts from 1. Adopt takes over the reference of the first entry; further entries are
  // released by hand, and the caller deletes the list itself. With the expected size of 1 the loop
  // does not run.
  auto connection = VelIPLMCompConnectionInstance_var::Adopt((*connections)[1]);
  for (int i = 2; i <= connections->Size(); ++i) (*connections)[i]->Release();
  delete connections;
  return connection;
}

HRESULT ReadTexts(VelIPLMSecurityContext* context, Texts& texts) {
  // The "-" markers tell a text that was not written from one written as empty. They are copied to
  // the result even when the call fails, so tests can check for them.
  VelString role("-"), organization("-"), space("-"), ctx("-");
  const HRESULT hr = context->GetSecurityTexts(role, organization, space, ctx);
  texts = {role.Bytes(), organization.Bytes(), space.Bytes(), ctx.Bytes()};
  return hr;
}

VelIPLMSecurityContext_var SecurityContext() {
  VelIPLMCompConnectionInstance_var connection = DefaultConnection();
  VelIPLMSecurityContext* context = nullptr;
  EXPECT_EQ(connection->GetSecurityContext(context), S_OK);
  // The connection's handle goes out of scope here, while the returned context stays usable on its
  // own reference.
  return VelIPLMSecurityContext_var::Adopt(context);
}

TEST_F(PLMConnectionTest, CurrentUserIdIsTheSessionsUser) {
  VelUnicodeString login;
  ASSERT_EQ(VelZebNavConnectionServices::GetCurrentUserId(login), S_OK);
  EXPECT_EQ(login, VelUnicodeString("ada"));
  // Letters outside ASCII must come back unchanged, and the next call must see the new user
  // without any reconnecting.
  ASSERT_EQ(Session().SetCurrentUser("zoë.ångström"), S_OK);
  ASSERT_EQ(VelZebNavConnectionServices::GetCurrentUserId(login), S_OK);
  EXPECT_EQ(login, VelUnicodeString("zoë.ångström"));
}

TEST_F(PLMConnectionTest, NoCurrentUserIdWithoutADatabase) {
  const NoDatabase none;
  VelUnicodeString login("untouched");
  EXPECT_EQ(VelZebNavConnectionServices::GetCurrentUserId(login), E_FAIL);
  EXPECT_EQ(login, VelUnicodeString("untouched"));
}

TEST_F(PLMConnectionTest, TheDefaultRepositoryHasOneConnectedConnection) {
  VelIPLMCompConnectionInstance_var connection = DefaultConnection();
  ASSERT_NE(connection.Get(), nullptr);
  // The state reads the other way round from a bool: 0 is connected, 1 is not.
  EXPECT_EQ(connection->GetConnectedState(), 0);

  VelIPLMCompConnectionService* service = nullptr;
  ASSERT_EQ(VelPLMComponentServices::GetConnectionService(service), S_OK);
  VelListPtrVelIPLMCompConnectionInstance* connections = nullptr;
  // An unknown repository name is refused and the list pointer stays null, so there is no list to
  // delete.
  EXPECT_EQ(service->GetConnections(VelPLMRepositoryName("elsewhere"), connections), E_INVALIDARG);
  EXPECT_EQ(connections, nullptr);
  // The service is held by a raw pointer here, so its reference is released by hand.
  service->Release();
}

TEST_F(PLMConnectionTest, SecurityTextsHaveDefaultsAndTheThirdIsTheSpace) {
  VelIPLMSecurityContext_var context = SecurityContext();
  ASSERT_NE(context.Get(), nullptr);
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> settings;
    Texts expected;
  };
  // An unset context text is built as role.organization.space from the values in force. With role
  // "Reviewer", no organization and project "Bridge" standing in for the space, it is
  // "Reviewer.Local.Bridge". A context text that is set, such as "ctx-7", is returned as it is.
  const Case cases[] = {
      {"unset", {}, {"Author", "Local", "Default", "Author.Local.Default"}},
      {"all set",
       {{VelPLMSettings::kSecurityRole, "Reviewer"},
        {VelPLMSettings::kSecurityOrganization, "Atelier Bérard"},
        {VelPLMSettings::kCollaborativeSpace, "Espace Ω"},
        {VelPLMSettings::kSecurityContext, "ctx-7"}},
       {"Reviewer", "Atelier Bérard", "Espace Ω", "ctx-7"}},
      {"space unset: the project stands in",
       {{VelPLMSettings::kSecurityRole, "Reviewer"}, {VelPLMSettings::kSecurityProject, "Bridge"}},
       {"Reviewer", "Local", "Bridge", "Reviewer.Local.Bridge"}},
      {"space wins over the project",
       {{VelPLMSettings::kSecurityProject, "Bridge"}, {VelPLMSettings::kCollaborativeSpace, "Tower"}},
       {"Author", "Local", "Tower", "Author.Local.Tower"}},
      {"empty texts count as unset",
       {{VelPLMSettings::kSecurityRole, ""}, {VelPLMSettings::kSecurityContext, ""}},
       {"Author", "Local", "Default", "Author.Local.Default"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one store, and an empty text counts as unset, so this clears what the
    // previous case wrote. Without it "ctx-7" would still be the context in the later cases.
    for (const char* key : {VelPLMSettings::kSecurityRole, VelPLMSettings::kSecurityOrganization,
                            VelPLMSettings::kCollaborativeSpace, VelPLMSettings::kSecurityProject,
                            VelPLMSettings::kSecurityContext}) {
      ASSERT_EQ(Store().SetSetting(key, ""), S_OK);
    }
    for (const auto& setting : c.settings) ASSERT_EQ(Store().SetSetting(setting.first, setting.second), S_OK);
    // The same context object reads the settings in force at each call.
    Texts texts;
    ASSERT_EQ(ReadTexts(context.Get(), texts), S_OK);
    EXPECT_EQ(texts.role, c.expected.role);
    EXPECT_EQ(texts.organization, c.expected.organization);
    EXPECT_EQ(texts.space, c.expected.space);
    EXPECT_EQ(texts.context, c.expected.context);
  }
}

TEST_F(PLMConnectionTest, SetSecurityTextsStoresTheFourTexts) {
  ASSERT_EQ(VelPLMConnection::SetSecurityTexts("Lead", "Works", "Hall 3", "Lead in Hall 3"), S_OK);
  std::string space;
  // Reads the setting directly to show that the third argument is stored as the collaborative
  // space, not as the project.
  ASSERT_EQ(Store().GetSetting(VelPLMSettings::kCollaborativeSpace, space), S_OK);
  EXPECT_EQ(space, "Hall 3");
  Texts texts;
  ASSERT_EQ(ReadTexts(SecurityContext().Get(), texts), S_OK);
  EXPECT_EQ(texts.role, "Lead");
  EXPECT_EQ(texts.organization, "Works");
  EXPECT_EQ(texts.space, "Hall 3");
  EXPECT_EQ(texts.context, "Lead in Hall 3");

  // Four empty texts bring the defaults back; the space becomes "Default" because no project is
  // set in this test.
  ASSERT_EQ(VelPLMConnection::SetSecurityTexts("", "", "", ""), S_OK);
  ASSERT_EQ(ReadTexts(SecurityContext().Get(), texts), S_OK);
  EXPECT_EQ(texts.space, "Default");
  EXPECT_EQ(texts.context, "Author.Local.Default");
}

TEST_F(PLMConnectionTest, WithoutADatabaseTheConnectionIsNotConnected) {
  VelIPLMCompConnectionInstance_var connection = DefaultConnection();
  // Both handles are taken while the database is there, since asking for a security context
  // without it fails.
  VelIPLMSecurityContext_var earlier = SecurityContext();
  const NoDatabase none;
  EXPECT_EQ(connection->GetConnectedState(), 1);
  VelIPLMSecurityContext* context = nullptr;
  EXPECT_EQ(connection->GetSecurityContext(context), E_FAIL);
  EXPECT_EQ(context, nullptr);
  Texts texts;
  EXPECT_EQ(ReadTexts(earlier.Get(), texts), E_FAIL);
  // The marker is still there, so the failed call wrote no space.
  EXPECT_EQ(texts.space, "-");
  EXPECT_EQ(VelPLMConnection::SetSecurityTexts("a", "b", "c", "d"), E_FAIL);
  // The service and its connection list do not need the database.
  EXPECT_NE(DefaultConnection().Get(), nullptr);
}

TEST_F(PLMConnectionTest, ConnectionServicesFailWhenFaultsAreArmed) {
  VelIPLMCompConnectionInstance_var connection = DefaultConnection();
  VelIPLMSecurityContext_var context = SecurityContext();

  VelPLMFaults::Arm(VelPLMFaultPoint::GetConnectionService, E_OUTOFMEMORY);
  // A non-null start value, not dereferenced here, proves that the failing call itself sets the
  // output to null.
  VelIPLMCompConnectionService* service = reinterpret_cast<VelIPLMCompConnectionService*>(1);
  EXPECT_EQ(VelPLMComponentServices::GetConnectionService(service), E_OUTOFMEMORY);
  EXPECT_EQ(service, nullptr);

  ASSERT_EQ(VelPLMComponentServices::GetConnectionService(service), S_OK);
  VelPLMFaults::Arm(VelPLMFaultPoint::GetConnections, E_FAIL);
  VelListPtrVelIPLMCompConnectionInstance* connections = nullptr;
  EXPECT_EQ(service->GetConnections(VelPLMRepositoryName(), connections), E_FAIL);
  EXPECT_EQ(connections, nullptr);
  service->Release();

  VelPLMFaults::Arm(VelPLMFaultPoint::GetConnectedState, E_FAIL);
  // This method returns a state, not an HRESULT, so the armed E_FAIL shows as 1, not connected.
  // The second call answers 0 because the fault is spent.
  EXPECT_EQ(connection->GetConnectedState(), 1);
  EXPECT_EQ(connection->GetConnectedState(), 0);

  VelPLMFaults::Arm(VelPLMFaultPoint::GetSecurityContext, E_INVALIDARG);
  VelIPLMSecurityContext* none = nullptr;
  EXPECT_EQ(connection->GetSecurityContext(none), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);

  VelPLMFaults::Arm(VelPLMFaultPoint::GetSecurityTexts, E_FAIL);
  Texts texts;
  // The context was obtained before the faults were armed, so the failure comes from reading the
  // texts.
  EXPECT_EQ(ReadTexts(context.Get(), texts), E_FAIL);
  EXPECT_EQ(texts.role, "-");
  EXPECT_EQ(texts.space, "-");

  VelPLMFaults::Arm(VelPLMFaultPoint::GetCurrentUserId, E_FAIL);
  VelUnicodeString login("untouched");
  EXPECT_EQ(VelZebNavConnectionServices::GetCurrentUserId(login), E_FAIL);
  EXPECT_EQ(login, VelUnicodeString("untouched"));
}

}  // namespace
