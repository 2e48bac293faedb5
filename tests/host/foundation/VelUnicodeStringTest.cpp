#include "VelString.h"
#include "VelUnicodeString.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

std::string Utf8Of(const VelUnicodeString& text) {
  std::vector<char> buffer(4 * static_cast<std::size_t>(text.GetLengthInChar()) + 1);
  const int size = text.ConvertToUTF8(buffer.data(), buffer.size());
  return size < 0 ? std::string("<does not fit>") : std::string(buffer.data(), static_cast<std::size_t>(size));
}

}  // namespace

TEST(VelUnicodeStringTest, BuildFromUTF8AcceptsValidFormsAndRejectsEveryInvalidOne) {
  struct Case {
    const char* what;
    std::string bytes;
    int expected;  // number of characters, or -1
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII", "abc", 3},
      {"NUL is a character", std::string("a\0b", 3), 3},
      {"two bytes, lowest", "\xC2\x80", 1},
      {"two bytes, e acute", "\xC3\xA9", 1},
      {"three bytes, lowest", "\xE0\xA0\x80", 1},
      {"three bytes, euro sign", "\xE2\x82\xAC", 1},
      {"three bytes, last before surrogates", "\xED\x9F\xBF", 1},
      {"three bytes, first after surrogates", "\xEE\x80\x80", 1},
      {"four bytes, lowest", "\xF0\x90\x80\x80", 1},
      {"four bytes, highest", "\xF4\x8F\xBF\xBF", 1},
      {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 4},
      {"stray continuation", "\x80", -1},
      {"stray continuation after text", "ab\xBF", -1},
      {"truncated two-byte", "\xC3", -1},
      {"truncated three-byte", "\xE2\x82", -1},
      {"truncated four-byte", "\xF0\x9F\x98", -1},
      {"truncated then ASCII", "\xE2\x82" "A", -1},
      {"overlong two-byte C0", "\xC0\xAF", -1},
      {"overlong two-byte C1", "\xC1\xBF", -1},
      {"overlong three-byte", "\xE0\x80\xAF", -1},
      {"overlong four-byte", "\xF0\x80\x80\xAF", -1},
      {"surrogate low end", "\xED\xA0\x80", -1},
      {"surrogate high end", "\xED\xBF\xBF", -1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", -1},
      {"lead F5", "\xF5\x80\x80\x80", -1},
      {"byte FF", "\xFF", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VelUnicodeString text("previous");
    EXPECT_EQ(text.BuildFromUTF8(c.bytes.data(), c.bytes.size()), c.expected);
    if (c.expected < 0) {
      EXPECT_TRUE(text.IsEmpty());
    } else {
      EXPECT_EQ(text.GetLengthInChar(), c.expected);
      EXPECT_EQ(Utf8Of(text), c.bytes);
    }
  }
}

TEST(VelUnicodeStringTest, EightBitFormsAreUTF8AndRoundTrip) {
  const char* titles[] = {"Bracket", "Ch\xC3\xA2ssis r\xC3\xA9vis\xC3\xA9", "\xE8\xA8\xAD\xE8\xA8\x88",
                          "\xF0\x9F\x9A\x97 car"};
  for (const char* title : titles) {
    SCOPED_TRACE(title);
    const VelUnicodeString text(title);
    EXPECT_STREQ(text.ConvertToChar(), title);
    EXPECT_STREQ(text.CastToCharPtr(), title);
    EXPECT_EQ(text.ToUTF8(), title);
    EXPECT_EQ(VelUnicodeString(text.ConvertToWChar().c_str()), text);
    EXPECT_EQ(VelUnicodeString(VelString(text)), text);
  }
  EXPECT_EQ(VelUnicodeString("\xE2\x82\xAC").GetLengthInChar(), 1);
  EXPECT_EQ(VelUnicodeString("\xE2\x82\xAC")[0], U'\u20AC');
}

TEST(VelUnicodeStringTest, ConstructionReplacesEachInvalidByteAndEachInvalidWideCharacter) {
  const VelUnicodeString fromBytes("a\xE2\x82" "b\xFF");
  EXPECT_EQ(fromBytes.Characters(), std::u32string(U"a\uFFFD\uFFFDb\uFFFD"));
  const wchar_t wide[] = {L'x', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), L'y', 0};
  EXPECT_EQ(VelUnicodeString(wide).Characters(), std::u32string(U"x\uFFFD\uFFFDy"));
  EXPECT_TRUE(VelUnicodeString(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(VelUnicodeStringTest, ConvertToUTF8FailsWithoutWritingWhenTheBufferIsShort) {
  const VelUnicodeString text("\xC3\xA9t\xC3\xA9");  // 3 characters, 5 bytes
  char buffer[8] = "#######";
  EXPECT_EQ(text.ConvertToUTF8(buffer, 4), -1);
  EXPECT_EQ(std::string(buffer), "#######");
  EXPECT_EQ(text.ConvertToUTF8(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "\xC3\xA9t\xC3\xA9");
}

TEST(VelUnicodeStringTest, ConvertToCharFollowsChanges) {
  // Guards against a stale 8-bit form after the text changed.
  VelUnicodeString text("ab");
  EXPECT_STREQ(text.ConvertToChar(), "ab");
  text += VelUnicodeString("c");
  EXPECT_STREQ(text.ConvertToChar(), "abc");
  text.ReplaceAll("b", "B");
  EXPECT_STREQ(text.ConvertToChar(), "aBc");
  text.ToLower();
  EXPECT_STREQ(text.ConvertToChar(), "abc");
  text.BuildFromNum(42);
  EXPECT_STREQ(text.ConvertToChar(), "42");
  VelUnicodeString other("xyz");
  text = other;
  EXPECT_STREQ(text.ConvertToChar(), "xyz");
}

TEST(VelUnicodeStringTest, CompareAnswersOneForEqualAndZeroForDifferentTexts) {
  EXPECT_EQ(VelUnicodeString("abc").Compare("abc"), 1);
  EXPECT_EQ(VelUnicodeString("").Compare(""), 1);
  EXPECT_EQ(VelUnicodeString("abc").Compare("abd"), 0);
  EXPECT_EQ(VelUnicodeString("abc").Compare("abcd"), 0);
  EXPECT_EQ(VelUnicodeString("abc").Compare("ABC"), 0);
  EXPECT_TRUE(VelUnicodeString("abc") == VelUnicodeString("abc"));
  EXPECT_TRUE(VelUnicodeString("abc") != VelUnicodeString("abd"));
  EXPECT_TRUE(VelUnicodeString("a") < VelUnicodeString("\xC3\xA9"));  // code point order
}

TEST(VelUnicodeStringTest, BuildFromNumPrintsDecimalAndRejectsOtherFormats) {
  struct Case {
    int value;
    const char* format;
    const char* expected;
    int result;
  };
  const Case cases[] = {{0, "%d", "0", 1},          {-42, "%d", "-42", 3},
                        {INT_MAX, "%d", "2147483647", 10}, {INT_MIN, "%d", "-2147483648", 11},
                        {-1, "%u", "4294967295", 10},  {7, "%x", "", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    VelUnicodeString text("old");
    EXPECT_EQ(text.BuildFromNum(c.value, c.format), c.result);
    EXPECT_EQ(text, VelUnicodeString(c.expected));
  }
  VelUnicodeString text;
  EXPECT_EQ(text.BuildFromNum(4294967295u), 10);
  EXPECT_EQ(text, VelUnicodeString("4294967295"));
}

TEST(VelUnicodeStringTest, ConvertToNumReadsALeadingNumberWithinRange) {
  struct Case {
    const char* text;
    const char* format;
    int result;
    long long value;  // when result is 1
  };
  const Case cases[] = {
      {"12", "%d", 1, 12},          {"  -7 apples", "%d", 1, -7},
      {"+3", "%d", 1, 3},           {"2147483647", "%d", 1, INT_MAX},
      {"-2147483648", "%d", 1, INT_MIN}, {"2147483648", "%d", 0, 0},
      {"", "%d", 0, 0},             {"x1", "%d", 0, 0},
      {"-", "%d", 0, 0},            {"4294967295", "%u", 1, 4294967295LL},
      {"4294967296", "%u", 0, 0},   {"-1", "%u", 0, 0},
      {"5", "%s", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.format);
    const VelUnicodeString text(c.text);
    if (std::string(c.format) == "%u") {
      unsigned int value = 99;
      EXPECT_EQ(text.ConvertToNum(&value, c.format), c.result);
      EXPECT_EQ(value, c.result == 1 ? static_cast<unsigned int>(c.value) : 99u);
    } else {
      int value = 99;
      EXPECT_EQ(text.ConvertToNum(&value, c.format), c.result);
      EXPECT_EQ(value, c.result == 1 ? static_cast<int>(c.value) : 99);
    }
  }
}

TEST(VelUnicodeStringTest, SubStringCountsCharactersAndClamps) {
  const VelUnicodeString text("\xC3\xA9t\xC3\xA9 d\xC3\xA9j\xC3\xA0");  // "été déjà"
  EXPECT_EQ(text.SubString(0, 3), VelUnicodeString("\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(text.SubString(4, 100), VelUnicodeString("d\xC3\xA9j\xC3\xA0"));
  EXPECT_EQ(text.SubString(-2, 3), VelUnicodeString("\xC3\xA9"));
  EXPECT_TRUE(text.SubString(8, 1).IsEmpty());
  EXPECT_TRUE(text.SubString(2, 0).IsEmpty());
  EXPECT_TRUE(text.SubString(2, -1).IsEmpty());
}

TEST(VelUnicodeStringTest, SearchSubStringFindsForwardAndBackwardInCharacters) {
  const VelUnicodeString name("\xC3\xA9_ConceptMap_1_ConceptMap_2.json");
  struct Case {
    const char* what;
    const char* needle;
    int start;
    int mode;
    int expected;
  };
  const Case cases[] = {
      {"first", "ConceptMap_", 0, VelUnicodeString::Forward, 2},
      {"from after the first", "ConceptMap_", 3, VelUnicodeString::Forward, 15},
      {"at start itself", "ConceptMap_", 15, VelUnicodeString::Forward, 15},
      {"absent", "Missing", 0, VelUnicodeString::Forward, -1},
      {"start beyond the end", "json", 99, VelUnicodeString::Forward, -1},
      {"empty needle", "", 0, VelUnicodeString::Forward, -1},
      {"last from the end", "ConceptMap_", -1, VelUnicodeString::Backward, 15},
      {"last at or before 14", "ConceptMap_", 14, VelUnicodeString::Backward, 2},
      {"none at or before 1", "ConceptMap_", 1, VelUnicodeString::Backward, -1},
      {"non-ASCII at 0", "\xC3\xA9", 0, VelUnicodeString::Forward, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(name.SearchSubString(c.needle, c.start, c.mode), c.expected);
  }
}

TEST(VelUnicodeStringTest, ReplaceSubStringReplacesOnlyTheFirstOccurrence) {
  VelUnicodeString path("C:\\Users\\a:b");
  EXPECT_EQ(path.ReplaceSubString(":", ":\\\\"), 1);
  EXPECT_EQ(path, VelUnicodeString("C:\\\\\\Users\\a:b"));
  EXPECT_EQ(path.ReplaceSubString("zzz", "y"), -1);
  EXPECT_EQ(path.ReplaceSubString("", "y"), -1);
  EXPECT_EQ(path, VelUnicodeString("C:\\\\\\Users\\a:b"));
}

TEST(VelUnicodeStringTest, ReplaceAllDoesNotRescanInsertedText) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    int count;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\Temp\\DesignMap", "\\", "/", 2, "C:/Temp/DesignMap"},
      {"a\\b", "\\", "\\\\", 1, "a\\\\b"},  // the inserted backslashes are not replaced again
      {"aaa", "aa", "b", 1, "ba"},
      {"abc", "x", "y", 0, "abc"},
      {"abc", "", "y", 0, "abc"},
      {"\xC3\xA9\xC3\xA9", "\xC3\xA9", "e", 2, "ee"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VelUnicodeString text(c.text);
    EXPECT_EQ(text.ReplaceAll(c.from, c.to), c.count);
    EXPECT_EQ(text, VelUnicodeString(c.expected));
  }
  VelUnicodeString self("ab");
  EXPECT_EQ(self.ReplaceAll(self, "x"), 1);
  EXPECT_EQ(self, VelUnicodeString("x"));
}

TEST(VelUnicodeStringTest, ToLowerMapsCapitalsOfTheSupportedScripts) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"HTTPS://Server.Example:443/", "https://server.example:443/"},
      {"\xC3\x80\xC3\x89\xC3\x9E\xC3\x97", "\xC3\xA0\xC3\xA9\xC3\xBE\xC3\x97"},  // ÀÉÞ×: × stays
      {"\xC4\x80\xC5\x81\xC5\xB8", "\xC4\x81\xC5\x82\xC3\xBF"},                  // ĀŁŸ
      {"\xCE\xA3\xCE\x86", "\xCF\x83\xCE\xAC"},                                  // ΣΆ
      {"\xD0\x96\xD0\x81", "\xD0\xB6\xD1\x91"},                                  // ЖЁ
      {"\xE1\xBA\x9E", "\xC3\x9F"},                                              // ẞ
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},                                          // Ａ
      {"123 _-", "123 _-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VelUnicodeString text(c.text);
    EXPECT_EQ(text.ToLower(), VelUnicodeString(c.expected));
  }
}

TEST(VelUnicodeStringTest, ConcatenationAndIndexing) {
  const VelUnicodeString left("D\xC3\xA9");
  EXPECT_EQ(left + VelUnicodeString("f"), VelUnicodeString("D\xC3\xA9" "f"));
  EXPECT_EQ("x" + left, VelUnicodeString("xD\xC3\xA9"));
  VelUnicodeString twice(left);
  twice += twice;
  EXPECT_EQ(twice, VelUnicodeString("D\xC3\xA9" "D\xC3\xA9"));
  EXPECT_EQ(left[1], U'\u00E9');
  EXPECT_EQ(left[2], U'\0');
  EXPECT_EQ(left[-1], U'\0');
}
