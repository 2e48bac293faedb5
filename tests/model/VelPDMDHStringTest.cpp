#include "VelPDMDHString.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(const VelPDMDHString& s) { return std::string(s.ToCharString(), s.Size()); }

VelPDMDHString Bytes(const std::string& bytes) {
  return VelPDMDHString(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

constexpr unsigned int kNotFound = 0xFFFFFFFFu;

TEST(VelPDMDHString, BuffersFollowTheAllocationTable) {
  VelPDMDHString empty;
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_EQ(empty.Capacity(), 10u);
  EXPECT_STREQ(empty.ToCharString(), "");

  VelPDMDHString abc("abc");
  EXPECT_EQ(abc.Size(), 3u);
  EXPECT_EQ(abc.Capacity(), 3u);

  VelPDMDHString copy(abc);
  EXPECT_EQ(copy.Capacity(), 4u);
  VelPDMDHString assigned;
  assigned = abc;
  EXPECT_EQ(assigned.Capacity(), 4u);

  // "abc" has capacity 3, so appending one byte (length 4) must grow to 2*4+12.
  abc += "d";
  EXPECT_EQ(Text(abc), "abcd");
  EXPECT_EQ(abc.Capacity(), 20u);
  abc += "efgh";  // fits: written in place
  EXPECT_EQ(abc.Capacity(), 20u);

  VelPDMDHString part;
  VelPDMDHString("hello").SubStringFirstLast(1, 3, part);
  EXPECT_EQ(Text(part), "ell");
  EXPECT_EQ(part.Capacity(), 4u);

  VelPDMDHString escaped("a\"b");
  escaped.RemoveControlCharacters();
  EXPECT_EQ(escaped.Capacity(), 7u);

  VelPDMDHString number;
  number.SetToUnsignedInt(12345);
  EXPECT_EQ(number.Capacity(), 6u);
}

TEST(VelPDMDHString, ComparesByteForByte) {
  EXPECT_TRUE(VelPDMDHString() == VelPDMDHString(""));
  EXPECT_FALSE(VelPDMDHString("abc") == VelPDMDHString("abcd"));
  EXPECT_FALSE(VelPDMDHString("abc") == VelPDMDHString("ABC"));
  EXPECT_FALSE(Bytes(std::string("a\0b", 3)) == Bytes(std::string("a\0c", 3)));
  EXPECT_TRUE(Bytes(std::string("a\0b", 3)) == Bytes(std::string("a\0b", 3)));
}

TEST(VelPDMDHString, AppendsAndConcatenates) {
  VelPDMDHString s("ab");
  s += s;  // appending a string to itself doubles it
  EXPECT_EQ(Text(s), "abab");
  s += s;
  EXPECT_EQ(Text(s), "abababab");

  const VelPDMDHString left("left");
  const VelPDMDHString both = left + VelPDMDHString("-right");
  EXPECT_EQ(Text(both), "left-right");
  EXPECT_EQ(Text(left + "!"), "left!");
  EXPECT_EQ(Text(left), "left");

  VelPDMDHString self("x");
  self = self;
  EXPECT_EQ(Text(self), "x");
}

TEST(VelPDMDHString, ManyOneByteAppendsReallocateOnlyAHandfulOfTimes) {
  VelPDMDHString s;
  int reallocations = 0;
  for (int i = 0; i < 1000; ++i) {
    const char* before = s.ToCharString();
    s += "x";
    if (s.ToCharString() != before) ++reallocations;
  }
  EXPECT_EQ(s.Size(), 1000u);
  EXPECT_LE(reallocations, 8);
}

TEST(VelPDMDHString, FindSkipsEscapedCharacters) {
  struct Case {
    std::string text;
    unsigned int start;
    char ch;
    unsigned int expected;
  };
  const std::vector<Case> cases = {
      {"\\\"a\"", 0, '"', 3},   // the escaped quote at 1 is skipped
      {"abc", 0, 'c', 2},
      {"abc", 3, 'a', kNotFound},  // start at the length
      {"abc", 7, 'a', kNotFound},
      {"abc", 0, 'z', kNotFound},
      {"a\\b", 0, '\\', 1},     // a backslash itself can be found
      {"\\\\\"", 0, '"', 2},    // escaped backslash, then a real quote
      {"", 0, 'a', kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Bytes(c.text).Find(c.start, c.ch), c.expected);
  }
}

TEST(VelPDMDHString, FindMatchClosesTheToken) {
  struct Case {
    std::string text;
    unsigned int position;
    unsigned int expected;
  };
  const std::vector<Case> cases = {
      {"{\"a\":\"}\"}", 0, 8},        // braces inside quotes do not count
      {"[{\"a\":[\"x\"]}]", 0, 12},   // array holding an object holding an array
      {"{\"a\":\"b\"", 0, kNotFound},  // object never closes
      {"abc", 0, kNotFound},          // a letter opens nothing
      {"\"abc", 0, kNotFound},        // quote never closed
      {"\"a\\\"b\"", 0, 5},           // escaped quote inside
      {"{\"a\\\\\":\"}\"}", 0, 10},   // key ends with an escaped backslash
      {"{[}}", 0, 3},                 // one depth counter: "}" closes the "["
      {"x{}", 1, 2},
      {"{\"a", 0, kNotFound},         // quoted text not closed before the end
      {"{}", 5, kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Bytes(c.text).FindMatch(c.position), c.expected);
  }
}

TEST(VelPDMDHString, SubStringFirstLast) {
  const VelPDMDHString text("abcdef");
  VelPDMDHString r("old");
  text.SubStringFirstLast(2, 1, r);
  EXPECT_EQ(Text(r), "");
  text.SubStringFirstLast(0, text.Size() - 1, r);
  EXPECT_EQ(Text(r), "abcdef");
  text.SubStringFirstLast(5, 5, r);
  EXPECT_EQ(Text(r), "f");
  // Out of range positions are clamped to the text instead of read past it.
  text.SubStringFirstLast(3, 100, r);
  EXPECT_EQ(Text(r), "def");
  VelPDMDHString().SubStringFirstLast(0, 0, r);
  EXPECT_EQ(Text(r), "");
}

TEST(VelPDMDHString, DecimalConversions) {
  struct Case {
    unsigned int value;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0, "0"}, {7, "7"}, {10, "10"}, {99, "99"}, {100, "100"}, {1000000000u, "1000000000"},
      {999999999u, "999999999"}, {4294967295u, "4294967295"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VelPDMDHString s("junk");
    s.SetToUnsignedInt(c.value);
    EXPECT_EQ(Text(s), c.text);
    EXPECT_EQ(s.ConvertToUnsignedInt(), c.value);
    EXPECT_EQ(Text(VelPDMDHString(c.value)), c.text);
  }
  EXPECT_EQ(VelPDMDHString("123").ConvertToUnsignedInt(), 123u);
  EXPECT_EQ(VelPDMDHString("").ConvertToUnsignedInt(), 0u);
  EXPECT_EQ(VelPDMDHString("4294967296").ConvertToUnsignedInt(), 0u);  // modulo 2^32
}

TEST(VelPDMDHString, EscapesTheSevenCharactersAndOtherControlBytes) {
  // Guards against a raw control byte in a stored value, which makes the map text invalid JSON.
  const VelPDMDHString raw("\b\t\n\f\r\"\\/\x01" "a\x1f");
  const VelPDMDHString safe = VelPDMDHString::MakeSafe(raw);
  EXPECT_EQ(Text(safe), "\\b\\t\\n\\f\\r\\\"\\\\/\\u0001a\\u001f");
  EXPECT_EQ(Text(raw), "\b\t\n\f\r\"\\/\x01" "a\x1f");  // MakeSafe leaves its argument

  VelPDMDHString restored(safe);
  restored.RestoreControlCharacters();
  EXPECT_TRUE(restored == raw);
}

TEST(VelPDMDHString, RestoreControlCharactersDecodesEveryEscape) {
  struct Case {
    std::string escaped;
    std::string restored;
  };
  const std::vector<Case> cases = {
      {"\\/", "/"},
      {"\\\"x\\\\", "\"x\\"},
      {"a\\qb", std::string("a\0b", 3)},  // an unknown escape becomes a NUL byte
      {"\\u0041\\u00e9\\u20ac\\ud83d\\ude00", "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"x\\u12", std::string("x\0" "12", 4)},  // too few digits: an unknown escape
      {"end\\", "end\\"},                  // a lone final backslash stays
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escaped);
    VelPDMDHString s = Bytes(c.escaped);
    s.RestoreControlCharacters();
    EXPECT_EQ(Text(s), c.restored);
  }
}

TEST(VelPDMDHString, EscapeRoundTripsEveryByteButNul) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  VelPDMDHString s = Bytes(all);
  s.RemoveControlCharacters();
  s.RestoreControlCharacters();
  EXPECT_EQ(Text(s), all);
}

TEST(VelPDMDHString, RemoveJsonWhitespaceKeepsOnlyStructureAndQuotedTexts) {
  struct Case {
    std::string text;
    std::string compact;
  };
  const std::vector<Case> cases = {
      {"{ \"a\" : \"b c\" ,\n \"d\" : [ \"x\" , true ] }", "{\"a\":\"b c\",\"d\":[\"x\",]}"},
      {"[\"a\\\\\" , \"b\"]", "[\"a\\\\\",\"b\"]"},   // escaped backslash closes at the quote
      {"[\"a\\\" ]\"]", "[\"a\\\" ]\"]"},           // escaped quote keeps the text open
      {"{\"n\": 12, \"t\": null}", "{\"n\":,\"t\":}"},  // unquoted values vanish
      {"\r\n\t ", ""},
      {"", ""},
      {"\"unterminated \\", "\"unterminated \\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VelPDMDHString s = Bytes(c.text);
    s.RemoveJsonWhitespace();
    EXPECT_EQ(Text(s), c.compact);
    EXPECT_EQ(s.ToCharString()[s.Size()], '\0');
  }
}

TEST(VelPDMDHString, SetAdoptsTheBuffer) {
  char* buffer = new char[8];
  buffer[0] = 'o';
  buffer[1] = 'k';
  buffer[2] = '\0';
  VelPDMDHString s("previous");
  s.Set(2, 8, buffer);
  EXPECT_EQ(s.ToCharString(), buffer);
  EXPECT_EQ(Text(s), "ok");
  EXPECT_EQ(s.Capacity(), 8u);
}

TEST(VelPDMDHString, FromFileReadsAtMostTenMillionBytes) {
  TempDir dir;
  VelPDMDHString s("stale");
  s.FromFile(dir.File("missing.txt").c_str());
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_STREQ(s.ToCharString(), "");

  dir.Write("small.txt", std::string("a\0b\xff", 4));
  s.FromFile(dir.File("small.txt").c_str());
  EXPECT_EQ(Text(s), std::string("a\0b\xff", 4));  // bytes as they are, no decoding
  EXPECT_EQ(s.Capacity(), 10000000u);

  std::string big(10000005, 'x');
  big[9999999] = 'L';
  big[10000000] = 'C';
  dir.Write("big.txt", big);
  s.FromFile(dir.File("big.txt").c_str());
  EXPECT_EQ(s.Size(), 10000000u);
  EXPECT_EQ(s[9999999], 'L');
  EXPECT_EQ(s[10000000], '\0');
}

TEST(VelPDMDHString, ToFileWritesTheTextAsUtf8) {
  TempDir dir;
  VelPDMDHString("{\"name\":\"Kl\xc3\xa4pp\"}").ToFile(dir.File("map.json").c_str());
  EXPECT_EQ(dir.Read("map.json"), "{\"name\":\"Kl\xc3\xa4pp\"}");
  // A folder that does not exist: nothing is reported and nothing is written.
  VelPDMDHString("x").ToFile(dir.File("no/such/folder.json").c_str());
  EXPECT_FALSE(dir.Exists("no"));
}

}  // namespace
