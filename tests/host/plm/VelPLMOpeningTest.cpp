/*
 * Opens stored products through the protected opener and checks what then sits in the component
 * data, the life cycle roots bag and the session. Each test goes through the fixture's Open
 * helper, which turns id strings into a set, completes the opening into the caller's bag and data,
 * and hands out the error monitor on request. The bag decides how long components loaded by an
 * opening stay in the session, so the nested blocks that end bags and data are part of what is
 * tested. A failed opening has to leave data and bag empty and load nothing.
 */
#include "PLMSessionFixture.h"
#include "ProductComponents.h"

#include "VelAdpErrorMonitorFactory.h"
#include "VelAdpProtectedCompletionParametersFactory.h"
#include "VelAdpProtectedOpener.h"
#include "VelOmbLifeCycleRootsBag.h"
#include "VelOmbLoadingModeRuleSet.h"
#include "VelPLMComponentData.h"
#include "VelPLMIDSet.h"
#include "VelUuid.h"

#include <string>
#include <vector>

namespace {

// 32 hexadecimal digits under which no test stores an object, so an opening gets past the check
// for empty ids and fails because nothing is found.
const char* const kUnknownId = "0123456789abcdef0123456789abcdef";

class PLMOpeningTest : public PLMSessionTest {
 protected:

  // Opens ids into bag and data the way the library does: a monitor, the
  // authoring opener, then the authoring visualisation mode.
  static HRESULT Open(const std::vector<std::string>& ids, VelOmbLifeCycleRootsBag& bag, VelPLMComponentData& data,
                      VelAdpErrorMonitor_var* keptMonitor = nullptr,
                      const char* mode = VelOmbDefaultLoadingModeRule::kAuthoringVisuMode) {
    VelListValVelPLMID list;
    for (const std::string& id : ids) list.Append(VelPLMID(id));
    VelPLMIDSet set(list);
    VelOmbLoadingModeRuleSet rules{VelOmbDefaultLoadingModeRule(mode)};
    VelAdpErrorMonitor* monitor = nullptr;
    // The monitor comes back as a raw pointer whose reference this helper must release. When its
    // creation fails there is nothing to release, and keptMonitor stays as the caller had it.
    HRESULT hr = VelAdpErrorMonitorFactory::CreateErrorMonitor(VelUuid(), monitor);
    if (FAILED(hr)) return hr;
    {
      // The opener works with the raw monitor pointer, so this block ends it before the helper
      // gives up its reference below.
      VelAdpProtectedOpener opener(VelAdpProtectedCompletionParametersFactory::Authoring(), monitor);
      hr = opener.AddElements(set);
      // Completion runs only when the elements were accepted, so hr is the first failure and
      // refused ids never reach data or bag.
      if (SUCCEEDED(hr)) hr = opener.CompleteAndOpen(data, bag, rules);
    }
    // The caller's holder has to take its reference before the helper's own is released, or the
    // monitor would be gone when the test reads its errors.
    if (keptMonitor) *keptMonitor = monitor;
    monitor->Release();
    return hr;
  }


