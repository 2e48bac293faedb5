/*
 * Checks two services that report on a PLM session: the list of components in it and the window
 * status of one component. The tests change the fixture's session directly with Load, Show, Hide
 * and Unload, then read the effect back through the static services, so both must work on the same
 * session. A fault armed through VelPLMFaults makes the next call fail, and the call after it
 * succeeds again.
 */
#include "PLMSessionFixture.h"
#include "ProductComponents.h"

#include "VelLists.h"
#include "VelPLMComponentInterfacesServices.h"
#include "VelPLMUIManagementServices.h"

#include <string>
#include <vector>

namespace {

class PLMSessionServicesTest : public PLMSessionTest {
 protected:
  static std::string IdOf(const VelIPLMComponent_var& component) {
    VelIAdpPLMIdentificator* id = nullptr;
    EXPECT_EQ(component->GetAdpIdentificator(id), S_OK);
    // The text is copied before Release, because the string must outlive the reference given up
    // there.
    const std::string text = id->PhysicalId();
    id->Release();
    return text;
  }
};

TEST_F(PLMSessionServicesTest, ComponentsInSessionComeInLoadOrder) {
  VelListValVelBaseUnknown_var components;
  // The stale entry shows that an empty session also empties the list, besides giving S_FALSE.
  components.Append(VelBaseUnknown_var(ProductComponent("stale").Get()));
  EXPECT_EQ(VelPLMComponentInterfacesServices::GetPLMComponentsInSession(components), S_FALSE);
  EXPECT_EQ(components.Size(), 0);

  VelIPLMComponent_var a = ProductComponent("a"), b = ProductComponent("b"), c = ProductComponent("c");
  Session().Load(b);
  Session().Load(a);
  // Showing c is enough to bring it into the session, after b and a, although it was never loaded.
  Session().Show(c);
  Session().Load(b);  // loading again keeps the first place
  ASSERT_EQ(VelPLMComponentInterfacesServices::GetPLMComponentsInSession(components), S_OK);
  ASSERT_EQ(components.Size(), 3);
  const std::vector<VelIPLMComponent*> expected = {b.Get(), a.Get(), c.Get()};
  // The list counts from 1 and the vector from 0, hence k - 1.
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(VelIPLMComponent_var(components[k]).Get(), expected[static_cast<std::size_t>(k - 1)]);
  }
}

TEST_F(PLMSessionServicesTest, ComponentsInSessionFaultLeavesTheListAlone) {
  VelIPLMComponent_var a = ProductComponent("a");
  Session().Load(a);
  VelListValVelBaseUnknown_var components;
  // Two entries, where a successful call gives one: a size still at 2 after the fault proves that
  // the list was not touched.
  components.Append(VelBaseUnknown_var(a.Get()));
  components.Append(VelBaseUnknown_var(a.Get()));
  VelPLMFaults::Arm(VelPLMFaultPoint::GetPLMComponentsInSession, E_OUTOFMEMORY);
  EXPECT_EQ(VelPLMComponentInterfacesServices::GetPLMComponentsInSession(components), E_OUTOFMEMORY);
  EXPECT_EQ(components.Size(), 2);
  EXPECT_EQ(VelPLMComponentInterfacesServices::GetPLMComponentsInSession(components), S_OK);
  EXPECT_EQ(components.Size(), 1);
}

TEST_F(PLMSessionServicesTest, WindowStatusFollowsLoadingAndShowing) {
  VelIPLMComponent_var product = ProductComponent("p");
  const std::string id = IdOf(product);
  struct Step {
    const char* what;
    void (*act)(VelPLMSession&, VelIPLMComponent*, const std::string&);
    int status;
  };
  // The steps build on each other, so their order matters: hiding goes back to 1, not 0, because
  // the component stays loaded.
  const Step steps[] = {
      {"not in session", [](VelPLMSession&, VelIPLMComponent*, const std::string&) {}, 0},
      {"loaded", [](VelPLMSession& s, VelIPLMComponent* c, const std::string&) { s.Load(c); }, 1},
      {"shown", [](VelPLMSession& s, VelIPLMComponent* c, const std::string&) { s.Show(c); }, 3},
      {"hidden again", [](VelPLMSession& s, VelIPLMComponent*, const std::string& i) { s.Hide(i); }, 1},
      {"shown again", [](VelPLMSession& s, VelIPLMComponent* c, const std::string&) { s.Show(c); }, 3},
      {"unloaded", [](VelPLMSession& s, VelIPLMComponent*, const std::string& i) { s.Unload(i); }, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(Session(), product, id);
    // No step expects -1, so a call that returned S_OK without writing a status would be noticed.
    int status = -1;
    EXPECT_EQ(VelPLMUIManagementServices::CheckObjectWindow(product, status), S_OK);
    EXPECT_EQ(status, step.status);
  }
}

TEST_F(PLMSessionServicesTest, WindowStatusFailuresLeaveTheStatus) {
  int status = 7;
  EXPECT_EQ(VelPLMUIManagementServices::CheckObjectWindow(VelIPLMComponent_var(), status), E_FAIL);
  EXPECT_EQ(status, 7);

  VelIPLMComponent_var product = ProductComponent("p");
  // Shown without a Load first, the product still ends at status 3, as in the steps above.
  Session().Show(product);
  VelPLMFaults::Arm(VelPLMFaultPoint::CheckObjectWindow, E_OUTOFMEMORY);
  EXPECT_EQ(VelPLMUIManagementServices::CheckObjectWindow(product, status), E_OUTOFMEMORY);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(VelPLMUIManagementServices::CheckObjectWindow(product, status), S_OK);
  EXPECT_EQ(status, 3);
}

}  // namespace
