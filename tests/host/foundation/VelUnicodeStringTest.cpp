/*
 * Pins down VelUnicodeString as a text counted in Unicode code points whose 8-bit form is UTF-8.
 * Strict building through BuildFromUTF8 rejects malformed input and leaves the text empty, while
 * the constructors put U+FFFD in place of what is invalid. Searching, cutting, replacing and
 * indexing are checked in character positions, partly against the same operations on a
 * std::u32string. Further tests alternate reads and changes, because ConvertToChar, Characters and
 * indexing must reflect the current text whatever was read before, also when several threads read
 * at once.
 */
#include "VelString.h"
#include "VelUnicodeString.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Encodes through the caller-supplied buffer form of the conversion. A code point takes at most 4
// bytes in UTF-8, so the buffer suffices, and the extra byte keeps it from being empty for an
// empty text. The result is built with its size, so embedded NULs survive.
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
  // The cases sit on both sides of the limits of UTF-8. E0 A0 80 is U+0800, the first code point
  // that needs three bytes, whereas E0 80 AF spells U+002F in three bytes and is overlong. ED 9F
  // BF is U+D7FF, and ED A0 80 would be the surrogate U+D800. F4 90 80 80 would be U+110000, one
  // past the last code point.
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
    // Starts with content so that a failed build can be seen to empty the text instead of leaving
    // the old one in place.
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
    // The wide form must carry the same characters back, including the car at U+1F697, which lies
    // above the 16-bit range.
    EXPECT_EQ(VelUnicodeString(text.ConvertToWChar().c_str()), text);
    EXPECT_EQ(VelUnicodeString(VelString(text)), text);
  }
  EXPECT_EQ(VelUnicodeString("\xE2\x82\xAC").GetLengthInChar(), 1);
  EXPECT_EQ(VelUnicodeString("\xE2\x82\xAC")[0], U'\u20AC');
}

