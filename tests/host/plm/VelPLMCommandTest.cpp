/*
 * Tests the path from a named command header to the command it runs. A header is created or found
 * by name, arguments are set on the object GetArgs hands out, and StartCommand runs the command
 * registered for the header's class with those arguments. The refresh command then reloads the
 * listed components and, unless silent, reports two counts. Arguments stay on the header between
 * starts, so they are set before a start and cleared after it. Headers, registrations and the
 * reporter are static state shared by the tests, which TearDown resets.
 */
#include "NoDatabase.h"
#include "PLMSessionFixture.h"
#include "ProductComponents.h"

#include "VelAfrCommandHeaderArgs.h"
#include "VelAuthCmdRefresh.h"
#include "VelBoxing.h"
#include "VelCommandHeader.h"
#include "VelCommandRegistry.h"
#include "VelComponentId.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The header the refresh of components asks for.
VelCommandHeader* MakeRefreshHeader() {
  // The null becomes ArgumentObject() and the last 1 becomes State(). Calling this again returns
  // the header already listed under the name.
  return CreateCmdHdrArgs("PLMRefresh", "VelAuthoringBaseUI", "VelAuthCmdRefresh", nullptr, "", "VelImmZebBaseUI", 1);
}

class PLMCommandTest : public PLMSessionTest {
 protected:
  void SetUp() override {
    PLMSessionTest::SetUp();
    // The reporter captures this, so it must not outlive the test object; TearDown replaces it
    // with an empty one.
    VelAuthCmdRefresh::SetReporter([this](int reloaded, int gone) { reports.emplace_back(reloaded, gone); });
  }
  void TearDown() override {
    // A header left in the list would be found by the next test, which may expect a null lookup
    // before it creates its own.
    VelCommandHeader::RemoveAllFromList();
    // Registering an empty function removes a registration. The test commands capture locals of
    // their test by reference, so they must not stay registered after it.
    VelCommandRegistry::Register("VelAuthCmdRefresh", VelCommandFunction());
    VelCommandRegistry::Register("SpyCmd", VelCommandFunction());
    VelAuthCmdRefresh::SetReporter(VelAuthCmdRefresh::Reporter());
    PLMSessionTest::TearDown();
  }

  static std::string Id(const VelIPLMComponent_var& component) {
    return VelComponentId::Get(component).PhysicalId();
  }
  // Sets the refresh arguments and starts the header, as the component
  // refresh does, then clears the arguments.
  static HRESULT Refresh(VelCommandHeader* header, const VelListValVelBaseUnknown_var& components, int silent) {
    const auto args = VelAfrCommandHeaderArgs_var::Adopt(header->GetArgs());
    EXPECT_EQ(args->Set("ToRefresh", VelBoxingOfVelListValVelBaseUnknown_var::Box(components), 0), S_OK);
    EXPECT_EQ(args->Set("Silent", VelBoxingOfint::Box(silent), 0), S_OK);
    // The result is kept until the arguments are cleared, so a failed start leaves no list behind
    // for the next one.
    const HRESULT hr = header->StartCommand();
    EXPECT_EQ(args->RemoveAll(), S_OK);
    return hr;
  }

  // One (reloaded, gone) pair for each report received, in order.
  std::vector<std::pair<int, int>> reports;
};

