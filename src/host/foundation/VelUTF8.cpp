#include "VelUTF8.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the sequence starting at bytes[i]. Returns its length in bytes, or
// 0 when it is not a valid sequence.
std::size_t DecodeOne(const unsigned char* bytes, std::size_t length, std::size_t i, char32_t& cp) {
  const unsigned char b0 = bytes[i];
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t size;
  // The range allowed for the second byte rules out overlong forms (E0, F0),
  // surrogates (ED) and values above U+10FFFF (F4).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b0 < 0xC2) {
    return 0;  // a continuation byte, or an overlong two-byte lead (C0, C1)
  } else if (b0 < 0xE0) {
    size = 2;
    cp = b0 & 0x1F;
  } else if (b0 < 0xF0) {
    size = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 < 0xF5) {
    size = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (length - i < size) return 0;
  const unsigned char b1 = bytes[i + 1];
  if (b1 < low || b1 > high) return 0;
  cp = (cp << 6) | (b1 & 0x3F);
  for (std::size_t k = 2; k < size; ++k) {
    const unsigned char b = bytes[i + k];
    if (!IsContinuation(b)) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  return size;
}

}  // namespace

namespace VelUTF8 {

bool DecodeStrict(const char* bytes, std::size_t length, std::u32string& out) {
  out.clear();
  if (length == 0) return true;
  if (bytes == nullptr) return false;
  const auto* u = reinterpret_cast<const unsigned char*>(bytes);
  out.reserve(length);
  for (std::size_t i = 0; i < length;) {
    char32_t cp = 0;
    const std::size_t size = DecodeOne(u, length, i, cp);
    if (size == 0) {
      out.clear();
      return false;
    }
    out.push_back(cp);
    i += size;
  }
  return true;
}

std::u32string DecodeLenient(const char* bytes, std::size_t length) {
  std::u32string out;
  if (bytes == nullptr) return out;
  const auto* u = reinterpret_cast<const unsigned char*>(bytes);
  out.reserve(length);
  for (std::size_t i = 0; i < length;) {
    char32_t cp = 0;
    const std::size_t size = DecodeOne(u, length, i, cp);
    if (size == 0) {
      out.push_back(kReplacement);
      ++i;
    } else {
      out.push_back(cp);
      i += size;
    }
  }
  return out;
}

void Append(const std::u32string& chars, std::string& out) {
  for (char32_t c : chars) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

std::size_t EncodedSize(const std::u32string& chars) {
  std::size_t size = 0;
  for (char32_t c : chars) size += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  return size;
}

}  // namespace VelUTF8
