// Session components and identifiers of VelPDMDHUtils, driven through the
// host PLM session on a real database file.
#include "PDMDHUtilsSessionFixture.h"

#include "VelCkeObjectAttrWriteServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelICkeObject.h"
#include "VelIPLMCompConnectionInstance.h"
#include "VelOmbLifeCycleRootsBag.h"
#include "VelPLMID.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// Turns component lists into physical ids, so that a whole result, with its order and gaps, is
// compared with a single expected vector.
class PDMDHComponentsTest : public PDMDHUtilsSessionTest {
 protected:
  // The physical ids of the components of a list, "-" for a null entry.
  static std::vector<std::string> Ids(const VelListValVelIPLMComponent_var& components) {
    std::vector<std::string> ids;
    for (const VelIPLMComponent_var& component : components) {
      // The placeholder keeps a null entry at its position; leaving it out would shift the later
      // ids and hide which identifier found nothing.
      ids.push_back(component.Get() ? IdOf(component.Get()) : std::string("-"));
    }
    return ids;
  }
  static std::vector<std::string> Ids(const VelListPtrVelIZebNavObjAttrRead& objects) {
    std::vector<std::string> ids;
    // No placeholder here: this overload is for search results, where the tests expect an object
    // behind each pointer. It takes no reference and releases none, which stays with CleanList.
    for (VelIZebNavObjAttrRead* object : objects) ids.push_back(IdOf(object));
    return ids;
  }
  // Accepts unknown or empty text as well; the failure tests rely on it being refused later, by
  // GetOpenComponent.
  static VelPLMID PLMIDOf(const std::string& id) { return VelPLMID(id); }
};

// ---- GetInSessionProduct ----------------------------------------------------

TEST_F(PDMDHComponentsTest, InSessionProductByComponentFindsTheLoadedProduct) {
  // The unwanted product is loaded first, so handing out the first one loaded would give the wrong
  // id.
  const std::string other = MakeProduct("nut");
  const std::string wanted = MakeProduct("bolt");
  ASSERT_EQ(fixture.LoadProduct(other), S_OK);
  ASSERT_EQ(fixture.LoadProduct(wanted), S_OK);

  VelIPLMComponent_var found;
  EXPECT_EQ(VelPDMDHUtils::GetInSessionProduct(Component(wanted), found), S_OK);
  ASSERT_NE(found.Get(), nullptr);
  EXPECT_EQ(IdOf(found.Get()), wanted);
}

TEST_F(PDMDHComponentsTest, InSessionProductByComponentFailsWhenNothingMatches) {
  // Guards against a success with an empty handle when no component matches
  // (the last identifier read succeeded, or the session was empty).
  const std::string loaded = MakeProduct("nut");
  const std::string absent = MakeProduct("bolt");
  // The output starts with a component in it, so the null check below shows that a failed call
  // empties it rather than leaving a stale product.
  VelIPLMComponent_var found(Component(loaded));
  EXPECT_EQ(VelPDMDHUtils::GetInSessionProduct(Component(absent), found), E_FAIL) << "empty session";
  EXPECT_EQ(found.Get(), nullptr);

  ASSERT_EQ(fixture.LoadProduct(loaded), S_OK);
  // Filled again, because the call above has emptied it.
  found = Component(loaded);
  EXPECT_EQ(VelPDMDHUtils::GetInSessionProduct(Component(absent), found), E_FAIL) << "another product loaded";
  EXPECT_EQ(found.Get(), nullptr);
}

// The product is in the session, so the lookup would succeed without the fault. The code of the
// session is passed on as it is, not turned into the E_FAIL of a lookup without a match.
TEST_F(PDMDHComponentsTest, InSessionProductByComponentReturnsTheSessionsFailure) {
  const std::string product = MakeProduct("bolt");
  ASSERT_EQ(fixture.ShowProduct(product), S_OK);
  VelPLMFaults::Arm(VelPLMFaultPoint::GetPLMComponentsInSession, E_OUTOFMEMORY);
  VelIPLMComponent_var found;
  EXPECT_EQ(VelPDMDHUtils::GetInSessionProduct(Component(product), found), E_OUTOFMEMORY);
  EXPECT_EQ(found.Get(), nullptr);
}

