// UTF-8 encoding and decoding of code point sequences (internal to the
// foundation library).
#pragma once

#include <cstddef>
#include <string>

namespace VelUTF8 {

// Decodes length bytes. Returns false on invalid UTF-8 (stray continuation
// bytes, truncated sequences, overlong forms, surrogates, code points above
// U+10FFFF); out is then cleared.
bool DecodeStrict(const char* bytes, std::size_t length, std::u32string& out);

// Decodes length bytes, turning each byte that does not start a valid
// sequence into U+FFFD.
std::u32string DecodeLenient(const char* bytes, std::size_t length);

// Appends the UTF-8 form of valid code points.
void Append(const std::u32string& chars, std::string& out);

// Number of bytes of the UTF-8 form of valid code points.
std::size_t EncodedSize(const std::u32string& chars);

// A Unicode scalar value: at most U+10FFFF and not a surrogate.
constexpr bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace VelUTF8