TEST_F(PLMCommandTest, TheRefreshHeaderIsMadeOnceAndFoundAfterwards) {
  EXPECT_EQ(VelCommandHeader::GetHeaderFromList("PLMRefresh", 0), nullptr);
  VelCommandHeader* header = MakeRefreshHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->Name(), VelString("PLMRefresh"));
  EXPECT_EQ(header->Library(), VelString("VelAuthoringBaseUI"));
  EXPECT_EQ(header->CommandClass(), VelString("VelAuthCmdRefresh"));
  EXPECT_EQ(header->ArgumentObject(), nullptr);
  EXPECT_EQ(header->Text(), VelString(""));
  EXPECT_EQ(header->Resource(), VelString("VelImmZebBaseUI"));
  EXPECT_EQ(header->State(), 1);
  EXPECT_EQ(VelCommandHeader::GetHeaderFromList("PLMRefresh", 0), header);
  // Creating a header under a listed name gives back the same pointer, not a second header. The
  // next check shows that lookup is case-sensitive.
  EXPECT_EQ(MakeRefreshHeader(), header);
  EXPECT_EQ(VelCommandHeader::GetHeaderFromList("plmrefresh", 0), nullptr);

  // An empty name or an empty class is refused with null, and the refused header is not listed.
  EXPECT_EQ(CreateCmdHdrArgs("", "L", "VelAuthCmdRefresh", nullptr, "", "R", 1), nullptr);
  EXPECT_EQ(CreateCmdHdrArgs("Other", "L", "", nullptr, "", "R", 1), nullptr);
  EXPECT_EQ(VelCommandHeader::GetHeaderFromList("Other", 0), nullptr);
}

TEST_F(PLMCommandTest, RefreshReloadsTheListedComponents) {
  VelIPLMComponent_var loaded = ProductComponent("loaded"), notLoaded = ProductComponent("notLoaded"),
                       gone = ProductComponent("gone");
  Session().Load(loaded);
  Session().Load(gone);
  WriteTitle(loaded);
  WriteTitle(notLoaded);
  // Deleted in the store after the session loaded it, so the refresh finds nothing to reload and
  // has to drop it from the session.
  ASSERT_EQ(Store().DeleteObject(Id(gone)), S_OK);
  VelIPLMComponent_var other = ProductComponent("other");
  WriteTitle(other);  // not listed: keeps its change

  // The boxed int and the empty entry are not components. They are skipped without failing the
  // command and count in neither number of the report.
  VelListValVelBaseUnknown_var components{loaded, notLoaded, gone, VelBoxingOfint::Box(5), VelBaseUnknown_var()};
  VelCommandHeader* header = MakeRefreshHeader();
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(Refresh(header, components, 1), S_OK);
  // Reloading discards the unsaved title, so the component is no longer dirty.
  EXPECT_FALSE(Session().IsDirty(Id(loaded)));
  EXPECT_FALSE(Session().IsDirty(Id(notLoaded)));
  EXPECT_TRUE(Session().IsDirty(Id(other)));
  EXPECT_TRUE(Session().IsLoaded(Id(loaded)));
  EXPECT_TRUE(Session().IsLoaded(Id(notLoaded)));
  EXPECT_FALSE(Session().IsLoaded(Id(gone)));
  EXPECT_TRUE(reports.empty());  // silent
  EXPECT_EQ(VelAfrCommandHeaderArgs_var::Adopt(header->GetArgs())->Size(), 0);

  // The second request finds the header and, not silent, reports.
  VelCommandHeader* again = VelCommandHeader::GetHeaderFromList("PLMRefresh", 0);
  ASSERT_EQ(again, header);
  ASSERT_EQ(Refresh(again, components, 0), S_OK);
  ASSERT_EQ(reports.size(), 1u);
  // Two reloaded are loaded and notLoaded; one gone is the deleted component, which is counted
  // again although the first refresh already dropped it from the session.
  EXPECT_EQ(reports[0], std::make_pair(2, 1));
}

TEST_F(PLMCommandTest, RefreshNeedsItsListAndADatabase) {
  VelIPLMComponent_var product = ProductComponent("p");
  WriteTitle(product);
  VelCommandHeader* header = MakeRefreshHeader();
  const auto args = VelAfrCommandHeaderArgs_var::Adopt(header->GetArgs());
  // A value of the wrong type and a missing value give the same E_INVALIDARG, and the product
  // keeps its change.
  ASSERT_EQ(args->Set("ToRefresh", VelBoxingOfint::Box(1), 0), S_OK);
  EXPECT_EQ(header->StartCommand(), E_INVALIDARG);
  ASSERT_EQ(args->RemoveAll(), S_OK);
  EXPECT_EQ(header->StartCommand(), E_INVALIDARG);
  EXPECT_TRUE(Session().IsDirty(Id(product)));

  // Declared last because the checks above need the database. From here a valid list still fails,
  // now with E_FAIL.
  const NoDatabase none;
  EXPECT_EQ(Refresh(header, {product}, 1), E_FAIL);
}

