/*
 * Checks that a value put in a box comes back unchanged, that a boxed list keeps its objects alive
 * on its own, and that unboxing as another type fails.
 */
#include "CountedObjects.h"
#include "VelBoxing.h"

#include <gtest/gtest.h>

TEST(VelBoxingTest, BoxedValuesReadBack) {
  int number = 0;
  const VelBaseUnknown_var one = VelBoxingOfint::Box(1);
  EXPECT_EQ(VelBoxingOfint::Unbox(one, number), S_OK);
  EXPECT_EQ(number, 1);

  Deaths deaths;
  {
    VelListValVelBaseUnknown_var items;
    items.Append(VelNewCounted<Square>(deaths));
    const VelBaseUnknown_var boxed = VelBoxingOfVelListValVelBaseUnknown_var::Box(items);
    items.RemoveAll();
    EXPECT_EQ(deaths.count, 0);  // the box keeps its own reference
    VelListValVelBaseUnknown_var back;
    EXPECT_EQ(VelBoxingOfVelListValVelBaseUnknown_var::Unbox(boxed, back), S_OK);
    ASSERT_EQ(back.Size(), 1);
    // The list counts from 1, so this is its first and only item.
    EXPECT_EQ(IShape_var(back[1])->Corners(), 4);
  }
  // With the box and both lists gone, the last reference is released and the Square dies exactly
  // once.
  EXPECT_EQ(deaths.count, 1);
}

TEST(VelBoxingTest, UnboxingAnotherKindOrNothingFails) {
  int number = 5;
  VelListValVelBaseUnknown_var list;
  EXPECT_EQ(VelBoxingOfint::Unbox(VelBoxingOfVelListValVelBaseUnknown_var::Box(list), number), E_FAIL);
  EXPECT_EQ(VelBoxingOfint::Unbox(VelBaseUnknown_var(), number), E_FAIL);
  // Neither failed call has written to its output.
  EXPECT_EQ(number, 5);
  EXPECT_EQ(VelBoxingOfVelListValVelBaseUnknown_var::Unbox(VelBoxingOfint::Box(3), list), E_FAIL);
}
