/*
 * Checks how listeners are told about changed components. A VelPLMAttrModifNotif carries the
 * components, the event manager from VelPLMGenericServices gives access to a callback manager with
 * the registered listeners, and DispatchCallbacks passes the notification to them and sums up the
 * result as an HRESULT. The event manager is shared by the whole process, so the fixture resets it
 * around each test. Getting it hands the caller a reference, which the tests adopt in a handle or
 * release themselves.
 */
#include "PLMSessionFixture.h"
#include "ShapeTestSupport.h"

#include "VelCallbackManager.h"
#include "VelError.h"
#include "VelPLMAttrModifEventManager.h"
#include "VelPLMAttrModifNotif.h"
#include "VelPLMGenericServices.h"
#include "VelPLMLists.h"

#include <stdexcept>
#include <string>
#include <vector>

using namespace shapes;

namespace {

// Each test starts and ends without a process event manager, so that no
// listener outlives its test.
class PLMNotificationTest : public PLMSessionTest {
 protected:
  void SetUp() override {
    PLMSessionTest::SetUp();
    VelPLMGenericServices::ResetAttrModifEventManager();
  }
  // Listeners in these tests capture local variables by reference. These are gone once the test
  // body returns, so the manager holding the listeners must not be reached by a later dispatch.
  void TearDown() override {
    VelPLMGenericServices::ResetAttrModifEventManager();
    PLMSessionTest::TearDown();
  }
};

// A notification over the components of ids, in a handle holding its only
// reference.
VelPLMAttrModifNotif_var NotificationOver(const std::vector<std::string>& ids) {
  // Keeps the components alive until the notification holds them itself. The list gets the
  // component pointers, not addresses inside this vector, so growth of the vector does not disturb
  // it.
  std::vector<VelIPLMComponent_var> held;
  VelListPtrVelIPLMComponent list;
  for (const std::string& id : ids) {
    held.push_back(Component(id));
    list.Append(held.back().Get());
  }
  return VelPLMAttrModifNotif_var::Adopt(new VelPLMAttrModifNotif(list));
}

// Positions count from 1, so the first component is at 1 and the last at GetComponentCount().
std::string IdAt(const VelPLMAttrModifNotif& notification, int position) {
  return VelPLMSession::PhysicalIdOf(notification.GetComponent(position));
}

}  // namespace

TEST_F(PLMNotificationTest, NotificationKeepsItsComponentsInOrder) {
  const std::string product = MakeProduct("p");
  const std::string shape = MakeShape(product, "s", VelTriangleMesh::Box(1, 1, 1));
  VelPLMAttrModifNotif_var notification;
  {
    VelIPLMComponent_var rep = Component(shape);
    VelIPLMComponent_var prod = Component(product);
    VelListPtrVelIPLMComponent list;
    list.Append(rep.Get());
    // A null entry is dropped and leaves no gap: of the three entries two remain, and the product
    // moves up to position 2.
    list.Append(nullptr);
    list.Append(prod.Get());
    notification = VelPLMAttrModifNotif_var::Adopt(new VelPLMAttrModifNotif(list));
  }
  // Guards against a notification that does not hold its components: the
  // caller's handles are gone, so these reads would touch freed objects.
  ASSERT_EQ(notification->GetComponentCount(), 2);
  EXPECT_EQ(IdAt(*notification, 1), shape);
  EXPECT_EQ(IdAt(*notification, 2), product);
  EXPECT_TRUE(notification->Concerns(shape));
  EXPECT_TRUE(notification->Concerns(product));
  EXPECT_FALSE(notification->Concerns(MakeProduct("other")));
  EXPECT_FALSE(notification->Concerns(""));
  // Written out as try and catch because the code inside the error matters, where EXPECT_THROW
  // would check only its type.
  try {
    notification->GetComponent(3);
    ADD_FAILURE() << "position 3 of 2 gave a component";
  } catch (const VelError& error) {
    EXPECT_EQ(error.GetCode(), E_BOUNDS);
  }
}

