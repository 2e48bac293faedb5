/*
 * Pins down the contract of the list classes: positions start at 1, Locate answers 0 for an absent
 * entry, and a position outside the list raises a VelError. It also fixes ownership. Handle lists
 * hold a reference for each entry, while pointer lists keep bare addresses, and the Deaths counter
 * shows the difference by recording when the counted object goes away.
 */
#include "CountedObjects.h"
#include "VelError.h"
#include "VelLists.h"

#include <gtest/gtest.h>

namespace {

// Turns the thrown error code into a value that can be compared. A call that raises nothing gives
// S_OK, so a lost bounds check fails the E_BOUNDS comparison.
HRESULT CodeOf(void (*call)()) {
  try {
    call();
  } catch (const VelError& error) {
    return error.GetCode();
  }
  return S_OK;
}

}  // namespace

TEST(VelListTest, PositionsRunFromOneToSize) {
  VelListValVelUnicodeString titles;
  titles.Append("first");
  titles.Append("second");
  ASSERT_EQ(titles.Size(), 2);
  EXPECT_EQ(titles[1], VelUnicodeString("first"));
  EXPECT_EQ(titles[2], VelUnicodeString("second"));
  titles[2] = "changed";
  EXPECT_EQ(titles[2], VelUnicodeString("changed"));
  EXPECT_EQ(titles.Locate("changed"), 2);
  EXPECT_EQ(titles.Locate("missing"), 0);
  titles.RemovePosition(1);
  EXPECT_EQ(titles[1], VelUnicodeString("changed"));
  titles.RemoveAll();
  EXPECT_EQ(titles.Size(), 0);
}

TEST(VelListTest, APositionOutsideTheListRaisesTheBoundsError) {
  struct Case {
    const char* what;
    void (*call)();
  };
  const Case cases[] = {
      {"position 0", [] { VelRawCollint list{5}; (void)list[0]; }},
      {"position Size()+1", [] { VelRawCollint list{5}; (void)list[2]; }},
      {"empty list", [] { const VelListValVelString list; (void)list[1]; }},
      {"negative", [] { VelRawCollint list{5}; (void)list[-1]; }},
      {"remove outside", [] { VelRawCollint list{5}; list.RemovePosition(2); }},
      {"pointer list", [] { VelListPtrVelBaseUnknown list; (void)list[1]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CodeOf(c.call), E_BOUNDS);
  }
}

TEST(VelListTest, BooleanEntriesAreRealReferences) {
  VelListValVelBoolean flags;
  flags.Append(false);
  flags.Append(true);
  // Binding a plain reference compiles only if the list hands out a stored VelBoolean, not a proxy
  // object.
  VelBoolean& first = flags[1];
  first = true;
  EXPECT_TRUE(flags[1]);
  EXPECT_EQ(flags[2], true);
  EXPECT_EQ(flags.Locate(true), 1);
}

TEST(VelListTest, AHandleListHoldsOneReferencePerEntry) {
  Deaths deaths;
  {
    VelListValVelBaseUnknown_var items;
    {
      IShape_var shape = VelNewCounted<Square>(deaths);
      items.Append(shape);
      items.Append(shape);
    }
    // The shape handle is gone here, so only the list's two references keep the object alive.
    EXPECT_EQ(deaths.count, 0);
    EXPECT_EQ(items[1].Get(), items[2].Get());
    items.RemovePosition(1);
    EXPECT_EQ(deaths.count, 0);
  }
  EXPECT_EQ(deaths.count, 1);
}

TEST(VelListTest, APointerListNeitherCountsNorReleases) {
  Deaths deaths;
  IShape_var shape = VelNewCounted<Square>(deaths);
  VelListPtrVelBaseUnknown pointers;
  pointers.Append(shape.Get());
  // AddRef returns the new count: 1 for shape plus 1 for this call. A counting list would make it
  // 3.
  EXPECT_EQ(shape->AddRef(), 2u);  // only shape and this call
  shape->Release();
  EXPECT_EQ(pointers.Locate(shape.Get()), 1);
  pointers.RemoveAll();
  EXPECT_EQ(deaths.count, 0);

  int value = 0;
  VelRawCollPV raw;
  raw.Append(&value);
  EXPECT_EQ(raw[1], static_cast<void*>(&value));
}
