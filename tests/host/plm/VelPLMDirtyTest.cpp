/*
 * Tests how unsaved changes are told to callers: as one flag per item of a list, with the ids of
 * the dirty components if asked for, and as a status for a single component id. WriteTitle makes a
 * component dirty, and both answers have to follow. The tests also fix which outputs stay as they
 * were when a call fails.
 */
#include "NoDatabase.h"
#include "PLMSessionFixture.h"
#include "ProductComponents.h"

#include "VelBoxing.h"
#include "VelComponentId.h"
#include "VelImmPLMScopeServices.h"

#include <string>

namespace {

class PLMDirtyTest : public PLMSessionTest {};

TEST_F(PLMDirtyTest, FlagsMarkTheComponentsWrittenSinceTheirSave) {
  VelIPLMComponent_var written = ProductComponent("a"), untouched = ProductComponent("b");
  WriteTitle(written);
  const VelBaseUnknown_var notAComponent = VelBoxingOfint::Box(3);
  VelListPtrVelBaseUnknown items;
  items.Append(untouched->GetUnderlyingObject(0));
  items.Append(written->GetUnderlyingObject(0));
  items.Append(nullptr);
  items.Append(notAComponent.Get());
  // Presets of 9 show that the clean, null and non-component items are set to 0 and not just left
  // alone. There are four items, so the fifth flag lies beyond them and keeps its 7.
  VelRawCollint flags{9, 9, 9, 9, 7};
  VelListValVelComponentId ids;
  ASSERT_EQ(VelImmPLMScopeServices::DetectDirtyComponents(items, flags, &ids), S_OK);
  EXPECT_EQ(flags.Size(), 5);
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(flags[2], 1);
  EXPECT_EQ(flags[3], 0);
  EXPECT_EQ(flags[4], 0);
  EXPECT_EQ(flags[5], 7);  // past the items: untouched
  // The id list receives the dirty component, not one entry per item.
  ASSERT_EQ(ids.Size(), 1);
  EXPECT_EQ(ids[1], VelComponentId::Get(written));

  // As callers ask: flags preset to 0, no id list.
  VelRawCollint callerFlags{0, 0, 0, 0};
  ASSERT_EQ(VelImmPLMScopeServices::DetectDirtyComponents(items, callerFlags, nullptr), S_OK);
  EXPECT_EQ(callerFlags[2], 1);
  EXPECT_EQ(callerFlags[1] + callerFlags[3] + callerFlags[4], 0);

  // An empty list with no flags is valid and adds no flags.
  VelListPtrVelBaseUnknown none;
  VelRawCollint noFlags;
  EXPECT_EQ(VelImmPLMScopeServices::DetectDirtyComponents(none, noFlags, nullptr), S_OK);
  EXPECT_EQ(noFlags.Size(), 0);
}

TEST_F(PLMDirtyTest, ShortFlagsOrAnArmedFaultWriteNothing) {
  VelIPLMComponent_var written = ProductComponent("a");
  WriteTitle(written);
  VelListPtrVelBaseUnknown items;
  items.Append(written->GetUnderlyingObject(0));
  items.Append(written->GetUnderlyingObject(0));
  // One flag for two items is refused before anything is written: the first item is dirty, so its
  // flag would be 1 if the call had started filling.
  VelRawCollint shortFlags{0};
  EXPECT_EQ(VelImmPLMScopeServices::DetectDirtyComponents(items, shortFlags, nullptr), E_INVALIDARG);
  EXPECT_EQ(shortFlags[1], 0);

  VelPLMFaults::Arm(VelPLMFaultPoint::DetectDirtyComponents, E_FAIL);
  VelRawCollint flags{0, 0};
  VelListValVelComponentId ids;
  EXPECT_EQ(VelImmPLMScopeServices::DetectDirtyComponents(items, flags, &ids), E_FAIL);
  EXPECT_EQ(flags[1] + flags[2], 0);
  EXPECT_EQ(ids.Size(), 0);
}

TEST_F(PLMDirtyTest, ComponentIdIsThePhysicalId) {
  VelIPLMComponent_var product = ProductComponent("a");
  VelIAdpPLMIdentificator* identificator = nullptr;
  ASSERT_EQ(product->GetAdpIdentificator(identificator), S_OK);
  // The text is copied before the identificator is released.
  const std::string physicalId = identificator->PhysicalId();
  identificator->Release();
  EXPECT_EQ(VelComponentId::Get(product).PhysicalId(), physicalId);
  // No component gives a null id, which GetTodoStatus accepts and answers as unknown.
  EXPECT_TRUE(VelComponentId::Get(nullptr).IsNull());
  EXPECT_NE(VelComponentId::Get(product), VelComponentId::Get(ProductComponent("b")));
}

TEST_F(PLMDirtyTest, TodoStatusFollowsSavesAndChanges) {
  VelIPLMComponent_var product = ProductComponent("a"), removed = ProductComponent("gone");
  // The id is taken before the object is deleted and stays usable as a key to something that no
  // longer exists.
  const VelComponentId removedId = VelComponentId::Get(removed);
  ASSERT_EQ(Store().DeleteObject(removedId.PhysicalId()), S_OK);

  struct Case {
    const char* what;
    VelComponentId id;
    int level;
    bool write;
    int status;
  };
  const Case cases[] = {
      {"saved, unchanged", VelComponentId::Get(product), 0, false, VelComponentId::kStatusSaved},
      {"written in the session", VelComponentId::Get(product), 0, true, VelComponentId::kStatusDirty},
      {"any level answers the same", VelComponentId::Get(product), 3, false, VelComponentId::kStatusDirty},
      {"gone from the database", removedId, 0, false, VelComponentId::kStatusUnknown},
      {"null id", VelComponentId(), 0, false, VelComponentId::kStatusUnknown},
  };
  // The order matters: the second case writes the product, and the third expects it to be still
  // dirty without writing again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.write) WriteTitle(product);
    int status = -1;
    // A deleted object or a null id is an answer, not an error: the call succeeds with
    // kStatusUnknown.
    ASSERT_EQ(c.id.GetTodoStatus(c.level, status), S_OK);
    EXPECT_EQ(status, c.status);
  }
  EXPECT_EQ(VelComponentId::kStatusSaved, 1);  // callers read 1 as "not new"

  int status = -1;
  // A negative level is refused, and the status keeps its -1, as it does after the failures below.
  EXPECT_EQ(VelComponentId::Get(product).GetTodoStatus(-1, status), E_INVALIDARG);
  EXPECT_EQ(status, -1);
  VelPLMFaults::Arm(VelPLMFaultPoint::GetTodoStatus, E_OUTOFMEMORY);
  EXPECT_EQ(VelComponentId::Get(product).GetTodoStatus(0, status), E_OUTOFMEMORY);
  EXPECT_EQ(status, -1);
  // Taken before the database goes away, so the E_FAIL comes from the status query alone.
  const VelComponentId id = VelComponentId::Get(product);
  const NoDatabase none;
  EXPECT_EQ(id.GetTodoStatus(0, status), E_FAIL);
  EXPECT_EQ(status, -1);
}

}  // namespace