TEST_F(PLMCommandTest, StartRunsTheCommandRegisteredForTheClass) {
  // Guards against a start that runs a command of another class or loses
  // the header's arguments.
  std::vector<std::string> runs;
  VelCommandRegistry::Register("SpyCmd", [&](VelCommandHeader& header, VelAfrCommandHeaderArgs& args) {
    VelBaseUnknown_var value;
    int number = 0;
    EXPECT_EQ(args.Get("N", value), S_OK);
    EXPECT_EQ(VelBoxingOfint::Unbox(value, number), S_OK);
    runs.push_back(header.Name().Bytes() + ":" + std::to_string(number));
    // S_FALSE differs from the usual S_OK, so the check on StartCommand proves that the command's
    // own result is passed through.
    return S_FALSE;
  });
  VelCommandHeader* spy = CreateCmdHdrArgs("Spy", "L", "SpyCmd", nullptr, "Spy it", "R", 0);
  // A header can be made for a class that has no command; the failure comes when it is started.
  VelCommandHeader* orphan = CreateCmdHdrArgs("Orphan", "L", "NoSuchCmd", nullptr, "", "R", 1);
  ASSERT_NE(spy, nullptr);
  ASSERT_NE(orphan, nullptr);
  const auto args = VelAfrCommandHeaderArgs_var::Adopt(spy->GetArgs());
  ASSERT_EQ(args->Set("N", VelBoxingOfint::Box(4), 0), S_OK);
  EXPECT_EQ(spy->StartCommand(), S_FALSE);
  EXPECT_EQ(orphan->StartCommand(), E_FAIL);
  EXPECT_EQ(runs, std::vector<std::string>{"Spy:4"});

  // A registration replaces the built-in command; removing it brings it back.
  VelCommandRegistry::Register("VelAuthCmdRefresh", [&](VelCommandHeader&, VelAfrCommandHeaderArgs&) {
    runs.push_back("replaced");
    return S_OK;
  });
  VelCommandHeader* refresh = MakeRefreshHeader();
  // The replacement runs instead of the built-in command, so this start adds "replaced" to runs
  // and nothing to reports. After the removal the same call adds the single {0, 0} report, as no
  // components are listed.
  EXPECT_EQ(Refresh(refresh, {}, 0), S_OK);
  VelCommandRegistry::Register("VelAuthCmdRefresh", VelCommandFunction());
  EXPECT_EQ(Refresh(refresh, {}, 0), S_OK);
  EXPECT_EQ(runs, (std::vector<std::string>{"Spy:4", "replaced"}));
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(PLMCommandTest, ArgumentsAreSetReplacedAndRemoved) {
  VelCommandHeader* header = MakeRefreshHeader();
  const auto args = VelAfrCommandHeaderArgs_var::Adopt(header->GetArgs());
  // Both calls hand out the same object, so arguments set through one handle are seen through
  // another.
  EXPECT_EQ(VelAfrCommandHeaderArgs_var::Adopt(header->GetArgs()).Get(), args.Get());
  ASSERT_EQ(args->Set("Silent", VelBoxingOfint::Box(1), 0), S_OK);
  // Setting a name again replaces its value: the size stays 1 and Get returns 0, not 1.
  ASSERT_EQ(args->Set("Silent", VelBoxingOfint::Box(0), 0), S_OK);
  EXPECT_EQ(args->Size(), 1);
  VelBaseUnknown_var value;
  int silent = -1;
  ASSERT_EQ(args->Get("Silent", value), S_OK);
  ASSERT_EQ(VelBoxingOfint::Unbox(value, silent), S_OK);
  EXPECT_EQ(silent, 0);

  struct Case {
    const char* what;
    const char* name;
    VelBaseUnknown_var value;
    int mode;
  };
  const Case refused[] = {{"empty name", "", VelBoxingOfint::Box(1), 0},
                          {"empty value", "X", VelBaseUnknown_var(), 0},
                          {"unknown mode", "X", VelBoxingOfint::Box(1), 1}};
  // A refused Set changes nothing, so the size stays at the one "Silent" entry.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(args->Set(c.name, c.value, c.mode), E_INVALIDARG);
    EXPECT_EQ(args->Size(), 1);
  }
  VelBaseUnknown_var missing;
  // S_FALSE is a success code, so a caller testing with SUCCEEDED must also check the value for
  // null.
  EXPECT_EQ(args->Get("X", missing), S_FALSE);
  EXPECT_EQ(missing.Get(), nullptr);
  EXPECT_EQ(args->RemoveAll(), S_OK);
  EXPECT_EQ(args->Size(), 0);
}

