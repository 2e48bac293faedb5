// Access rights, locks and component state of VelPDMDHUtils, driven through
// the host PLM session on a real database file.
#include "PDMDHUtilsSessionFixture.h"

#include "VelAfrCommandHeaderArgs.h"
#include "VelBoxing.h"
#include "VelCkeObjectAttrWriteServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelCommandHeader.h"
#include "VelICkeObject.h"
#include "VelIPLMDmtDocument.h"
#include "VelPLMConnection.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// The helper relies on "ada" being the current user outside ReserveAs, and the expected logins in
// the tests below are written for her.
class PDMDHStateTest : public PDMDHUtilsSessionTest {
 protected:
  // Reserves the document as login, then makes "ada" the current user again.
  void ReserveAs(const std::string& documentId, const std::string& login) {
    // The reservation belongs to whoever is the current user at the moment of the call, so the
    // user has to change first.
    ASSERT_EQ(Session().SetCurrentUser(login), S_OK);
    VelIPLMDmtDocument_var document(Component(documentId));
    ASSERT_NE(document.Get(), nullptr);
    // The file name is made from the login, so reservations by two users in one test do not write
    // to the same copy.
    ASSERT_EQ(document->ReserveAndCopyFileTo(VelUnicodeString(dir.File(login + ".txt").c_str()), true, false, false),
              S_OK);
    // An ASSERT that fails further up leaves the function early, with the other user still set.
    // The lock tests depend on this line to tell "by me" from "by another".
    ASSERT_EQ(Session().SetCurrentUser("ada"), S_OK);
  }

  // Copies into a standard vector, which the test macros can compare and print as a whole.
  static std::vector<bool> Flags(const VelListValVelBoolean& flags) {
    std::vector<bool> values;
    for (bool flag : flags) values.push_back(flag);
    return values;
  }
};

// ---- AreComponentsDirty -------------------------------------------------------

TEST_F(PDMDHStateTest, DirtyFlagsAreAppendedInItemOrder) {
  const std::string clean = MakeProduct("nut");
  const std::string dirty = MakeProduct("bolt");
  Session().MarkDirty(dirty);
  const std::string document = MakeDocument("notes");
  struct Case {
    const char* name;
    std::optional<VelPLMFaultPoint> fault;
    // The first flag is the one that was in the list before the call. The other five answer for
    // bolt, nut, the document, the boxed number and bolt again, so an item listed twice gets two
    // flags and one that is no component gets false.
    std::vector<bool> expected;
  } cases[] = {
      {"detected", std::nullopt, {true, true, false, false, false, true}},
      {"detection fails: every flag false", VelPLMFaultPoint::DetectDirtyComponents,
       {true, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMFaults::Clear();
    if (c.fault) VelPLMFaults::Arm(*c.fault, E_FAIL);
    VelListValVelBaseUnknown_var items{VelBaseUnknown_var(Component(dirty)), VelBaseUnknown_var(Component(clean)),
                                       VelBaseUnknown_var(Component(document)), VelBoxingOfint::Box(7),
                                       VelBaseUnknown_var(Component(dirty))};
    VelListValVelBoolean flags{true};
    // The result is S_OK in both rows: a failed detection is not reported, and the caller sees the
    // same flags as for items without changes.
    EXPECT_EQ(VelPDMDHUtils::AreComponentsDirty(items, flags), S_OK);
    EXPECT_EQ(Flags(flags), c.expected);
  }
}

TEST_F(PDMDHStateTest, DirtyFlagsEdgeCases) {
  VelListValVelBaseUnknown_var none;
  VelListValVelBoolean flags{false, true};
  // No items means no flags added, and the two from before stay.
  EXPECT_EQ(VelPDMDHUtils::AreComponentsDirty(none, flags), S_OK);
  EXPECT_EQ(Flags(flags), (std::vector<bool>{false, true}));

  // The null stands second, so this also shows that the valid item before it gets no flag: the
  // list is refused as a whole, and flags does not end up half filled.
  VelListValVelBaseUnknown_var withNull{VelBaseUnknown_var(Component(MakeProduct("bolt"))), VelBaseUnknown_var()};
  // Taken right before the call, so that only detections asked for by this call can make a
  // difference.
  const int detections = VelPLMFaults::Calls(VelPLMFaultPoint::DetectDirtyComponents);
  EXPECT_EQ(VelPDMDHUtils::AreComponentsDirty(withNull, flags), E_FAIL);
  EXPECT_EQ(Flags(flags), (std::vector<bool>{false, true}));
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::DetectDirtyComponents), detections) << "the host is not asked";
}