// Looking up by identifier is stricter than by component: "nut" is loaded but shown in no window,
// so it counts as not found. The revision has to match as well, with no fallback to another one.
TEST_F(PDMDHComponentsTest, InSessionProductByIdentifierNeedsAWindow) {
  const std::string shown = MakeProduct("bolt");
  const std::string loaded = MakeProduct("nut");
  MakeProduct("washer");
  ASSERT_EQ(fixture.ShowProduct(shown), S_OK);
  ASSERT_EQ(fixture.LoadProduct(loaded), S_OK);

  struct Case {
    const char* name;
    VelUnicodeString key;
    std::optional<VelPLMFaultPoint> fault;
    HRESULT expected;
    std::string expectedId;
  } cases[] = {
      {"shown in a window", ProductKey("bolt"), std::nullopt, S_OK, shown},
      {"loaded but shown in no window", ProductKey("nut"), std::nullopt, E_FAIL, ""},
      {"not in the session", ProductKey("washer"), std::nullopt, E_FAIL, ""},
      {"other revision", ProductKey("bolt", "B"), std::nullopt, E_FAIL, ""},
      {"window status unreadable", ProductKey("bolt"), VelPLMFaultPoint::CheckObjectWindow, E_FAIL, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMFaults::Clear();
    // Armed with E_NOTIMPL while the row expects E_FAIL: an unreadable window status is treated
    // like a product without a window, and its own code is dropped.
    if (c.fault) VelPLMFaults::Arm(*c.fault, E_NOTIMPL);
    // Starts out as "nut", so the rows that expect "" also check that the output is emptied.
    VelIPLMComponent_var found(Component(loaded));
    // The second argument is a text that matches no product here; the first row would fail if the
    // result depended on it.
    EXPECT_EQ(VelPDMDHUtils::GetInSessionProduct(c.key, "not read", found), c.expected);
    EXPECT_EQ(found.Get() ? IdOf(found.Get()) : std::string(), c.expectedId);
  }
}

// ---- GetComponentAndAdpID ---------------------------------------------------

TEST_F(PDMDHComponentsTest, ComponentAndAdpIDChoosesTheRevisionElseTheLastFound) {
  // Revision B is made after A, which is what makes it the last found when revision C is asked
  // for. Swapping these two lines would change the third row's expected id.
  const std::string first = MakeProduct("bolt", "A");
  const std::string second = MakeProduct("bolt", "B");
  // Made last and sharing the beginning of the name: a search by prefix would return it as the
  // last found in the revision C row.
  MakeProduct("bolt-long", "A");
  struct Case {
    const char* name;
    VelUnicodeString key;
    std::string expected;
  } cases[] = {
      {"revision A", ProductKey("bolt", "A"), first},
      {"revision B", ProductKey("bolt", "B"), second},
      {"no object has the revision: the last found", ProductKey("bolt", "C"), second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelUnicodeString key = c.key;
    VelIPLMComponent_var component;
    VelIAdpPLMIdentificator* identificator = nullptr;
    EXPECT_EQ(VelPDMDHUtils::GetComponentAndAdpID(key, component, identificator), S_OK);
    ASSERT_NE(component.Get(), nullptr);
    EXPECT_EQ(IdOf(component.Get()), c.expected);
    ASSERT_NE(identificator, nullptr);
    EXPECT_EQ(identificator->PhysicalId(), c.expected);
    // The identificator is handed out with a reference that belongs to the caller.
    identificator->Release();
  }
}

// Two searches are made, first by name and then by external identifier. The second runs whether
// the first found nothing or failed, and a failed name search is forgotten once the second finds
// the product.
TEST_F(PDMDHComponentsTest, ComponentAndAdpIDFallsBackOnTheExternalIdentifier) {
  const std::string product = MakeProduct("bolt");
  // Changes the name and leaves the external identifier at "bolt", so the key for "bolt" can be
  // found by the second search alone.
  ASSERT_EQ(VelCkeObjectAttrWriteServices::SetValueWithString(VelICkeObject_var(Component(product)),
                                                               VelCkePLMDefinitions::Attribute_name, "renamed"),
            S_OK);
  struct Case {
    const char* name;
    int failedSearches;
    HRESULT expected;
  } cases[] = {
      {"name finds nothing, external id finds it", 0, S_OK},
      {"name search fails, external id finds it", 1, S_OK},
      {"both searches fail", 2, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMFaults::Clear();
    // The count decides how far the fault reaches. With 1, the name search fails and the search by
    // external identifier passes, giving S_OK; with 2, both fail, giving E_FAIL.
    if (c.failedSearches > 0) VelPLMFaults::Arm(VelPLMFaultPoint::SubmitQuery, E_FAIL, c.failedSearches);
    VelUnicodeString key = ProductKey("bolt");
    VelIPLMComponent_var component;
    VelIAdpPLMIdentificator* identificator = nullptr;
    EXPECT_EQ(VelPDMDHUtils::GetComponentAndAdpID(key, component, identificator), c.expected);
    // The same count for the three rows: an error in the first search neither ends the call nor
    // causes a retry.
    EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::SubmitQuery), 2);
    EXPECT_EQ(component.Get() ? IdOf(component.Get()) : std::string(), c.expected == S_OK ? product : "");
    if (identificator) identificator->Release();
  }
}

// S_FALSE passes a SUCCEEDED() test, so a caller has to compare with S_OK before using the
// outputs. The component keeps what it held before, "nut" here, whereas GetInSessionProduct
// empties its output.
TEST_F(PDMDHComponentsTest, ComponentAndAdpIDWritesNothingWhenNothingIsFound) {
  const std::string product = MakeProduct("nut");
  VelUnicodeString key = ProductKey("bolt");
  VelIPLMComponent_var component(Component(product));
  VelIAdpPLMIdentificator* identificator = nullptr;
  EXPECT_EQ(VelPDMDHUtils::GetComponentAndAdpID(key, component, identificator), S_FALSE);
  EXPECT_EQ(IdOf(component.Get()), product);
  EXPECT_EQ(identificator, nullptr);
}

// ---- GetListOfComponents ----------------------------------------------------

TEST_F(PDMDHComponentsTest, ListOfComponentsKeepsOneEntryPerIdentifier) {
  const std::string boltA = MakeProduct("bolt", "A");
  const std::string boltB = MakeProduct("bolt", "B");
  const std::string nut = MakeProduct("nut", "A");
  // One match is enough for S_OK, so a caller has to check the entries for null one by one. A
  // revision that does not exist ("bolt", "Z") gives a null entry and does not fall back to the
  // last found, as GetComponentAndAdpID does. An identifier that cannot be split still gets its
  // entry, and an empty list is an error, not S_FALSE.
  struct Case {
    const char* name;
    VelListValVelUnicodeString keys;
    HRESULT expected;
    std::vector<std::string> ids;
  } cases[] = {
      {"all found, in identifier order",
       {ProductKey("nut"), ProductKey("bolt", "B"), ProductKey("bolt", "A")},
       S_OK,
       {nut, boltB, boltA}},
      {"missing objects give null entries",
       {ProductKey("washer"), ProductKey("bolt", "B"), ProductKey("bolt", "Z")},
       S_OK,
       {"-", boltB, "-"}},
      {"none found", {ProductKey("washer"), ProductKey("screw")}, S_FALSE, {"-", "-"}},
      {"no identifier splits", {VelUnicodeString("not an identifier")}, E_FAIL, {"-"}},
      {"an empty list", {}, E_FAIL, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelListValVelIPLMComponent_var components;
    EXPECT_EQ(VelPDMDHUtils::GetListOfComponents(c.keys, components), c.expected);
    EXPECT_EQ(Ids(components), c.ids);
  }
}

TEST_F(PDMDHComponentsTest, ListOfComponentsFindsMoreProductsThanOneSearchAnswers) {
  // Guards against products past the first thousand (one search's fetch size) counting as missing.
  constexpr int kProducts = 1100;
  std::vector<std::string> made;
  VelListValVelUnicodeString keys;
  // 1100 products are one full fetch of 1000 and 100 more. If the search stopped after the first
  // fetch, 100 entries would come back as "-".
  for (int k = 0; k < kProducts; ++k) {
    const std::string name = "part-" + std::to_string(k);
    made.push_back(MakeProduct(name));
    keys.Append(ProductKey(name));
  }
  VelListValVelIPLMComponent_var components;
  EXPECT_EQ(VelPDMDHUtils::GetListOfComponents(keys, components), S_OK);
  // Compares the 1100 ids in the order of the keys, so joining the answers of several searches
  // must not disturb that order.
  EXPECT_EQ(Ids(components), made);
}

// The output list is not cleared first. A caller who reuses a list has to empty it, or entry k no
// longer belongs to key k: here the component of key 0 is at position 1.
TEST_F(PDMDHComponentsTest, ListOfComponentsAppendsAfterTheCallersEntries) {
  const std::string nut = MakeProduct("nut");
  const std::string bolt = MakeProduct("bolt");
  VelListValVelUnicodeString keys{ProductKey("bolt")};
  VelListValVelIPLMComponent_var components{Component(nut)};
  EXPECT_EQ(VelPDMDHUtils::GetListOfComponents(keys, components), S_OK);
  EXPECT_EQ(Ids(components), (std::vector<std::string>{nut, bolt}));
}

TEST_F(PDMDHComponentsTest, ListOfComponentsReturnsTheSearchFailure) {
  MakeProduct("bolt");
  // "bolt" exists, so the null entries below come from the failed search. The list is still filled
  // to one entry per identifier, and the result is the search's own code, which tells this apart
  // from the S_FALSE of a search that finds nothing.
  VelPLMFaults::Arm(VelPLMFaultPoint::SubmitQuery, E_OUTOFMEMORY, 2);
  VelListValVelUnicodeString keys{ProductKey("bolt"), ProductKey("nut")};
  VelListValVelIPLMComponent_var components;
  EXPECT_EQ(VelPDMDHUtils::GetListOfComponents(keys, components), E_OUTOFMEMORY);
  EXPECT_EQ(Ids(components), (std::vector<std::string>{"-", "-"}));
}

// ---- Opening ------------------------------------------------------------------

TEST_F(PDMDHComponentsTest, OpenComponentOpensIntoTheBag) {
  const std::string product = MakeProduct("bolt");
  VelOmbLifeCycleRootsBag bag;
  VelPLMID id = PLMIDOf(product);
  VelIPLMComponent* opened = nullptr;
  // On success the object is loaded in the session, is held in the bag, and comes back through a
  // pointer whose reference the caller has to release.
  EXPECT_EQ(VelPDMDHUtils::GetOpenComponent(bag, id, &opened), S_OK);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(IdOf(opened), product);
  EXPECT_TRUE(bag.Holds(opened));
  EXPECT_TRUE(Session().IsLoaded(product));
  opened->Release();
}

// A failure must leave nothing behind: the pointer stays null and the bag empty, even when the
// opening itself is what fails. The three faulted steps pass on their E_OUTOFMEMORY, while an
// identifier that leads to no object gives E_INVALIDARG.
TEST_F(PDMDHComponentsTest, OpenComponentFailures) {
  const std::string product = MakeProduct("bolt");
  struct Case {
    const char* name;
    std::string id;
    std::optional<VelPLMFaultPoint> fault;
    HRESULT expected;
  } cases[] = {
      {"unknown object", std::string(32, 'a'), std::nullopt, E_INVALIDARG},
      {"empty identifier", "", std::nullopt, E_INVALIDARG},
      {"no error monitor", product, VelPLMFaultPoint::CreateErrorMonitor, E_OUTOFMEMORY},
      {"adding fails", product, VelPLMFaultPoint::AddElements, E_OUTOFMEMORY},
      {"opening fails", product, VelPLMFaultPoint::CompleteAndOpen, E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMFaults::Clear();
    if (c.fault) VelPLMFaults::Arm(*c.fault, E_OUTOFMEMORY);
    // A new bag for each row, so the size check below sees what this call alone has left in it.
    VelOmbLifeCycleRootsBag bag;
    VelPLMID id = PLMIDOf(c.id);
    VelIPLMComponent* opened = nullptr;
    EXPECT_EQ(VelPDMDHUtils::GetOpenComponent(bag, id, &opened), c.expected);
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(bag.Size(), 0);
  }
}

// Here an error code comes with a valid pointer: the opening worked, but the look-up of the
// component afterwards did not. A caller who releases the pointer on S_OK alone would leak the
// reference, so the test is on the pointer, not on the result.
TEST_F(PDMDHComponentsTest, OpenComponentHandsOutTheFirstOpenedWhenTheLookUpFails) {
  const std::string product = MakeProduct("bolt");
  VelPLMFaults::Arm(VelPLMFaultPoint::GetComponent, E_NOTIMPL);
  VelOmbLifeCycleRootsBag bag;
  VelPLMID id = PLMIDOf(product);
  VelIPLMComponent* opened = nullptr;
  EXPECT_EQ(VelPDMDHUtils::GetOpenComponent(bag, id, &opened), E_NOTIMPL);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(IdOf(opened), product);
  opened->Release();
}

TEST_F(PDMDHComponentsTest, OpenComponentByIdentificator) {
  const std::string product = MakeProduct("bolt");
  VelOmbLifeCycleRootsBag bag;
  VelIPLMComponent* opened = nullptr;
  // The cast selects the overload that takes an identificator. A null one gives E_FAIL and leaves
  // the output null.
  EXPECT_EQ(VelPDMDHUtils::GetOpenComponent(bag, static_cast<VelIAdpPLMIdentificator*>(nullptr), &opened), E_FAIL);
  EXPECT_EQ(opened, nullptr);

  VelIAdpPLMIdentificator* identificator = nullptr;
  ASSERT_EQ(Component(product)->GetAdpIdentificator(identificator), S_OK);
  EXPECT_EQ(VelPDMDHUtils::GetOpenComponent(bag, identificator, &opened), S_OK);
  // Released before the opened component is used: the component has its own reference and does not
  // depend on the identificator.
  identificator->Release();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(IdOf(opened), product);
  opened->Release();
}

TEST_F(PDMDHComponentsTest, OpenComponentRefusesANullOutPointer) {
  // Guards against writing the component through a null out pointer.
  const std::string product = MakeProduct("bolt");
  VelOmbLifeCycleRootsBag bag;
  VelPLMID id = PLMIDOf(product);
  // An empty bag shows that the refused call has left no opened object behind.
  EXPECT_EQ(VelPDMDHUtils::GetOpenComponent(bag, id, nullptr), E_FAIL);
  EXPECT_EQ(bag.Size(), 0);
}

// A single component is opened without a GetComponent call; with two, there is one call per
// component, and the result follows the order of the input. Clear() also resets the call counter,
// so lookUps is the count of one row.
TEST_F(PDMDHComponentsTest, OpenUnopenedComponents) {
  const std::string bolt = MakeProduct("bolt");
  const std::string nut = MakeProduct("nut");
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    HRESULT expected;
    int lookUps;
  } cases[] = {
      {"one component: no look-up", {bolt}, S_OK, 0},
      {"two components: one look-up each, in order", {nut, bolt}, S_OK, 2},
      {"nothing to open", {}, S_FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMFaults::Clear();
    VelListValVelIPLMComponent_var unopened;
    for (const std::string& id : c.ids) unopened.Append(Component(id));
    unopened.Append(VelIPLMComponent_var());  // null entries are skipped
    VelOmbLifeCycleRootsBag bag;
    VelListValVelIPLMComponent_var opened;
    EXPECT_EQ(VelPDMDHUtils::OpenObjectsFromUnopenedComponentList(bag, unopened, opened), c.expected);
    // Null entries are dropped rather than kept as gaps, so the opened list can be shorter than
    // the input and positions need not match. For {nut, bolt, null} the result has two entries. A
    // list holding just a null entry gives S_FALSE, not an error.
    EXPECT_EQ(Ids(opened), c.ids);
    EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::GetComponent), c.lookUps);
    EXPECT_EQ(bag.Size(), static_cast<int>(c.ids.size()));
  }
}

TEST_F(PDMDHComponentsTest, OpenUnopenedComponentsReturnsTheOpeningsFailure) {
  const std::string bolt = MakeProduct("bolt");
  VelPLMFaults::Arm(VelPLMFaultPoint::CompleteAndOpen, E_OUTOFMEMORY);
  VelListValVelIPLMComponent_var unopened{Component(bolt)};
  VelOmbLifeCycleRootsBag bag;
  VelListValVelIPLMComponent_var opened;
  // The output list stays empty on failure, so there are no half-opened entries for the caller to
  // deal with.
  EXPECT_EQ(VelPDMDHUtils::OpenObjectsFromUnopenedComponentList(bag, unopened, opened), E_OUTOFMEMORY);
  EXPECT_EQ(opened.Size(), 0);
}

// ---- GetPhysicalId ------------------------------------------------------------

TEST_F(PDMDHComponentsTest, PhysicalId) {
  VelUnicodeString text("before");
  // A null identificator is a success with an empty text, and the earlier value is overwritten. A
  // caller who needs an id has to check for the empty text, since S_OK does not promise one.
  EXPECT_EQ(VelPDMDHUtils::GetPhysicalId(nullptr, text), S_OK);
  EXPECT_EQ(text, VelUnicodeString(""));

  const std::string product = MakeProduct("bolt");
  VelIAdpPLMIdentificator* identificator = nullptr;
  ASSERT_EQ(Component(product)->GetAdpIdentificator(identificator), S_OK);
  EXPECT_EQ(VelPDMDHUtils::GetPhysicalId(identificator, text), S_OK);
  identificator->Release();
  EXPECT_EQ(text.ToUTF8(), product);
  EXPECT_EQ(text.ToUTF8().size(), 32u);
}

// ---- GetConnectedInstance -----------------------------------------------------

TEST_F(PDMDHComponentsTest, ConnectedInstance) {
  const auto getConnectedInstance = Reach(ConnectedInstanceTag());
  EXPECT_EQ(getConnectedInstance(nullptr), E_INVALIDARG);

  VelIPLMCompConnectionInstance* instance = nullptr;
  ASSERT_EQ(getConnectedInstance(&instance), S_OK);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetConnectedState(), 0);

  VelIPLMCompConnectionInstance* held = instance;
  // The output pointer has to be null on entry. Overwriting a pointer already held would lose its
  // reference, so the call is refused and the pointer left as it was.
  EXPECT_EQ(getConnectedInstance(&instance), E_INVALIDARG) << "the output holds a pointer already";
  EXPECT_EQ(instance, held);
  instance->Release();

  // Whichever of the three steps fails, the result is E_FAIL and not the armed E_NOTIMPL, and no
  // instance is handed out.
  for (VelPLMFaultPoint fault : {VelPLMFaultPoint::GetConnectionService, VelPLMFaultPoint::GetConnections,
                                 VelPLMFaultPoint::GetConnectedState}) {
    SCOPED_TRACE(VelPLMFaults::Name(fault));
    VelPLMFaults::Clear();
    VelPLMFaults::Arm(fault, E_NOTIMPL);
    // Needed on each pass: the pointer still has the address of the instance released above, and a
    // non-null output would give E_INVALIDARG before the armed fault is reached.
    instance = nullptr;
    EXPECT_EQ(getConnectedInstance(&instance), E_FAIL);
    EXPECT_EQ(instance, nullptr);
  }
}