TEST(VelUnicodeStringTest, ConstructionReplacesEachInvalidByteAndEachInvalidWideCharacter) {
  // The literal is split because a hex escape takes every hex digit that follows, and b is one. E2
  // 82 is a cut-off sequence of two bytes and gives two U+FFFD, not one for the pair; with FF that
  // makes three replacements.
  const VelUnicodeString fromBytes("a\xE2\x82" "b\xFF");
  EXPECT_EQ(fromBytes.Characters(), std::u32string(U"a\uFFFD\uFFFDb\uFFFD"));
  // D800 is a surrogate and 110000 lies past the last code point, so neither is a character. The
  // second value needs a wchar_t wider than 16 bits.
  const wchar_t wide[] = {L'x', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), L'y', 0};
  EXPECT_EQ(VelUnicodeString(wide).Characters(), std::u32string(U"x\uFFFD\uFFFDy"));
  EXPECT_TRUE(VelUnicodeString(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(VelUnicodeStringTest, ConvertToUTF8FailsWithoutWritingWhenTheBufferIsShort) {
  const VelUnicodeString text("\xC3\xA9t\xC3\xA9");  // 3 characters, 5 bytes
  char buffer[8] = "#######";
  // The text needs 5 bytes. With 4 the call must refuse before its first write, or the marks in
  // the buffer would be partly overwritten.
  EXPECT_EQ(text.ConvertToUTF8(buffer, 4), -1);
  EXPECT_EQ(std::string(buffer), "#######");
  // A size of exactly 5 is enough, so no room is demanded for a terminating NUL. That is why the
  // next check reads the buffer with an explicit length.
  EXPECT_EQ(text.ConvertToUTF8(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "\xC3\xA9t\xC3\xA9");
}

TEST(VelUnicodeStringTest, ConvertToCharFollowsChanges) {
  // Guards against a stale 8-bit form after the text changed.
  VelUnicodeString text("ab");
  EXPECT_STREQ(text.ConvertToChar(), "ab");
  text += VelUnicodeString("c");
  EXPECT_STREQ(text.ConvertToChar(), "abc");
  // From here to ToLower the text stays three bytes long, "abc", "aBc", then "abc" again. A stale
  // form recognised by its length alone would slip through.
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
  // The result is a truth value, the reverse of strcmp: 1 means equal and 0 means different, with
  // no hint of order. Code that tests for 0 to find equality gets the opposite answer.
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
  // The result is the number of characters written, sign included, so INT_MIN gives 11. With %u
  // the bits of -1 read as 4294967295. An unsupported format gives -1 and also empties the old
  // text.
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
  // The unsigned overload must print without a sign when no format is given. A conversion to int
  // on the way would turn this value into -1.
  EXPECT_EQ(text.BuildFromNum(4294967295u), 10);
  EXPECT_EQ(text, VelUnicodeString("4294967295"));
}

TEST(VelUnicodeStringTest, ConvertToNumReadsALeadingNumberWithinRange) {
  // The results keep two failures apart: 0 when the text has no leading number or the number is
  // out of range, and -1 when the format is not supported. Trailing text is no error, so "  -7
  // apples" gives -7.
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
      {"12\xC3\xA9", "%d", 1, 12},         {"\xC3\xA9" "12", "%d", 0, 0},
      {"\xC2\xA0" "5", "%d", 0, 0},  // a no-break space is no white space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.format);
    const VelUnicodeString text(c.text);
    if (std::string(c.format) == "%u") {
      // 99 marks the output variable, which must keep its value whenever the result is not 1. With
      // %u, "-1" is refused instead of wrapping round to 4294967295.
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
  // The range is cut to the text, not moved into it: start -2 with length 3 covers positions -2 to
  // 0, and only position 0 exists. The result is one character, not three.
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
  // The needle begins at characters 2 and 15; in bytes it would be 3 and 16 because of the
  // two-byte first letter. Searching backward, start is the last position at which a match may
  // begin, so 14 finds the one at 2 and 1 finds none. A start of -1 searches from the end.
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
  // Returns the position of the replaced text, or -1 if it is absent or empty. The colon at 1
  // becomes a colon and two backslashes, which with the existing backslash makes three, and the
  // later colon stays.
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
  // Matches are taken from the left without overlap: in "aaa" the first two letters become b and
  // the last stays, giving "ba" and a count of 1. An empty search text matches nothing, which also
  // rules out an endless loop.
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
  // Here the search text is the object being changed, so it must not be read again once the change
  // has begun.
  EXPECT_EQ(self.ReplaceAll(self, "x"), 1);
  EXPECT_EQ(self, VelUnicodeString("x"));
}

TEST(VelUnicodeStringTest, ToLowerMapsCapitalsOfTheSupportedScripts) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // A letter and its small form may differ in encoded size: U+0130 takes two bytes and i takes
  // one, U+1E9E takes three bytes and U+00DF two. Later text then has to close up, and the mixed
  // rows show any byte left behind.
  const Case cases[] = {
      {"HTTPS://Server.Example:443/", "https://server.example:443/"},
      {"\xC3\x80\xC3\x89\xC3\x9E\xC3\x97", "\xC3\xA0\xC3\xA9\xC3\xBE\xC3\x97"},  // ÀÉÞ×: × stays
      {"\xC4\x80\xC5\x81\xC5\xB8", "\xC4\x81\xC5\x82\xC3\xBF"},                  // ĀŁŸ
      {"\xCE\xA3\xCE\x86", "\xCF\x83\xCE\xAC"},                                  // ΣΆ
      {"\xD0\x96\xD0\x81", "\xD0\xB6\xD1\x91"},                                  // ЖЁ
      {"\xE1\xBA\x9E", "\xC3\x9F"},                                              // ẞ
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},                                          // Ａ
      {"123 _-", "123 _-"},
      // Capitals whose small letter is shorter, after and between others.
      {"A\xC4\xB0" "B\xC3\x84\xE1\xBA\x9E" "C", "aib\xC3\xA4\xC3\x9F" "c"},  // AİBÄẞC
      {"\xC3\x89\xC4\xB0\xC3\x89", "\xC3\xA9i\xC3\xA9"},                      // ÉİÉ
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
  // Source and target are the same object, so growing the storage must not invalidate the bytes
  // still to be appended.
  twice += twice;
  EXPECT_EQ(twice, VelUnicodeString("D\xC3\xA9" "D\xC3\xA9"));
  EXPECT_EQ(left[1], U'\u00E9');
  // An index at or past the end, or below 0, reads as NUL. It is not an error, unlike a position
  // outside one of the lists.
  EXPECT_EQ(left[2], U'\0');
  EXPECT_EQ(left[-1], U'\0');
}

TEST(VelUnicodeStringTest, PositionsCountCharactersInMixedTexts) {
  // Guards against byte offsets taken for character positions, near either
  // end of a text and across runs of ASCII longer than a word.
  std::string bytes;
  // The pieces make 49 characters in 60 bytes, with encoded lengths from one to four, so byte and
  // character positions soon drift apart.
  const char* pieces[] = {"ConceptMap_", "\xC3\xA9", "\xE8\xA8\xAD\xE8\xA8\x88", "x", "\xF0\x9F\x9A\x97",
                          "0123456789abcdef", "\xC3\xA9", "ConceptMap_", "\xE2\x82\xAC", "tail"};
  for (const char* piece : pieces) bytes += piece;
  VelUnicodeString text;
  ASSERT_GT(text.BuildFromUTF8(bytes.data(), bytes.size()), 0);
  const std::u32string chars = U"ConceptMap_\u00E9\u8A2D\u8A08x\U0001F697""0123456789abcdef\u00E9ConceptMap_\u20ACtail";
  ASSERT_EQ(text.Characters(), chars);
  const int size = static_cast<int>(chars.size());
  ASSERT_EQ(text.GetLengthInChar(), size);

  // Tries every start from one before the text to one past its end, with lengths reaching two
  // characters beyond it, and compares with a slice of the plain code points.
  for (int start = -1; start <= size + 1; ++start) {
    for (int length = 0; length <= size + 2 - (start < 0 ? 0 : start); ++length) {
      SCOPED_TRACE("SubString(" + std::to_string(start) + ", " + std::to_string(length) + ")");
      const std::size_t first = static_cast<std::size_t>(start < 0 ? 0 : start > size ? size : start);
      // The end is counted from the unclamped start, so start -1 with length 3 ends at 2 and
      // yields two characters. It can be -1, hence the signed comparison below before the cast to
      // an unsigned size.
      const long long end = std::min<long long>(static_cast<long long>(start) + length, size);
      const std::u32string expected =
          end > static_cast<long long>(first) ? chars.substr(first, static_cast<std::size_t>(end) - first)
                                              : std::u32string();
      const VelUnicodeString piece = text.SubString(start, length);
      EXPECT_EQ(piece.Characters(), expected);
      EXPECT_EQ(piece.GetLengthInChar(), static_cast<int>(expected.size()));
    }
  }

  // Several needles straddle the border between ASCII and longer sequences, where a mistaken step
  // between bytes and characters would show.
  const char* needles[] = {"ConceptMap_", "\xC3\xA9", "\xE2\x82\xAC" "t", "\xF0\x9F\x9A\x97" "0", "f\xC3\xA9"};
  for (const char* needle : needles) {
    const VelUnicodeString what(needle);
    const std::u32string& whatChars = what.Characters();
    for (int start = -1; start <= size + 1; ++start) {
      SCOPED_TRACE(std::string(needle) + " from " + std::to_string(start));
      // A negative start searches from the beginning, while one past the end finds nothing.
      const std::size_t forward = start > size ? std::u32string::npos : chars.find(whatChars, start < 0 ? 0 : start);
      EXPECT_EQ(text.SearchSubString(what, start, VelUnicodeString::Forward),
                forward == std::u32string::npos ? -1 : static_cast<int>(forward));
      // A backward match cannot begin after size minus the needle's length. Negative and larger
      // starts both fall back to that position: for the 11-character needle in 49 characters it is
      // 38, from which the match at 33 is found.
      const int from = start < 0 || start > size - what.GetLengthInChar() ? size - what.GetLengthInChar() : start;
      const std::size_t backward = chars.rfind(whatChars, static_cast<std::size_t>(from));
      EXPECT_EQ(text.SearchSubString(what, start, VelUnicodeString::Backward),
                backward == std::u32string::npos ? -1 : static_cast<int>(backward));
    }
  }
  // Indexing a text whose characters were decoded, one whose were not, and
  // a long one.
  const VelUnicodeString undecoded(bytes.c_str());
  std::string longBytes;
  for (int i = 0; i < 8; ++i) longBytes += bytes;
  const VelUnicodeString longText(longBytes.c_str());
  for (int index = -1; index <= size; ++index) {
    SCOPED_TRACE(index);
    const char32_t expected = index < 0 || index >= size ? U'\0' : chars[static_cast<std::size_t>(index)];
    EXPECT_EQ(text[index], expected);
    EXPECT_EQ(undecoded[index], expected);
    // Looks into the last of eight copies, from character 343 on. Index -1 then lands on the last
    // character of the seventh copy instead of before the text, while index size is past the whole
    // text and reads as NUL.
    EXPECT_EQ(longText[7 * size + index], index < 0 ? chars[static_cast<std::size_t>(size - 1)] : expected);
  }
}

TEST(VelUnicodeStringTest, ReplacementsCountCharactersAfterAUTF8Build) {
  // Guards against a length or position that counts bytes after a change.
  const std::string bytes = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xC3\xA9t\xC3\xA9";  // "été € été"
  VelUnicodeString text;
  ASSERT_EQ(text.BuildFromUTF8(bytes.data(), bytes.size()), 9);
  // The euro sign is character 4 but starts at byte 6. Two characters replace one, so the length
  // goes from 9 to 10.
  EXPECT_EQ(text.ReplaceSubString("\xE2\x82\xAC", "\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97"), 4);
  EXPECT_EQ(text.GetLengthInChar(), 10);
  EXPECT_EQ(text.ReplaceAll("\xC3\xA9", "e"), 4);
  EXPECT_EQ(text, VelUnicodeString("ete \xF0\x9F\x9A\x97\xF0\x9F\x9A\x97 ete"));
  EXPECT_EQ(text.GetLengthInChar(), 10);
  // The last "ete" begins at character 7, which is byte 13 because each car takes four bytes.
  EXPECT_EQ(text.SearchSubString("ete", -1, VelUnicodeString::Backward), 7);
  EXPECT_EQ(text.SubString(4, 2), VelUnicodeString("\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97"));

  // The text itself as the replacement: read before it changes.
  VelUnicodeString self("a\xC3\xA9");
  // The replacement must be the old value: U+00E9 at position 1 gives way to the whole former
  // text, so two characters become three.
  EXPECT_EQ(self.ReplaceSubString("\xC3\xA9", self), 1);
  EXPECT_EQ(self, VelUnicodeString("aa\xC3\xA9"));
  EXPECT_EQ(self.GetLengthInChar(), 3);
}

TEST(VelUnicodeStringTest, InvalidBytesAreFoundInsideLongRunsOfASCII) {
  // Guards against a check that skips ASCII a word at a time and misses the
  // byte that ends the run.
  for (std::size_t at : {0u, 7u, 8u, 9u, 15u, 16u, 17u, 23u}) {
    SCOPED_TRACE(at);
    std::string bytes(24, 'a');
    bytes[at] = '\xFF';
    VelUnicodeString strict("previous");
    EXPECT_EQ(strict.BuildFromUTF8(bytes.data(), bytes.size()), -1);
    EXPECT_TRUE(strict.IsEmpty());

    std::string replaced(24, 'a');
    // One bad byte becomes the three bytes of U+FFFD, so the byte length grows by 2 while the
    // character count stays at 24.
    replaced.replace(at, 1, "\xEF\xBF\xBD");
    const VelUnicodeString lenient(bytes.c_str());
    EXPECT_EQ(lenient.ToUTF8(), replaced);
    EXPECT_EQ(lenient.GetLengthInChar(), 24);
    EXPECT_EQ(lenient[static_cast<int>(at)], U'\uFFFD');
  }
  // A sequence cut short by the end of the text, after a long run.
  const std::string cut = std::string(16, 'b') + "\xE2\x82";
  VelUnicodeString text;
  EXPECT_EQ(text.BuildFromUTF8(cut.data(), cut.size()), -1);
  EXPECT_EQ(VelUnicodeString(cut.c_str()).ToUTF8(), std::string(16, 'b') + "\xEF\xBF\xBD\xEF\xBF\xBD");
  // The route through VelString must also replace each of the two leftover bytes: 16 letters plus
  // 2 replacements make 18.
  EXPECT_EQ(VelUnicodeString(VelString(cut)).GetLengthInChar(), 18);
}

TEST(VelUnicodeStringTest, EmbeddedNulIsACharacterLikeAnyOther) {
  // The length is given because a plain literal would end at the first NUL. The six bytes hold
  // five characters, as U+00E9 takes two.
  const std::string bytes("a\0\xC3\xA9\0b", 6);
  VelUnicodeString text;
  ASSERT_EQ(text.BuildFromUTF8(bytes.data(), bytes.size()), 5);
  EXPECT_EQ(text.Characters(), std::u32string(U"a\0\u00E9\0b", 5));
  EXPECT_EQ(text.ToUTF8(), bytes);
  EXPECT_EQ(text.Bytes(), bytes);
  EXPECT_EQ(Utf8Of(text), bytes);
  EXPECT_EQ(text.ConvertToWChar(), std::wstring(L"a\0\u00E9\0b", 5));
  EXPECT_EQ(text[3], U'\0');
  EXPECT_EQ(text[4], U'b');
  EXPECT_EQ(text.SearchSubString("b"), 4);
  EXPECT_EQ(text.SubString(2, 3).ToUTF8(), std::string("\xC3\xA9\0b", 4));
  EXPECT_EQ(VelString(text).Bytes(), bytes);
  // Ordered and compared over the whole text, not up to the first NUL.
  const VelUnicodeString prefix("a");
  EXPECT_TRUE(prefix < text);
  EXPECT_NE(prefix, text);
  // A comparison based on C strings would stop at the NUL and call the two texts equal.
  EXPECT_EQ(prefix.Compare(text), 0);
}

TEST(VelUnicodeStringTest, TextsMadeInEveryWayCompareByTheirCharacters) {
  // Guards against equality or order that depends on how a text was made.
  const std::string bytes = "Kl\xC3\xA4pp \xF0\x9F\x94\xA9";
  VelUnicodeString built;
  ASSERT_EQ(built.BuildFromUTF8(bytes.data(), bytes.size()), 7);
  const wchar_t wide[] = {L'K', L'l', 0xE4, L'p', L'p', L' ', static_cast<wchar_t>(0x1F529), 0};
  VelUnicodeString decoded(bytes.c_str());
  (void)decoded.Characters();  // a text whose characters were decoded
  // One seven-character text reached by strict and lenient building, from wide characters, through
  // VelString, and by joining, cutting and lower-casing. Comparing each form with each other also
  // shows that whether a text was decoded beforehand makes no difference.
  const VelUnicodeString forms[] = {
      built,
      decoded,
      VelUnicodeString(wide),
      VelUnicodeString(VelString(bytes)),
      VelUnicodeString("Kl\xC3\xA4") + VelUnicodeString("pp \xF0\x9F\x94\xA9"),
      VelUnicodeString("<Kl\xC3\xA4pp \xF0\x9F\x94\xA9>").SubString(1, 7),
      VelUnicodeString("K") + VelUnicodeString("L\xC3\x84PP \xF0\x9F\x94\xA9").ToLower(),
  };
  for (const VelUnicodeString& a : forms) {
    for (const VelUnicodeString& b : forms) {
      EXPECT_EQ(a.Compare(b), 1);
      EXPECT_TRUE(a == b);
      EXPECT_FALSE(a < b);
    }
    EXPECT_EQ(a.Characters(), std::u32string(U"Kl\u00E4pp \U0001F529"));
    EXPECT_STREQ(a.ConvertToChar(), bytes.c_str());
  }
  // Code point order, across encoded lengths.
  const char* ascending[] = {"", "\x7F", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xEF\xBF\xBD", "\xF0\x90\x80\x80",
                             "\xF4\x8F\xBF\xBF"};
  for (std::size_t i = 0; i + 1 < sizeof ascending / sizeof *ascending; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(VelUnicodeString(ascending[i]) < VelUnicodeString(ascending[i + 1]));
    EXPECT_FALSE(VelUnicodeString(ascending[i + 1]) < VelUnicodeString(ascending[i]));
  }
}

TEST(VelUnicodeStringTest, DecodedCharactersFollowEveryChange) {
  // Guards against characters decoded before a change being handed out after
  // it.
  VelUnicodeString text("\xC3\xA9t\xC3\xA9");
  // This read is part of the setup: it makes the text decode its characters, so the next change
  // meets a decoded form that it has to drop. The reads after the later changes do the same for
  // the step that follows them.
  EXPECT_EQ(text.Characters(), U"\u00E9t\u00E9");
  EXPECT_EQ(text[2], U'\u00E9');
  text += text;
  EXPECT_EQ(text.Characters(), U"\u00E9t\u00E9\u00E9t\u00E9");
  EXPECT_EQ(text[5], U'\u00E9');
  text.ReplaceAll("t", "\xE2\x82\xAC");
  EXPECT_EQ(text.Characters(), U"\u00E9\u20AC\u00E9\u00E9\u20AC\u00E9");
  text.ReplaceSubString("\xC3\xA9", "A");
  EXPECT_EQ(text.Characters(), U"A\u20AC\u00E9\u00E9\u20AC\u00E9");
  text.ToLower();
  EXPECT_EQ(text.Characters(), U"a\u20AC\u00E9\u00E9\u20AC\u00E9");
  const std::string bytes = "\xC3\x89";
  text.BuildFromUTF8(bytes.data(), bytes.size());
  EXPECT_EQ(text.Characters(), U"\u00C9");
  text.BuildFromNum(-5);
  EXPECT_EQ(text.Characters(), U"-5");
  VelUnicodeString other("\xE8\xA8\xAD");
  (void)other.Characters();
  text = other;
  EXPECT_EQ(text.Characters(), U"\u8A2D");
  text = VelUnicodeString("z");
  EXPECT_EQ(text.Characters(), U"z");
  // The source was decoded before the move, so both its text and its decoded characters have to
  // leave it. The empty checks on other would expose characters left behind.
  VelUnicodeString moved(std::move(other));
  EXPECT_EQ(moved.Characters(), U"\u8A2D");
  EXPECT_TRUE(other.IsEmpty());  // NOLINT: the moved-from text is empty
  EXPECT_EQ(other.Characters(), U"");
  EXPECT_EQ(other.GetLengthInChar(), 0);
  text = std::move(moved);
  EXPECT_EQ(text.Characters(), U"\u8A2D");
  EXPECT_EQ(moved.GetLengthInChar(), 0);  // NOLINT: the moved-from text is empty
  EXPECT_STREQ(moved.ConvertToChar(), "");
}

TEST(VelUnicodeStringTest, EmptyTextsInEveryForm) {
  VelUnicodeString fromNothing;
  // A null pointer with size 0 is a valid empty text, but with size 3 it is an error and gives -1.
  // Both leave the text empty.
  EXPECT_EQ(fromNothing.BuildFromUTF8(nullptr, 0), 0);
  VelUnicodeString fromNull;
  EXPECT_EQ(fromNull.BuildFromUTF8(nullptr, 3), -1);
  std::string none;
  VelUnicodeString adopted("previous");
  EXPECT_EQ(adopted.BuildFromUTF8(std::move(none)), 0);
  const VelUnicodeString texts[] = {VelUnicodeString(), VelUnicodeString(""), fromNothing, fromNull, adopted,
                                    VelUnicodeString(L""), VelUnicodeString("abc").SubString(1, 0)};
  for (const VelUnicodeString& text : texts) {
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(text.GetLengthInChar(), 0);
    EXPECT_STREQ(text.ConvertToChar(), "");
    EXPECT_EQ(text.ConvertToWChar(), L"");
    EXPECT_EQ(text.Characters(), U"");
    EXPECT_EQ(text[0], U'\0');
    EXPECT_EQ(text.SearchSubString("a"), -1);
    EXPECT_EQ(text.SearchSubString("a", -1, VelUnicodeString::Backward), -1);
    EXPECT_TRUE(text.SubString(0, 5).IsEmpty());
    EXPECT_EQ(text, VelUnicodeString());
    // Works on a copy because ToLower and ReplaceAll change the object they are called on, and the
    // array holds constants.
    VelUnicodeString copy(text);
    EXPECT_TRUE(copy.ToLower().IsEmpty());
    EXPECT_EQ(copy.ReplaceAll("a", "b"), 0);
  }
}

TEST(VelUnicodeStringTest, BuildFromUTF8TakesOverTheBytesOnlyWhenValid) {
  std::string bytes = "caf\xC3\xA9";
  VelUnicodeString text("previous");
  EXPECT_EQ(text.BuildFromUTF8(std::move(bytes)), 4);
  EXPECT_EQ(text, VelUnicodeString("caf\xC3\xA9"));
  EXPECT_TRUE(bytes.empty());  // NOLINT: the bytes went to the text
  // E9 announces a three-byte sequence and nothing follows it, so the build fails. The caller's
  // string is emptied all the same and cannot serve for a second attempt with another encoding.
  std::string invalid = "caf\xE9";
  EXPECT_EQ(text.BuildFromUTF8(std::move(invalid)), -1);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(invalid.empty());  // NOLINT: emptied either way
  // Its own bytes as the source.
  VelUnicodeString self("\xE2\x82\xAC 5");
  // The pointer leads into the text being rebuilt, so its old bytes must stay readable until the
  // new content has been taken from them.
  EXPECT_EQ(self.BuildFromUTF8(self.ConvertToChar(), self.Bytes().size()), 3);
  EXPECT_EQ(self, VelUnicodeString("\xE2\x82\xAC 5"));
}

TEST(VelUnicodeStringTest, ConvertToWCharGivesOneWideCharacterPerCharacter) {
  const VelUnicodeString text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "0123456789");
  // U+1F600 fits one element only where wchar_t is wider than 16 bits. Fourteen characters must
  // give fourteen elements, with ten ASCII digits behind the longer sequences.
  const std::wstring expected = {L'a', 0xE9, 0x20AC, static_cast<wchar_t>(0x1F600), L'0', L'1', L'2', L'3', L'4',
                                 L'5', L'6', L'7', L'8', L'9'};
  EXPECT_EQ(text.ConvertToWChar(), expected);
}

TEST(VelUnicodeStringTest, ConcurrentReadersOfOneTextGetTheSameCharacters) {
  // Guards against readers that decode at once losing or leaking a decoded
  // form (the leak checker sees the one that was not kept).
  const std::string bytes = std::string(1000, 'x') + "\xC3\xA9\xE8\xA8\xAD";
  for (int round = 0; round < 20; ++round) {
    // A fresh text in each round gives the readers another chance to meet at the first decoding; a
    // text kept from an earlier round would already be decoded.
    const VelUnicodeString text(bytes.c_str());
    std::vector<const std::u32string*> seen(8, nullptr);
    std::vector<char32_t> last(8, 0);
    std::vector<std::thread> readers;
    for (std::size_t r = 0; r < seen.size(); ++r) {
      readers.emplace_back([&, r] {
        // Keeps the address, not a copy, so that the check after the joins can show that all
        // readers were given the same decoded object. The address stays valid because the text
        // outlives the threads.
        seen[r] = &text.Characters();
        // Character 1001 is the last one, after 1000 letters and U+00E9, so a reader that saw a
        // partly decoded text would get a wrong value here.
        last[r] = text[1001];
      });
    }
    for (std::thread& reader : readers) reader.join();
    for (std::size_t r = 0; r < seen.size(); ++r) {
      EXPECT_EQ(seen[r], seen[0]);
      EXPECT_EQ(last[r], U'\u8A2D');
    }
    EXPECT_EQ(seen[0]->size(), 1002u);
  }
}