// ---- DoesUserHaveAccess -------------------------------------------------------

TEST_F(PDMDHStateTest, UserAccess) {
  const std::string product = MakeProduct("bolt");
  const std::string document = MakeDocument("notes");
  // Done before the loop, so that by the time the cases run "ada" is asking for write access to
  // something "grace" holds.
  ReserveAs(document, "grace");
  struct Case {
    const char* name;
    std::string id;
    const char* access;
    std::optional<VelPLMFaultPoint> fault;
    HRESULT expected;
    bool granted;
  } cases[] = {
      {"read", product, "read", std::nullopt, S_OK, true},
      {"write on a free product", product, "write", std::nullopt, S_OK, true},
      {"write on a document another user holds", document, "write", std::nullopt, S_OK, false},
      {"an unknown right", product, "delete", std::nullopt, S_OK, false},
      {"the service fails", product, "read", VelPLMFaultPoint::DoesUserHaveAccess, E_NOTIMPL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMFaults::Clear();
    if (c.fault) VelPLMFaults::Arm(*c.fault, E_NOTIMPL);
    // Starts as the opposite of the expected answer, so a call that leaves the flag alone fails
    // the test.
    bool granted = !c.granted;
    // A right that is refused and one that is unknown both give S_OK with false; an error code is
    // left for the case where the question could not be answered. In that case the flag is false
    // as well.
    EXPECT_EQ(VelPDMDHUtils::DoesUserHaveAccess(Component(c.id), c.access, granted), c.expected);
    EXPECT_EQ(granted, c.granted);
  }

  bool granted = true;
  // The flag starts true here, so the check after it shows that even the early failure writes
  // false.
  EXPECT_EQ(VelPDMDHUtils::DoesUserHaveAccess(VelIPLMComponent_var(), "read", granted), E_FAIL) << "null component";
  EXPECT_FALSE(granted);
}

// ---- GetCurrentUserInfo -------------------------------------------------------

TEST_F(PDMDHStateTest, CurrentUserInfo) {
  // The login comes from the session, but the full name and the picture come from the person of
  // that login, which has to be made first.
  ASSERT_EQ(fixture.AddPerson("ada", "Ada Lovelace", "ada.png"), S_OK) << fixture.LastError();
  VelUnicodeString login, name, image;
  EXPECT_EQ(VelPDMDHUtils::GetCurrentUserInfo(login, name, image), S_OK);
  EXPECT_EQ(login, VelUnicodeString("ada"));
  EXPECT_EQ(name, VelUnicodeString("Ada Lovelace"));
  EXPECT_EQ(image, VelUnicodeString("ada.png"));
}

TEST_F(PDMDHStateTest, CurrentUserInfoWithoutLoginWritesNoName) {
  // The login is needed to look up the person, so when it cannot be had the host's error is passed
  // on and the three texts keep what they held.
  VelPLMFaults::Arm(VelPLMFaultPoint::GetCurrentUserId, E_NOTIMPL);
  VelUnicodeString login("l"), name("n"), image("i");
  EXPECT_EQ(VelPDMDHUtils::GetCurrentUserInfo(login, name, image), E_NOTIMPL);
  EXPECT_EQ(login, VelUnicodeString("l"));
  EXPECT_EQ(name, VelUnicodeString("n"));
  EXPECT_EQ(image, VelUnicodeString("i"));
}

TEST_F(PDMDHStateTest, CurrentUserInfoForAnUnknownPerson) {
  // No person was added for "ada" in this test, so the login is found and the lookup after it
  // fails.
  VelUnicodeString login, name("n"), image("i");
  EXPECT_EQ(VelPDMDHUtils::GetCurrentUserInfo(login, name, image), E_FAIL);
  // The login is written before the person is looked up, so a failed call can still have changed
  // this one output. The test makes no statement about the name.
  EXPECT_EQ(login, VelUnicodeString("ada"));
  EXPECT_EQ(image, VelUnicodeString("i"));
}

// ---- Security texts and collaborative space -------------------------------

TEST_F(PDMDHStateTest, SecurityInformationOrdersTheHostsTexts) {
  // The host's order is Designer, Acme, Bridges; the call gives the first two back swapped and
  // leaves the third and fourth in place.
  ASSERT_EQ(VelPLMConnection::SetSecurityTexts("Designer", "Acme", "Bridges", "Designer.Acme.Bridges"), S_OK);
  VelUnicodeString t1("x"), t2, t3, t4;
  EXPECT_EQ(Reach(SecurityInformationTag())(t1, t2, t3, t4), S_OK);
  EXPECT_EQ(t1, VelUnicodeString("Acme"));
  EXPECT_EQ(t2, VelUnicodeString("Designer"));
  EXPECT_EQ(t3, VelUnicodeString("Bridges"));
  EXPECT_EQ(t4, VelUnicodeString("Designer.Acme.Bridges"));

  VelUnicodeString space;
  EXPECT_EQ(Reach(CollabSpaceNameTag())(space), S_OK);
  // This is the third of the texts above, so the space name depends on the same host answer as the
  // security information.
  EXPECT_EQ(space, VelUnicodeString("Bridges"));
}

TEST_F(PDMDHStateTest, CollabSpaceNameKeptWhenTheTextsCannotBeHad) {
  struct Case {
    VelPLMFaultPoint fault;
    // The steps on the way to the texts give E_FAIL. The last row arms another code, to show that
    // the error of the text request itself reaches the caller.
    HRESULT expected;
  } cases[] = {
      {VelPLMFaultPoint::GetConnectionService, E_FAIL},
      {VelPLMFaultPoint::GetConnections, E_FAIL},
      {VelPLMFaultPoint::GetConnectedState, E_FAIL},
      {VelPLMFaultPoint::GetSecurityContext, E_FAIL},
      {VelPLMFaultPoint::GetSecurityTexts, E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VelPLMFaults::Name(c.fault));
    VelPLMFaults::Clear();
    VelPLMFaults::Arm(c.fault, c.expected);
    // A text that must survive: on failure the caller keeps the old name and does not get an empty
    // one.
    VelUnicodeString space("before");
    EXPECT_EQ(Reach(CollabSpaceNameTag())(space), c.expected);
    EXPECT_EQ(space, VelUnicodeString("before"));
  }
}

// ---- IsComponentNew ------------------------------------------------------------

TEST_F(PDMDHStateTest, ComponentNew) {
  const std::string withProject = MakeProduct("bolt", "A", "Bridges");
  const std::string emptyProject = MakeProduct("nut");
  // Writes the project as empty text, which is not the same as leaving it out: a project that can
  // be read settles the answer, while a missing one makes the call look at the saved state.
  ASSERT_EQ(VelCkeObjectAttrWriteServices::SetValueWithString(VelICkeObject_var(Component(emptyProject)),
                                                               VelCkePLMDefinitions::Attribute_project, ""),
            S_OK);
  const std::string noProject = MakeProduct("washer");
  const std::string dirty = MakeProduct("screw");
  Session().MarkDirty(dirty);
  struct Case {
    const char* name;
    std::string id;
    // A list and not one fault, because the last row needs two: with only the project unreadable,
    // the status still gives the answer.
    std::vector<VelPLMFaultPoint> faults;
    HRESULT expected;
    bool isNew;
  } cases[] = {
      {"project set", withProject, {}, S_OK, true},
      {"project reads as empty", emptyProject, {}, S_OK, false},
      {"no project: saved and unchanged", noProject, {}, S_OK, false},
      {"no project: changed since saved", dirty, {}, S_OK, true},
      {"project unreadable: saved and unchanged", withProject, {VelPLMFaultPoint::GetValueAsString}, S_OK, false},
      {"project and status unreadable", withProject,
       {VelPLMFaultPoint::GetValueAsString, VelPLMFaultPoint::GetTodoStatus}, E_NOTIMPL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMFaults::Clear();
    for (VelPLMFaultPoint fault : c.faults) VelPLMFaults::Arm(fault, E_NOTIMPL);
    bool isNew = !c.isNew;
    // When neither project nor status can be read, the call returns the error but still sets the
    // flag to true. A caller that ignores the result would take the component for a new one.
    EXPECT_EQ(VelPDMDHUtils::IsComponentNew(Component(c.id).Get(), isNew), c.expected);
    EXPECT_EQ(isNew, c.isNew);
  }

  bool isNew = true;
  EXPECT_EQ(VelPDMDHUtils::IsComponentNew(nullptr, isNew), E_FAIL) << "null component";
  // A null component gives false, unlike the unreadable status above, which gives true.
  EXPECT_FALSE(isNew);
}

TEST_F(PDMDHStateTest, CollabSpaceIsAlwaysWriteable) {
  bool writable = false;
  EXPECT_EQ(VelPDMDHUtils::IsCurrentCollabSpaceWriteable(writable), S_OK);
  EXPECT_TRUE(writable);
  // The answer is given without going to the host, so it tells nothing about the rights the user
  // has in the space.
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::GetConnectionService), 0);
}