  // Release returns the count that is left, so adding a reference and dropping it again gives the
  // current count and leaves it unchanged.
  static unsigned long References(VelIPLMComponent* component) {
    component->AddRef();
    return component->Release();
  }
};

TEST_F(PLMOpeningTest, OpeningLoadsAndTheBagKeepsTheComponentsAlive) {
  const std::string p1 = MakeStoredProduct("p1"), p2 = MakeStoredProduct("p2");
  {
    VelOmbLifeCycleRootsBag bag;
    VelIPLMComponent* first = nullptr;
    {
      VelPLMComponentData data;
      ASSERT_EQ(Open({p2, p1}, bag, data), S_OK);
      EXPECT_EQ(data.Size(), 2);
      VelListPtrVelIPLMComponent list;
      data.GetList(list);
      ASSERT_EQ(list.Size(), 2);
      // The list counts from 1 and follows the order of the ids handed in: p2 comes first although
      // p1 was stored first.
      EXPECT_EQ(list[1], Component(p2).Get());
      EXPECT_EQ(list[2], Component(p1).Get());
      first = list[1];
      // Each entry of the list carries a reference that the caller releases. The one for p1 goes
      // at once, the one for p2 is kept for the count below.
      list[2]->Release();
      // The caller's entry, data, the bag and the session.
      EXPECT_EQ(References(first), 4u);
      // first stays usable after this, since data, the bag and the session still hold the
      // component.
      first->Release();
    }
    // Only the bag and the session hold it now.
    EXPECT_EQ(References(first), 2u);
    EXPECT_EQ(bag.Size(), 2);
    EXPECT_TRUE(bag.Holds(first));
    EXPECT_TRUE(Session().IsLoaded(p1));
    EXPECT_TRUE(Session().IsLoaded(p2));
    EXPECT_FALSE(Session().IsShown(p2));
  }
  // The bag loaded them; with it gone they leave the session.
  EXPECT_FALSE(Session().IsLoaded(p1));
  EXPECT_FALSE(Session().IsLoaded(p2));
  EXPECT_TRUE(Session().LoadedComponents().empty());
}

TEST_F(PLMOpeningTest, BagGoingUnloadsOnlyWhatAnOpeningLoadedAndNoBagHolds) {
  const std::string before = MakeStoredProduct("loaded before"), shown = MakeStoredProduct("shown after"),
                    twice = MakeStoredProduct("two bags");
  // Loaded directly and not by an opening, so the inner bag must not unload it although that bag's
  // opening includes it.
  Session().Load(Component(before));
  {
    VelOmbLifeCycleRootsBag outer;
    VelPLMComponentData outerData;
    ASSERT_EQ(Open({twice}, outer, outerData), S_OK);
    {
      VelOmbLifeCycleRootsBag inner;
      VelPLMComponentData data;
      ASSERT_EQ(Open({before, shown, twice}, inner, data), S_OK);
      // Showing the component while the inner bag still holds it is what keeps it in the session
      // once that bag goes.
      Session().Show(Component(shown));
    }
    EXPECT_TRUE(Session().IsLoaded(before));
    EXPECT_TRUE(Session().IsShown(shown));
    EXPECT_TRUE(Session().IsLoaded(twice));  // the outer bag holds it still
  }
  // The last bag holding this one is gone. It was neither loaded beforehand nor shown, so it
  // leaves the session.
  EXPECT_FALSE(Session().IsLoaded(twice));
  EXPECT_TRUE(Session().IsLoaded(before));
  EXPECT_TRUE(Session().IsShown(shown));
}

TEST_F(PLMOpeningTest, UnknownIdOpensNothing) {
  const std::string p1 = MakeStoredProduct("p1"), gone = MakeStoredProduct("gone");
  VelIPLMComponent_var goneLive = Component(gone);  // lives on after its database object
  ASSERT_EQ(Store().DeleteObject(gone), S_OK);
  // Two ways to be unknown: never stored, and deleted while a live component still exists. The
  // good id p1 stands in front each time to show that one bad id stops the whole opening.
  for (const std::string& bad : {std::string(kUnknownId), gone}) {
    SCOPED_TRACE(bad);
    VelOmbLifeCycleRootsBag bag;
    VelPLMComponentData data;
    VelAdpErrorMonitor_var monitor;
    EXPECT_EQ(Open({p1, bad}, bag, data, &monitor), E_INVALIDARG);
    EXPECT_EQ(data.Size(), 0);
    EXPECT_EQ(bag.Size(), 0);
    EXPECT_FALSE(Session().IsLoaded(p1));
    ASSERT_EQ(monitor->ErrorCount(), 1);
    HRESULT recorded = S_OK;
    VelUnicodeString message;
    ASSERT_EQ(monitor->GetError(1, recorded, message), S_OK);
    EXPECT_EQ(recorded, E_INVALIDARG);
    EXPECT_EQ(message, VelUnicodeString(("no PLM object has the id \"" + bad + "\"").c_str()));
  }
}

TEST_F(PLMOpeningTest, ComponentDataFindsEachComponentById) {
  const std::string p1 = MakeStoredProduct("p1"), p2 = MakeStoredProduct("p2"), other = MakeStoredProduct("other");
  VelOmbLifeCycleRootsBag bag;
  VelPLMComponentData data;
  // An id given twice is opened once.
  ASSERT_EQ(Open({p1, p2, p1}, bag, data), S_OK);
  EXPECT_EQ(data.Size(), 2);

  // GetComponent hands out a reference through either overload, the typed one here and the one
  // taking void* below, and the caller releases it.
  VelIPLMComponent* component = nullptr;
  ASSERT_EQ(data.GetComponent(VelPLMID(p2), IID_VelIPLMComponent, component), S_OK);
  EXPECT_EQ(component, Component(p2).Get());
  component->Release();

  void* object = nullptr;
  ASSERT_EQ(data.GetComponent(VelPLMID(p1), IID_VelIPLMComponent, object), S_OK);
  EXPECT_EQ(static_cast<VelIPLMComponent*>(object), Component(p1).Get());
  static_cast<VelIPLMComponent*>(object)->Release();

  // Reset because the pointer was released above. The product "other" is stored but was not
  // opened, which gives E_FAIL, while an opened product without the requested interface gives
  // E_NOINTERFACE.
  component = nullptr;
  EXPECT_EQ(data.GetComponent(VelPLMID(other), IID_VelIPLMComponent, component), E_FAIL);
  EXPECT_EQ(component, nullptr);
  EXPECT_EQ(data.GetComponent(VelPLMID(p1), VelUuid(), component), E_NOINTERFACE);
  EXPECT_EQ(component, nullptr);
}

TEST_F(PLMOpeningTest, OpeningEdgeCases) {
  const std::string p1 = MakeStoredProduct("p1");
  VelOmbLifeCycleRootsBag bag;
  VelPLMComponentData data;
  // No ids is a success with nothing done: S_FALSE passes a SUCCEEDED check, so callers have to
  // compare for it.
  EXPECT_EQ(Open({}, bag, data), S_FALSE);
  EXPECT_EQ(data.Size(), 0);

  VelAdpErrorMonitor_var monitor;
  // The id is good and only the mode is not known. That alone refuses the opening, records one
  // error and loads nothing.
  EXPECT_EQ(Open({p1}, bag, data, &monitor, "Visu_Mode"), E_INVALIDARG);
  EXPECT_EQ(monitor->ErrorCount(), 1);
  EXPECT_FALSE(Session().IsLoaded(p1));

  EXPECT_EQ(Open({p1, ""}, bag, data), E_INVALIDARG);  // an empty identifier is refused at once
  EXPECT_EQ(data.Size(), 0);

  // Opening again what is open changes nothing.
  ASSERT_EQ(Open({p1}, bag, data), S_OK);
  ASSERT_EQ(Open({p1}, bag, data), S_OK);
  EXPECT_EQ(data.Size(), 1);
  EXPECT_EQ(bag.Size(), 1);
  EXPECT_EQ(Session().LoadedComponents().size(), 1u);
}

TEST_F(PLMOpeningTest, EachOpeningServiceFailsWhenFaulted) {
  const std::string p1 = MakeStoredProduct("p1");
  for (VelPLMFaultPoint service :
       {VelPLMFaultPoint::CreateErrorMonitor, VelPLMFaultPoint::AddElements, VelPLMFaultPoint::CompleteAndOpen}) {
    SCOPED_TRACE(VelPLMFaults::Name(service));
    VelPLMFaults::Clear();
    VelPLMFaults::Arm(service, E_OUTOFMEMORY);
    VelOmbLifeCycleRootsBag bag;
    VelPLMComponentData data;
    EXPECT_EQ(Open({p1}, bag, data), E_OUTOFMEMORY);
    EXPECT_EQ(data.Size(), 0);
    EXPECT_EQ(bag.Size(), 0);
    EXPECT_FALSE(Session().IsLoaded(p1));
  }

  VelOmbLifeCycleRootsBag bag;
  VelPLMComponentData data;
  // The fault armed last was used up by the call it failed, so this opening succeeds without
  // another Clear.
  ASSERT_EQ(Open({p1}, bag, data), S_OK);
  VelPLMFaults::Arm(VelPLMFaultPoint::GetComponent, E_OUTOFMEMORY);
  VelIPLMComponent* component = nullptr;
  EXPECT_EQ(data.GetComponent(VelPLMID(p1), IID_VelIPLMComponent, component), E_OUTOFMEMORY);
  EXPECT_EQ(component, nullptr);
}

}  // namespace