// The calls of a design branch after it changed a representation in session.
TEST_F(PLMNotificationTest, BranchDispatchReachesEveryListenerInRegistrationOrder) {
  const std::string shape = MakeShape(MakeProduct("p"), "s", VelTriangleMesh::Box(1, 1, 1));
  std::vector<std::string> heard;
  VelPLMAttrModifNotif_var kept;
  {
    // This handle ends with the block, yet the listeners must still be there when the manager is
    // fetched again below, since the process keeps the manager alive.
    VelPLMAttrModifEventManager_var events = VelPLMAttrModifEventManager_var::Adopt(
        VelPLMGenericServices::GetAttrModifEventManager());
    ASSERT_NE(events.Get(), nullptr);
    VelCallbackManager* callbacks = events->GetCallbackManager();
    callbacks->AddListener([&](const VelPLMAttrModifNotif& n) { heard.push_back("first " + IdAt(n, 1)); });
    callbacks->AddListener([&](const VelPLMAttrModifNotif& n) {
      heard.push_back("second " + IdAt(n, 1));
      // Listeners get a const notification, while the handle needs a plain pointer. The assignment
      // has to add a reference of its own, unlike Adopt, because the maker gives up its reference
      // right after the dispatch.
      kept = const_cast<VelPLMAttrModifNotif*>(&n);
    });
    callbacks->AddListener([&](const VelPLMAttrModifNotif&) { heard.push_back("third"); });
  }

  VelIPLMComponent_var rep = Component(shape);
  VelListPtrVelIPLMComponent list;
  list.Append(rep.Get());
  // Uses raw pointers on purpose of the calling sequence: the new notification and the fetched
  // manager each come with one reference, given back by the two Release calls after the dispatch.
  VelPLMAttrModifNotif* notification = new VelPLMAttrModifNotif(list);
  VelPLMAttrModifEventManager* events = VelPLMGenericServices::GetAttrModifEventManager();
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(VelCallbackManager::DispatchCallbacks(events->GetCallbackManager(), notification, events), S_OK);
  events->Release();
  notification->Release();

  EXPECT_EQ(heard, (std::vector<std::string>{"first " + shape, "second " + shape, "third"}));
  // A listener may keep the notification past the maker's release.
  ASSERT_NE(kept.Get(), nullptr);
  EXPECT_EQ(IdAt(*kept, 1), shape);
}

TEST_F(PLMNotificationTest, EventManagerIsOneProcessObjectUntilReset) {
  VelPLMAttrModifEventManager_var first =
      VelPLMAttrModifEventManager_var::Adopt(VelPLMGenericServices::GetAttrModifEventManager());
  // The second form reports an HRESULT and hands the manager out through its argument. Both forms
  // must give the same object, each with a reference to release.
  VelPLMAttrModifEventManager* asResult = nullptr;
  ASSERT_EQ(VelPLMGenericServices::GetAttrModifEventManager(asResult), S_OK);
  VelPLMAttrModifEventManager_var second = VelPLMAttrModifEventManager_var::Adopt(asResult);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(first->GetCallbackManager(), second->GetCallbackManager());
  // Marks this manager, so that after the reset it can be told from a fresh one by its listener
  // count, 1 against 0.
  first->GetCallbackManager()->AddListener([](const VelPLMAttrModifNotif&) {});

  VelPLMGenericServices::ResetAttrModifEventManager();
  VelPLMAttrModifEventManager_var fresh =
      VelPLMAttrModifEventManager_var::Adopt(VelPLMGenericServices::GetAttrModifEventManager());
  // The comparison means something because first still holds the former manager, so its address
  // cannot have been used again for the new one.
  EXPECT_NE(fresh.Get(), first.Get());
  EXPECT_EQ(fresh->GetCallbackManager()->ListenerCount(), 0);
  // The former manager stays usable by its holders.
  EXPECT_EQ(first->GetCallbackManager()->ListenerCount(), 1);
}

TEST_F(PLMNotificationTest, ListenersChangedDuringDispatchAndFaultyListeners) {
  VelPLMAttrModifEventManager_var events =
      VelPLMAttrModifEventManager_var::Adopt(VelPLMGenericServices::GetAttrModifEventManager());
  VelCallbackManager* callbacks = events->GetCallbackManager();
  std::vector<std::string> heard;
  // Declared ahead of the listeners because the remover captures it by reference. Its real value
  // is set only once the third listener is registered, before the first dispatch.
  VelCallbackToken removed = 0;
  bool added = false;

  // An empty function is not registered and yields token 0, so 0 stands for no listener.
  EXPECT_EQ(callbacks->AddListener(VelCallbackManager::Listener()), 0u);
  const VelCallbackToken remover = callbacks->AddListener([&](const VelPLMAttrModifNotif&) {
    heard.push_back("remover");
    callbacks->RemoveListener(removed);
    // The remover runs in both dispatches; without the flag the second one would register another
    // listener and change the final count.
    if (!added) {
      added = true;
      callbacks->AddListener([&](const VelPLMAttrModifNotif&) { heard.push_back("added"); });
    }
  });
  callbacks->AddListener([&](const VelPLMAttrModifNotif&) {
    heard.push_back("thrower");
    throw std::runtime_error("listener fault");
  });
  removed = callbacks->AddListener([&](const VelPLMAttrModifNotif&) { heard.push_back("removed"); });
  const VelCallbackToken last = callbacks->AddListener([&](const VelPLMAttrModifNotif&) { heard.push_back("last"); });
  EXPECT_NE(remover, 0u);
  EXPECT_NE(removed, remover);
  EXPECT_NE(last, removed);

  const VelPLMAttrModifNotif_var notification = NotificationOver({MakeProduct("p")});
  // A throwing listener neither stops the others nor escapes.
  EXPECT_EQ(VelCallbackManager::DispatchCallbacks(callbacks, notification, events), E_FAIL);
  // The removed listener was still waiting its turn and is skipped, while the one added during the
  // dispatch has to wait for the next. The listener after the thrower is still called, and the
  // fault shows only in the E_FAIL above.
  EXPECT_EQ(heard, (std::vector<std::string>{"remover", "thrower", "last"}));

  heard.clear();
  // Already taken out by the remover during the dispatch. Removing a token that is not registered
  // changes nothing and gives S_FALSE.
  EXPECT_EQ(callbacks->RemoveListener(removed), S_FALSE);
  EXPECT_EQ(callbacks->RemoveListener(0), S_FALSE);
  EXPECT_EQ(callbacks->RemoveListener(last), S_OK);
  EXPECT_EQ(callbacks->RemoveListener(last), S_FALSE);
  EXPECT_EQ(VelCallbackManager::DispatchCallbacks(callbacks, notification, events), E_FAIL);
  // The added listener is now reached, in last place, and "last" is gone.
  EXPECT_EQ(heard, (std::vector<std::string>{"remover", "thrower", "added"}));
  // Four listeners were registered and one was added, then two were removed, which leaves three.
  // The empty function does not count.
  EXPECT_EQ(callbacks->ListenerCount(), 3);
}