TEST_F(PLMCommandTest, CommandServicesFailWhenFaultsAreArmed) {
  VelIPLMComponent_var product = ProductComponent("p");
  WriteTitle(product);

  // An armed fault fails one call of its service and is then spent, which is why the same request
  // succeeds right after.
  VelPLMFaults::Arm(VelPLMFaultPoint::CreateCmdHdrArgs, E_FAIL);
  EXPECT_EQ(MakeRefreshHeader(), nullptr);
  VelCommandHeader* header = MakeRefreshHeader();
  ASSERT_NE(header, nullptr);
  VelPLMFaults::Arm(VelPLMFaultPoint::GetHeaderFromList, E_FAIL);
  EXPECT_EQ(VelCommandHeader::GetHeaderFromList("PLMRefresh", 0), nullptr);
  EXPECT_EQ(VelCommandHeader::GetHeaderFromList("PLMRefresh", 0), header);
  VelPLMFaults::Arm(VelPLMFaultPoint::GetArgs, E_FAIL);
  EXPECT_EQ(header->GetArgs(), nullptr);

  const auto args = VelAfrCommandHeaderArgs_var::Adopt(header->GetArgs());
  VelPLMFaults::Arm(VelPLMFaultPoint::SetCommandArg, E_OUTOFMEMORY);
  EXPECT_EQ(args->Set("ToRefresh", VelBoxingOfVelListValVelBaseUnknown_var::Box({product}), 0), E_OUTOFMEMORY);
  EXPECT_EQ(args->Size(), 0);
  ASSERT_EQ(args->Set("ToRefresh", VelBoxingOfVelListValVelBaseUnknown_var::Box({product}), 0), S_OK);

  struct Case {
    VelPLMFaultPoint service;
    HRESULT result;
  };
  // The first fault strikes the start itself, the second the command behind it. Either way the
  // armed code reaches the caller.
  const Case cases[] = {{VelPLMFaultPoint::StartCommand, E_FAIL}, {VelPLMFaultPoint::VelAuthCmdRefresh, E_OUTOFMEMORY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(VelPLMFaults::Name(c.service));
    VelPLMFaults::Arm(c.service, c.result);
    EXPECT_EQ(header->StartCommand(), c.result);
    EXPECT_TRUE(Session().IsDirty(Id(product)));  // nothing was reloaded
  }

  // The failed removal keeps the list on the header, so the start below still has its components
  // and reloads the product. It also shows that "Silent" may be absent.
  VelPLMFaults::Arm(VelPLMFaultPoint::RemoveAllCommandArgs, E_FAIL);
  EXPECT_EQ(args->RemoveAll(), E_FAIL);
  EXPECT_EQ(args->Size(), 1);
  EXPECT_EQ(header->StartCommand(), S_OK);
  EXPECT_FALSE(Session().IsDirty(Id(product)));
}

}  // namespace
