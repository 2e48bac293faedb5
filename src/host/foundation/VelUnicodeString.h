// VelUnicodeString: the host's Unicode text.
//
// A text is a sequence of Unicode code points ("characters"); every position
// and length is counted in characters. The host's 8-bit form of a text is
// UTF-8: ConvertToChar and CastToCharPtr give UTF-8, and construction from a
// C text reads UTF-8. Texts are values: copies never share storage.
//
// The text is held in its UTF-8 form, checked once when it is made, so the
// 8-bit forms are handed out without conversion; the characters one by one
// are decoded only where an operation needs them. Costs: the length and
// IsEmpty take constant time; in a text that is not all ASCII, SubString,
// the searches and operator[] walk its bytes from the nearer end to reach a
// position, except that operator[] on a text of more than 256 bytes decodes
// the whole text once, as Characters() does, and then takes constant time.
//
// Threads: a string is changed by one thread at a time; its const operations
// may run on several threads at once while nobody changes it (Characters()
// decodes at most once per state, whichever reader comes first).
#pragma once

#include "VelHostExport.h"

#include <atomic>
#include <cstddef>
#include <string>

class VelString;

class DESIGNMAP_HOST_API VelUnicodeString {
 public:
  // Search direction of SearchSubString.
  enum SearchMode { Backward = 0, Forward = 1 };

  VelUnicodeString();
  // From an 8-bit C text (UTF-8). A null pointer gives the empty text. Bytes
  // that are not valid UTF-8 become U+FFFD, one per invalid byte.
  VelUnicodeString(const char* text);  // NOLINT: implicit like the host's
  // From an 8-bit text (UTF-8), as above.
  explicit VelUnicodeString(const VelString& text);
  // From a wide C text: each wchar_t is one character (invalid code points
  // become U+FFFD).
  explicit VelUnicodeString(const wchar_t* text);
  VelUnicodeString(const VelUnicodeString&);
  VelUnicodeString(VelUnicodeString&&) noexcept;
  VelUnicodeString& operator=(const VelUnicodeString&);
  VelUnicodeString& operator=(VelUnicodeString&&) noexcept;
  ~VelUnicodeString();

  // Replaces the text by the decoding of length bytes of UTF-8. Returns the
  // number of characters on success; a negative value on invalid UTF-8
  // (stray continuation bytes, truncated sequences, overlong forms,
  // surrogates, code points above U+10FFFF), leaving the text empty.
  int BuildFromUTF8(const char* bytes, std::size_t length);
  // The same for the bytes of bytes, which the text takes over on success
  // (bytes is left empty either way).
  int BuildFromUTF8(std::string&& bytes);
  // Writes the UTF-8 form without terminator into buffer. Returns the number
  // of bytes written, or -1 when it does not fit in bufferSize bytes (nothing
  // is written then). Four bytes per character always suffice.
  int ConvertToUTF8(char* buffer, std::size_t bufferSize) const;

  // The UTF-8 form as a NUL-terminated C text, owned by this string and
  // valid until the string next changes or is destroyed.
  const char* ConvertToChar() const;
  const char* CastToCharPtr() const;
  // The wide form (one wchar_t per character).
  std::wstring ConvertToWChar() const;
  // The UTF-8 form as a standard string.
  std::string ToUTF8() const;
  // The UTF-8 form (without terminator in its size), owned by this string and
  // valid until the string next changes or is destroyed.
  const std::string& Bytes() const { return utf8_; }

  // Replaces the text by value printed with format, which is "%d" or "%u"
  // (as printf prints it: -1 with "%u" gives 4294967295). Returns the number
  // of characters, or -1 (text empty) for another format.
  int BuildFromNum(int value, const char* format = "%d");
  int BuildFromNum(unsigned int value, const char* format = "%u");
  // Reads the text as a number with format "%d" or "%u": leading white space,
  // then an optional sign ("+" or "-" for "%d", "+" only for "%u"), then
  // decimal digits; what follows the digits is ignored. Returns 1 and sets
  // value on success; 0, value untouched, when the text does not start with a
  // number or the number is outside the format's range (int for "%d",
  // unsigned int for "%u"); -1 for another format.
  int ConvertToNum(int* value, const char* format = "%d") const;
  int ConvertToNum(unsigned int* value, const char* format = "%u") const;

  int GetLengthInChar() const;
  bool IsEmpty() const;

  // The length characters from start; the range is clamped to the text, and a
  // length of 0 or less gives the empty text.
  VelUnicodeString SubString(int start, int length) const;
  // Position of the first occurrence of text at or after start (Forward), or
  // of the last one that begins at or before start (Backward; a negative start
  // means from the end). -1 when absent, when text is empty, or when start
  // lies beyond the end for a forward search.
  int SearchSubString(const VelUnicodeString& text, int start = 0, int mode = Forward) const;
  // Replaces the first occurrence of oldText by newText. Returns the position
  // replaced, or -1 when oldText does not occur (or is empty).
  int ReplaceSubString(const VelUnicodeString& oldText, const VelUnicodeString& newText);
  // Replaces every occurrence, scanning left to right without rescanning the
  // inserted text. Returns the number of replacements (0 when oldText is
  // empty).
  int ReplaceAll(const VelUnicodeString& oldText, const VelUnicodeString& newText);
  // Turns the text to lower case in place: the capitals of ASCII, Latin-1,
  // Latin Extended-A, Latin Extended Additional, Greek, Cyrillic, Armenian and
  // the full-width Latin letters get their one-to-one small letter; every
  // other character stays. Returns this string.
  VelUnicodeString& ToLower();

  // 0 when the texts differ, 1 when they are equal (the host's convention).
  int Compare(const VelUnicodeString& other) const;
  bool operator==(const VelUnicodeString& other) const;
  bool operator!=(const VelUnicodeString& other) const;
  // Code point order, so that texts can key ordered containers.
  bool operator<(const VelUnicodeString& other) const;

  VelUnicodeString& operator+=(const VelUnicodeString& other);
  VelUnicodeString operator+(const VelUnicodeString& other) const;
  friend DESIGNMAP_HOST_API VelUnicodeString operator+(const char* left, const VelUnicodeString& right);

  // The character at index (0-based); 0 outside the text.
  char32_t operator[](int index) const;

  // The characters themselves, owned by this string and valid until the
  // string next changes or is destroyed.
  const std::u32string& Characters() const;

 private:
  bool IsAscii() const { return length_ == utf8_.size(); }
  // Byte offset of the character at index (at most the length), and the
  // index of the character that starts at byte offset.
  std::size_t ByteOffsetOf(std::size_t index) const;
  std::size_t IndexOfByte(std::size_t offset) const;
  void AssignLenient(const char* bytes, std::size_t length);
  void AssignAscii(std::string text);
  // Drops the decoded characters: called by every change.
  void Forget();

  std::string utf8_;        // always valid UTF-8
  std::size_t length_ = 0;  // number of characters in utf8_
  mutable std::atomic<std::u32string*> chars_{nullptr};  // decoded on first need
};
