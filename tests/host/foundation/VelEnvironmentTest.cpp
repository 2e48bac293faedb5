/*
 * Checks that an environment lookup tells a variable set to an empty text, which gives an empty
 * string, from an unset one or a null name, which give null.
 */
#include "ScopedEnv.h"
#include "VelEnvironment.h"

#include <gtest/gtest.h>

TEST(VelEnvironmentTest, GivesTheValueOrNoneWhenUnset) {
  {
    const ScopedEnv set("DESIGNMAP_TEST_SETTING", "C:\\Temp");
    EXPECT_STREQ(VelGetEnv("DESIGNMAP_TEST_SETTING"), "C:\\Temp");
  }
  {
    const ScopedEnv empty("DESIGNMAP_TEST_SETTING", "");
    EXPECT_STREQ(VelGetEnv("DESIGNMAP_TEST_SETTING"), "");
  }
  const ScopedEnv unset("DESIGNMAP_TEST_SETTING", nullptr);
  EXPECT_EQ(VelGetEnv("DESIGNMAP_TEST_SETTING"), nullptr);
  EXPECT_EQ(VelGetEnv(nullptr), nullptr);
}
