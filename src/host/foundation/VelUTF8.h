// UTF-8 checking, encoding and decoding (internal to the foundation
// library).
//
// "Valid UTF-8" excludes stray continuation bytes, truncated sequences,
// overlong forms, surrogates and code points above U+10FFFF. The functions
// that take "valid" bytes rely on that and do not check again.
#pragma once

#include <cstddef>
#include <string>

namespace VelUTF8 {

// A Unicode scalar value: at most U+10FFFF and not a surrogate.
constexpr bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Number of leading bytes of bytes[0, length) that are valid UTF-8 and end
// on a character boundary (length when all of them are); chars receives the
// number of characters in them.
std::size_t ValidPrefix(const char* bytes, std::size_t length, std::size_t& chars);

// Appends length bytes to out, each byte that does not start a valid
// sequence replaced by the UTF-8 form of U+FFFD. Returns the number of
// characters appended.
std::size_t AppendLenient(const char* bytes, std::size_t length, std::string& out);

// Writes the UTF-8 form of the scalar value c to out; returns its number of
// bytes (1 to 4).
std::size_t Encode(char32_t c, char* out);

// Appends the UTF-8 form of the scalar value c.
void Append(char32_t c, std::string& out);

// Number of bytes of the sequence that the lead byte of valid UTF-8 opens.
constexpr std::size_t SequenceLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The character whose valid sequence starts at bytes; size receives the
// number of its bytes.
char32_t DecodeValid(const char* bytes, std::size_t& size);

// Writes the characters of valid UTF-8 to out, which has room for all of
// them (CountCharacters).
void DecodeValid(const char* bytes, std::size_t length, char32_t* out);

// Number of characters in valid UTF-8.
std::size_t CountCharacters(const char* bytes, std::size_t length);

// Byte offset, in valid UTF-8 of length bytes, of the character count
// characters after the one at byte offset from (length when the text ends
// before it).
std::size_t Advance(const char* bytes, std::size_t length, std::size_t from, std::size_t count);

// Byte offset, in valid UTF-8, of the character count characters before byte
// offset to, a character boundary (0 when the text starts after it).
std::size_t Retreat(const char* bytes, std::size_t to, std::size_t count);

}  // namespace VelUTF8