// ---- IsItemLocked --------------------------------------------------------------

TEST_F(PDMDHStateTest, ItemLockedByMeByAnotherOrFree) {
  const std::string mine = MakeDocument("mine");
  const std::string theirs = MakeDocument("theirs");
  const std::string free = MakeDocument("free");
  // "ada" reserves through the same helper, so the first two documents differ only in who holds
  // them.
  ReserveAs(mine, "ada");
  ReserveAs(theirs, "grace");
  struct Case {
    const char* name;
    std::string id;
    bool byMe, byOther;
    const char* reservedBy;
  } cases[] = {
      {"reserved by the current user", mine, true, false, "ada"},
      {"reserved by another user", theirs, false, true, "grace"},
      {"free", free, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both flags start wrong, so the call has to write both of them in each case, not just the one
    // that becomes true.
    bool byMe = !c.byMe, byOther = !c.byOther;
    VelUnicodeString reservedBy("before");
    EXPECT_EQ(VelPDMDHUtils::IsItemLocked(VelBaseUnknown_var(Component(c.id)), byMe, byOther, reservedBy), S_OK);
    EXPECT_EQ(byMe, c.byMe);
    EXPECT_EQ(byOther, c.byOther);
    // For the free document the old text must be replaced by an empty one, so that no holder from
    // an earlier call is left standing.
    EXPECT_EQ(reservedBy, VelUnicodeString(c.reservedBy));
  }
}

// Here two false flags do not mean that the item is free. They are also what the caller gets when
// the item is unfit, the reservation is unreadable or the login is unknown.
TEST_F(PDMDHStateTest, ItemLockedSetsNoFlagWhenItCannotTell) {
  const std::string theirs = MakeDocument("theirs");
  ReserveAs(theirs, "grace");
  struct Case {
    const char* name;
    VelBaseUnknown_var item;
    std::optional<VelPLMFaultPoint> fault;
    HRESULT expected;
    const char* reservedBy;
  } cases[] = {
      {"not a knowledge object", VelBoxingOfint::Box(1), std::nullopt, E_FAIL, ""},
      {"null item", VelBaseUnknown_var(), std::nullopt, E_FAIL, ""},
      {"the reservation cannot be read", VelBaseUnknown_var(Component(theirs)), VelPLMFaultPoint::GetValueAsString,
       E_NOTIMPL, ""},
      {"no current login", VelBaseUnknown_var(Component(theirs)), VelPLMFaultPoint::GetCurrentUserId, S_OK, "grace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMFaults::Clear();
    if (c.fault) VelPLMFaults::Arm(*c.fault, E_NOTIMPL);
    bool byMe = true, byOther = true;
    VelUnicodeString reservedBy("before");
    EXPECT_EQ(VelPDMDHUtils::IsItemLocked(c.item, byMe, byOther, reservedBy), c.expected);
    EXPECT_FALSE(byMe);
    EXPECT_FALSE(byOther);
    // In the last row the call succeeds and names "grace", yet neither flag is set, because
    // without a current login nobody can say whether she is the user. Only this text shows that
    // the item is held.
    EXPECT_EQ(reservedBy, VelUnicodeString(c.reservedBy));
  }
}

// ---- IsPrdAuthorizedInCurrentCS ------------------------------------------------

TEST_F(PDMDHStateTest, ProductAuthorizedInTheCurrentSpace) {
  // Only the third text is filled, since the product's project is compared with the name of the
  // space alone.
  ASSERT_EQ(VelPLMConnection::SetSecurityTexts("", "", "Bridges", ""), S_OK);
  const std::string none = MakeProduct("nut");
  const std::string here = MakeProduct("bolt", "A", "Bridges");
  const std::string elsewhere = MakeProduct("washer", "A", "Towers");
  const std::string second = MakeProduct("screw");
  // Sets the project only in the second attribute. If the call read just the first, this product
  // would count as one without a project and be authorized.
  ASSERT_EQ(VelCkeObjectAttrWriteServices::SetValueWithString(VelICkeObject_var(Component(second)),
                                                               VelCkePLMDefinitions::Attribute_V_project, "Towers"),
            S_OK);
  struct Case {
    const char* name;
    std::string id;
    std::optional<VelPLMFaultPoint> fault;
    HRESULT expected;
    bool authorized;
    // Counted by the requests for the connection service. A product without a project is decided
    // before the host is asked, so its count is 0.
    int spaceReads;
  } cases[] = {
      {"no project: the space is not asked", none, std::nullopt, S_OK, true, 0},
      {"the current space", here, std::nullopt, S_OK, true, 1},
      {"another space", elsewhere, std::nullopt, S_OK, false, 1},
      {"another space, read from the second attribute", second, std::nullopt, S_OK, false, 1},
      {"the space cannot be read", here, VelPLMFaultPoint::GetSecurityTexts, E_NOTIMPL, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also sets the call counts back; without it the reads of the rows would add up and the
    // comparison below would fail from the third row on.
    VelPLMFaults::Clear();
    if (c.fault) VelPLMFaults::Arm(*c.fault, E_NOTIMPL);
    bool authorized = !c.authorized;
    EXPECT_EQ(VelPDMDHUtils::IsPrdAuthorizedInCurrentCS(Component(c.id), authorized), c.expected);
    // When the space cannot be read the product counts as not authorized, even though its project
    // is the current space.
    EXPECT_EQ(authorized, c.authorized);
    EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::GetConnectionService), c.spaceReads);
  }

  bool authorized = true;
  EXPECT_EQ(VelPDMDHUtils::IsPrdAuthorizedInCurrentCS(VelIPLMComponent_var(), authorized), E_FAIL) << "null product";
  EXPECT_FALSE(authorized);
}

// ---- RefreshPLMComponent -------------------------------------------------------

TEST_F(PDMDHStateTest, RefreshReloadsThroughOneHeader) {
  // The call returns nothing, so the test judges it by what happens to the product: it must no
  // longer be dirty and must still be loaded.
  const std::string product = MakeProduct("bolt");
  const VelListValVelBaseUnknown_var components{VelBaseUnknown_var(Component(product))};
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE(call);
    // Marked again in each pass, because the refresh before has taken the mark away and the second
    // pass would otherwise prove nothing.
    Session().MarkDirty(product);
    VelPDMDHUtils::RefreshPLMComponent(components);
    EXPECT_FALSE(Session().IsDirty(product));
    EXPECT_TRUE(Session().IsLoaded(product));
  }
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::CreateCmdHdrArgs), 1)
      << "the second call finds the first call's header";
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::VelAuthCmdRefresh), 2);

  // The header stays in the list under this name after the call, which is how the second pass
  // could use it again.
  VelCommandHeader* header = VelCommandHeader::GetHeaderFromList("PLMRefresh", 0);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->Library(), VelString("VelAuthoringBaseUI"));
  EXPECT_EQ(header->CommandClass(), VelString("VelAuthCmdRefresh"));
  EXPECT_EQ(header->Resource(), VelString("VelImmZebBaseUI"));
  EXPECT_EQ(header->State(), 1);
  EXPECT_EQ(header->ArgumentObject(), nullptr);
  // The getter's pointer is taken over, so that the test does not keep the arguments alive.
  const VelAfrCommandHeaderArgs_var args = VelAfrCommandHeaderArgs_var::Adopt(header->GetArgs());
  // Since the header outlives the call, components left in its arguments would still be there at
  // the next refresh.
  EXPECT_EQ(args->Size(), 0) << "the arguments are cleared after the run";
}

TEST_F(PDMDHStateTest, RefreshDoesNothingWithoutHeaderOrArguments) {
  const std::string product = MakeProduct("bolt");
  const VelListValVelBaseUnknown_var components{VelBaseUnknown_var(Component(product))};
  // The first fault stops the header from being made; the second lets the call have a header but
  // not the arguments that would carry the components.
  for (VelPLMFaultPoint fault : {VelPLMFaultPoint::CreateCmdHdrArgs, VelPLMFaultPoint::GetArgs}) {
    SCOPED_TRACE(VelPLMFaults::Name(fault));
    VelPLMFaults::Clear();
    VelPLMFaults::Arm(fault, E_FAIL);
    // Gives the refresh something to do, so that the mark still being there afterwards shows that
    // nothing was reloaded.
    Session().MarkDirty(product);
    VelPDMDHUtils::RefreshPLMComponent(components);
    EXPECT_TRUE(Session().IsDirty(product));
    // The command must not run at all: without arguments it would not know which components to
    // reload. The caller gets no sign of this, as the call returns nothing.
    EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::VelAuthCmdRefresh), 0);
  }
}

}  // namespace
