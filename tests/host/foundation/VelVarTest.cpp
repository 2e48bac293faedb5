/*
 * Checks the counting rules of the VelVar handles by letting objects report their own destruction.
 * Each test that makes objects passes them a Deaths counter declared before the handles, so it
 * outlives them and shows when an object really died. Reference counts are read from what AddRef
 * and Release return, so a probing AddRef needs its own Release or the object would outlive its
 * handles.
 */
#include "CountedObjects.h"
#include "VelError.h"
#include "VelVar.h"

#include <gtest/gtest.h>

#include <utility>

TEST(VelVarTest, HandlesCountReferencesAndReleaseTheLastOne) {
  Deaths deaths;
  {
    VelVar<Square> made = VelNewCounted<Square>(deaths);
    {
      IShape_var copy(made.Get());
      IShape_var other = copy;
      // The probe's extra reference is given back at once, leaving 3. Clearing other leaves 2, so
      // the next probe reads 3.
      EXPECT_EQ(made->AddRef(), 4u);  // made, copy, other and this call
      EXPECT_EQ(made->Release(), 3u);
      other = nullptr;
      EXPECT_EQ(made->AddRef(), 3u);
      made->Release();
    }
    EXPECT_EQ(deaths.count, 0);
    VelVar<Square> moved = std::move(made);
    EXPECT_EQ(made.Get(), nullptr);
    // Moving added no reference: moved holds the only one, and the probe makes 2.
    EXPECT_EQ(moved->AddRef(), 2u);
    moved->Release();
  }
  EXPECT_EQ(deaths.count, 1);
}

TEST(VelVarTest, ReassigningReleasesTheOldObjectAndSelfAssignmentKeepsIt) {
  Deaths deaths;
  IShape_var shape = VelNewCounted<Square>(deaths);
  IShape_var& alias = shape;
  // The object has a single reference here, so an assignment that dropped it before taking the new
  // one would destroy the object.
  shape = alias;
  EXPECT_EQ(deaths.count, 0);
  EXPECT_EQ(shape->Corners(), 4);
  shape = VelNewCounted<Square>(deaths);
  EXPECT_EQ(deaths.count, 1);
}

TEST(VelVarTest, AHandleOfAnotherInterfaceAsksTheObject) {
  Deaths deaths;
  IShape_var shape = VelNewCounted<Square>(deaths);
  const INamed_var named(shape);
  ASSERT_NE(named.Get(), nullptr);
  EXPECT_STREQ(named->Name(), "square");
  const IDrawable_var drawable(shape);
  EXPECT_EQ(drawable.Get(), nullptr);
  const VelBaseUnknown_var base(named);
  const IShape_var back(base);
  EXPECT_EQ(back.Get(), shape.Get());
  const IShape_var fromNull(static_cast<INamed*>(nullptr));
  EXPECT_EQ(fromNull.Get(), nullptr);
}

TEST(VelVarTest, AnObjectCanAnswerThroughAnAdaptorItKeeps) {
  Deaths deaths;
  {
    Pen* pen = new Pen(deaths);
    // Adopt takes over the reference the new object starts with; an added one would keep the
    // triangle alive past the reset below.
    IShape_var triangle = VelVar<IShape>::Adopt(new DrawnTriangle(deaths, pen));
    const IDrawable_var drawable(triangle);
    ASSERT_NE(drawable.Get(), nullptr);
    EXPECT_EQ(drawable->Draw(), 7);
    const INamed_var named(triangle);
    EXPECT_EQ(named.Get(), nullptr);
    triangle = nullptr;
    EXPECT_EQ(deaths.count, 1);  // the triangle; the pen lives on in drawable
  }
  EXPECT_EQ(deaths.count, 2);
}

TEST(VelVarTest, QueryInterfaceHandsOutOneReferenceOrNoInterface) {
  Deaths deaths;
  IShape_var shape = VelNewCounted<Square>(deaths);
  INamed* named = nullptr;
  EXPECT_EQ(shape->QueryInterface(&named), S_OK);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->Release(), 1u);
  // Starts non-null, so the null check below proves that the failed query cleared it. It is never
  // dereferenced.
  IDrawable* drawable = reinterpret_cast<IDrawable*>(&deaths);
  EXPECT_EQ(shape->QueryInterface(&drawable), E_NOINTERFACE);
  EXPECT_EQ(drawable, nullptr);
  EXPECT_EQ(shape->QueryInterface<INamed>(nullptr), E_POINTER);
}

TEST(VelVarTest, AnEmptyHandleRaisesTheNullHandleError) {
  const IShape_var empty;
  try {
    empty->Corners();
    FAIL() << "no error raised";
  } catch (const VelError& error) {
    EXPECT_EQ(error.GetCode(), E_POINTER);
  }
  EXPECT_THROW(*empty, VelError);
  try {
    VelBaseUnknown_var::ThrowErrorNullVar();
  } catch (const VelError& error) {
    EXPECT_EQ(error.GetCode(), E_POINTER);
  }
}

TEST(VelVarTest, DetachHandsTheReferenceToTheCaller) {
  Deaths deaths;
  IShape_var shape = VelNewCounted<Square>(deaths);
  IShape* raw = shape.Detach();
  EXPECT_EQ(shape.Get(), nullptr);
  EXPECT_EQ(deaths.count, 0);
  // A result of 0 shows that the handle kept no reference of its own.
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(deaths.count, 1);
}