// ---- SearchForDocument and CleanList -----------------------------------------

TEST_F(PDMDHComponentsTest, SearchForDocumentAppendsMatchesOldestFirst) {
  // The order of creation is what the expected list rests on: bolt B, then nut, then bolt A.
  const std::string boltB = MakeProduct("bolt", "B");
  const std::string nut = MakeProduct("nut");
  const std::string boltA = MakeProduct("bolt", "A");
  MakeProduct("washer");
  MakeDocument("bolt");  // another type

  VelListPtrVelIZebNavObjAttrRead results;
  const VelListValVelUnicodeString first{"nut"};
  ASSERT_EQ(VelPDMDHUtils::SearchForDocument(first, results, "DmProduct", VelCkePLMDefinitions::Attribute_name), S_OK);
  const VelListValVelUnicodeString values{"bolt", "nut"};
  EXPECT_EQ(VelPDMDHUtils::SearchForDocument(values, results, "DmProduct", VelCkePLMDefinitions::Attribute_name),
            S_OK);
  // The first search left one nut. The second appends its matches by age, not by the order of the
  // values: bolt B, nut, bolt A. So nut is listed twice, since entries already in the list are not
  // compared with new ones.
  EXPECT_EQ(Ids(results), (std::vector<std::string>{nut, boltB, nut, boltA}));
  // Entries hold one reference each, so nut is released twice, once for each of its two entries.
  VelPDMDHUtils::CleanList(results);
}

