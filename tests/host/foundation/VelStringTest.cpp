/*
 * Checks VelString as a holder of raw bytes: lengths, equality and order work on bytes, and
 * accented text survives the trip from and to VelUnicodeString as UTF-8.
 */
#include "VelString.h"
#include "VelUnicodeString.h"

#include <gtest/gtest.h>

#include <map>

TEST(VelStringTest, HoldsBytesAndConvertsToAndFromUnicode) {
  const VelString key("NodeContextMenu.OpenEdit");
  EXPECT_STREQ(key.CastToCharPtr(), "NodeContextMenu.OpenEdit");
  EXPECT_EQ(key.GetLengthInChar(), 24);
  const VelString accented(VelUnicodeString("r\xC3\xA9vision"));
  EXPECT_EQ(accented.GetLengthInChar(), 9);  // bytes, not characters
  EXPECT_EQ(accented.ToUnicode(), VelUnicodeString("r\xC3\xA9vision"));
  EXPECT_TRUE(VelString().IsEmpty());
  EXPECT_TRUE(VelString(static_cast<const char*>(nullptr)).IsEmpty());
  // The explicit length keeps the bytes after the embedded NUL.
  EXPECT_EQ(VelString("a\0b", 3).GetLengthInChar(), 3);
}

TEST(VelStringTest, ComparesAndConcatenatesBytewise) {
  EXPECT_TRUE(VelString("V_name") == "V_name");
  EXPECT_TRUE("V_name" == VelString("V_name"));
  EXPECT_TRUE(VelString("V_name") != VelString("V_Name"));
  VelString text("Concept");
  text += "Point.";
  EXPECT_EQ(text + VelString("TitleTextPrefix"), VelString("ConceptPoint.TitleTextPrefix"));
  // Ordered by unsigned byte value: a byte above 0x7F sorts after ASCII.
  std::map<VelString, int> ordered{{VelString("\xC3\xA9"), 2}, {VelString("z"), 1}, {VelString("a"), 0}};
  // The mapped numbers give the expected rank: "a", then "z", then the text starting with byte C3.
  // Comparing signed char values would put that last one first.
  int expected = 0;
  for (const auto& entry : ordered) EXPECT_EQ(entry.second, expected++);
}