TEST_F(PLMNotificationTest, DispatchRejectsWhatIsNotItsOwn) {
  VelPLMAttrModifEventManager_var events =
      VelPLMAttrModifEventManager_var::Adopt(VelPLMGenericServices::GetAttrModifEventManager());
  // A callback manager created on its own, which the event manager does not own.
  const VelCallbackManager_var strange = VelNewCounted<VelCallbackManager>();
  int calls = 0;
  events->GetCallbackManager()->AddListener([&](const VelPLMAttrModifNotif&) { ++calls; });
  strange->AddListener([&](const VelPLMAttrModifNotif&) { ++calls; });
  const VelPLMAttrModifNotif_var notification = NotificationOver({MakeProduct("p")});

  struct Case {
    const char* what;
    VelCallbackManager* callbacks;
    VelPLMAttrModifNotif* notification;
    VelPLMAttrModifEventManager* events;
    HRESULT hr;
    int calls;
  };
  // Ownership is checked only when a publisher is given: the same foreign callback manager is
  // refused with events but serves its listener with none. In the refused rows no listener may be
  // called.
  const Case cases[] = {
      {"no callback manager", nullptr, notification, events, E_POINTER, 0},
      {"no notification", events->GetCallbackManager(), nullptr, events, E_POINTER, 0},
      {"callback manager of another publisher", strange, notification, events, E_INVALIDARG, 0},
      {"no publisher", strange, notification, nullptr, S_OK, 1},
      {"own callback manager", events->GetCallbackManager(), notification, events, S_OK, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both listeners share this counter, so it starts from zero in each row.
    calls = 0;
    EXPECT_EQ(VelCallbackManager::DispatchCallbacks(c.callbacks, c.notification, c.events), c.hr);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(PLMNotificationTest, NotificationServicesGiveTheirInjectedFault) {
  const HRESULT injected = static_cast<HRESULT>(0x80041237u);
  VelPLMAttrModifEventManager_var events =
      VelPLMAttrModifEventManager_var::Adopt(VelPLMGenericServices::GetAttrModifEventManager());
  ASSERT_NE(events.Get(), nullptr);
  // The last argument keeps the fault for two calls, one for each form of the getter below.
  VelPLMFaults::Arm(VelPLMFaultPoint::GetAttrModifEventManager, injected, 2);
  EXPECT_EQ(VelPLMGenericServices::GetAttrModifEventManager(), nullptr);
  // Non-null at the start, so the null afterwards shows that the failing call clears it. The
  // handle events still owns the reference, so none is lost.
  VelPLMAttrModifEventManager* manager = events.Get();
  EXPECT_EQ(VelPLMGenericServices::GetAttrModifEventManager(manager), injected);
  EXPECT_EQ(manager, nullptr);
  VelPLMFaults::Clear();

  int calls = 0;
  events->GetCallbackManager()->AddListener([&](const VelPLMAttrModifNotif&) { ++calls; });
  const VelPLMAttrModifNotif_var notification = NotificationOver({MakeProduct("p")});
  // Armed without a count, the fault serves one call. The first dispatch fails before it reaches
  // the listener, and the second works normally and raises calls to 1.
  VelPLMFaults::Arm(VelPLMFaultPoint::DispatchCallbacks, injected);
  EXPECT_EQ(VelCallbackManager::DispatchCallbacks(events->GetCallbackManager(), notification, events), injected);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(VelCallbackManager::DispatchCallbacks(events->GetCallbackManager(), notification, events), S_OK);
  EXPECT_EQ(calls, 1);
}