// An empty list of values gives S_FALSE with no results instead of matching every product, while
// an empty type is an invalid argument. Of the two faulted steps, a missing search environment is
// reported as E_FAIL, but the search itself passes on its own code.
TEST_F(PDMDHComponentsTest, SearchForDocumentWithoutResults) {
  MakeProduct("bolt");
  struct Case {
    const char* name;
    VelListValVelUnicodeString values;
    VelUnicodeString type;
    std::optional<VelPLMFaultPoint> fault;
    HRESULT expected;
  } cases[] = {
      {"no value: no condition", {}, "DmProduct", std::nullopt, S_FALSE},
      {"no match", {"nut"}, "DmProduct", std::nullopt, S_FALSE},
      {"no search environment", {"bolt"}, "DmProduct", VelPLMFaultPoint::BuildPLMSearchMetadataEnv, E_FAIL},
      {"no type", {"bolt"}, "", std::nullopt, E_INVALIDARG},
      {"the search fails", {"bolt"}, "DmProduct", VelPLMFaultPoint::SubmitQuery, E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMFaults::Clear();
    if (c.fault) VelPLMFaults::Arm(*c.fault, E_OUTOFMEMORY);
    VelListPtrVelIZebNavObjAttrRead results;
    EXPECT_EQ(VelPDMDHUtils::SearchForDocument(c.values, results, c.type, VelCkePLMDefinitions::Attribute_name),
              c.expected);
    EXPECT_EQ(results.Size(), 0);
  }
}

TEST_F(PDMDHComponentsTest, CleanListReleasesEachEntryOnceAndKeepsThem) {
  const std::string product = MakeProduct("bolt");
  const VelIPLMComponent_var held = Component(product);  // the session holds no reference: not loaded
  VelListPtrVelIZebNavObjAttrRead results;
  ASSERT_EQ(VelPDMDHUtils::SearchForDocument({"bolt"}, results, "DmProduct", VelCkePLMDefinitions::Attribute_name),
            S_OK);
  ASSERT_EQ(results.Size(), 1);
  // AddRef returns the new count, which makes it a way to read the number of references; the
  // Release that follows takes the extra one back before CleanList runs.
  EXPECT_EQ(held->AddRef(), 3u);  // held, the result entry, this one
  held->Release();
  VelPDMDHUtils::CleanList(results);
  // The list keeps its size, but its pointer no longer owns a reference. It must not be cleaned a
  // second time, and it is valid here just because held keeps the object alive.
  EXPECT_EQ(results.Size(), 1);
  EXPECT_EQ(held->AddRef(), 2u);  // held, this one
  held->Release();
}

}  // namespace
