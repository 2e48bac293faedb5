#include "VelPDMFileReadWriteServices.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

VelUnicodeString Path(const TempDir& dir, const std::string& name) {
  return VelUnicodeString(dir.File(name).c_str());
}

TEST(VelPDMFileReadWriteServices, ReadFileResults) {
  TempDir dir;
  VelUnicodeString text("kept");

  EXPECT_EQ(VelPDMFileReadWriteServices::ReadFile(Path(dir, "missing"), text), E_FAIL);
  EXPECT_EQ(text, VelUnicodeString("kept"));  // a failed open leaves the text

  dir.Write("empty", "");
  EXPECT_EQ(VelPDMFileReadWriteServices::ReadFile(Path(dir, "empty"), text), S_OK);
  EXPECT_EQ(text, VelUnicodeString("kept"));  // an empty file leaves it too

  dir.Write("good", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80");
  EXPECT_EQ(VelPDMFileReadWriteServices::ReadFile(Path(dir, "good"), text), S_OK);
  EXPECT_EQ(text.GetLengthInChar(), 8);
  EXPECT_EQ(text, VelUnicodeString("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));

  // Bytes that are not UTF-8 (a Latin-1 e acute, a truncated sequence) fail
  // and empty the text.
  for (const std::string bad : {"caf\xe9", "ok\xe2\x82", "0123456789abcdefg\x80"}) {
    SCOPED_TRACE(bad);
    dir.Write("bad", bad);
    text = VelUnicodeString("kept");
    EXPECT_EQ(VelPDMFileReadWriteServices::ReadFile(Path(dir, "bad"), text), E_FAIL);
    EXPECT_TRUE(text.IsEmpty());
  }

  // A folder opens but cannot be read as a file.
  std::filesystem::create_directory(dir.File("folder"));
  text = VelUnicodeString("kept");
  EXPECT_LT(VelPDMFileReadWriteServices::ReadFile(Path(dir, "folder"), text), 0);
}

TEST(VelPDMFileReadWriteServices, WriteThenReadGivesTheTextBack) {
  TempDir dir;
  const VelUnicodeString original("{\"name\":\"\xe8\xa8\xad\xe8\xa8\x88 Kl\xc3\xa4pp \xf0\x9f\x94\xa9\"}\n");
  ASSERT_EQ(VelPDMFileReadWriteServices::WriteToFile(original, Path(dir, "map.json")), S_OK);
  EXPECT_EQ(dir.Read("map.json"), std::string(original.ConvertToChar()));  // UTF-8, no terminator

  VelUnicodeString back;
  EXPECT_EQ(VelPDMFileReadWriteServices::ReadFile(Path(dir, "map.json"), back), S_OK);
  EXPECT_EQ(back, original);

  // Replacing an existing, longer file leaves nothing of the old content.
  ASSERT_EQ(VelPDMFileReadWriteServices::WriteToFile(VelUnicodeString("x"), Path(dir, "map.json")), S_OK);
  EXPECT_EQ(dir.Read("map.json"), "x");

  ASSERT_EQ(VelPDMFileReadWriteServices::WriteToFile(VelUnicodeString(), Path(dir, "empty.json")), S_OK);
  EXPECT_TRUE(dir.Exists("empty.json"));
  EXPECT_EQ(dir.Read("empty.json"), "");
}

TEST(VelPDMFileReadWriteServices, EveryByteGoesBothWaysPastNulBytes) {
  // Guards against a C-text copy that stops at the first NUL byte.
  TempDir dir;
  const char written[] = "{\"a\":\"\0\xc3\xa9\"}\0tail";
  const std::string bytes(written, sizeof written - 1);
  dir.Write("nul.json", bytes);
  VelUnicodeString text;
  ASSERT_EQ(VelPDMFileReadWriteServices::ReadFile(Path(dir, "nul.json"), text), S_OK);
  EXPECT_EQ(text.GetLengthInChar(), 15);
  EXPECT_EQ(text.ToUTF8(), bytes);
  ASSERT_EQ(VelPDMFileReadWriteServices::WriteToFile(text, Path(dir, "copy.json")), S_OK);
  EXPECT_EQ(dir.Read("copy.json"), bytes);
}

TEST(VelPDMFileReadWriteServices, WriteFailuresAreReportedAndLeaveNoFile) {
  TempDir dir;
  EXPECT_EQ(VelPDMFileReadWriteServices::WriteToFile(VelUnicodeString("x"), Path(dir, "no/such/file")),
            E_FAIL);
  EXPECT_FALSE(dir.Exists("no"));

  // A folder in the way of the file: the write fails and the folder stays.
  std::filesystem::create_directory(dir.File("taken"));
  EXPECT_LT(VelPDMFileReadWriteServices::WriteToFile(VelUnicodeString("x"), Path(dir, "taken")), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken")));
  // Nothing half-written is left beside it.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

}  // namespace
