#include "VelUTF8.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length in bytes of the valid sequence starting at bytes[i], or 0 when it
// is not a valid sequence.
std::size_t SequenceAt(const unsigned char* bytes, std::size_t length, std::size_t i) {
  const unsigned char b0 = bytes[i];
  if (b0 < 0x80) return 1;
  std::size_t size;
  // The range allowed for the second byte rules out overlong forms (E0, F0),
  // surrogates (ED) and values above U+10FFFF (F4).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b0 < 0xC2) {
    return 0;  // a continuation byte, or an overlong two-byte lead (C0, C1)
  } else if (b0 < 0xE0) {
    size = 2;
  } else if (b0 < 0xF0) {
    size = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 < 0xF5) {
    size = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (length - i < size) return 0;
  const unsigned char b1 = bytes[i + 1];
  if (b1 < low || b1 > high) return 0;
  for (std::size_t k = 2; k < size; ++k) {
    if (!IsContinuation(bytes[i + k])) return 0;
  }
  return size;
}

// Eight bytes that all are ASCII: no high bit set.
bool AllAscii(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return (word & 0x8080808080808080ull) == 0;
}

}  // namespace

namespace VelUTF8 {

std::size_t ValidPrefix(const char* bytes, std::size_t length, std::size_t& chars) {
  chars = 0;
  if (bytes == nullptr) return 0;
  const auto* u = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t i = 0;
  std::size_t count = 0;
  while (i < length) {
    // Map texts, names and paths are mostly ASCII: runs of it are checked a
    // word at a time.
    while (length - i >= 8 && AllAscii(u + i)) {
      i += 8;
      count += 8;
    }
    if (i == length) break;
    const std::size_t size = SequenceAt(u, length, i);
    if (size == 0) break;
    i += size;
    ++count;
  }
  chars = count;
  return i;
}

std::size_t AppendLenient(const char* bytes, std::size_t length, std::string& out) {
  if (bytes == nullptr) return 0;
  std::size_t total = 0;
  std::size_t i = 0;
  while (i < length) {
    std::size_t chars = 0;
    const std::size_t valid = ValidPrefix(bytes + i, length - i, chars);
    out.append(bytes + i, valid);
    total += chars;
    i += valid;
    if (i < length) {
      out.append("\xEF\xBF\xBD", 3);  // U+FFFD for the byte that starts no sequence
      ++total;
      ++i;
    }
  }
  return total;
}

std::size_t Encode(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

void Append(char32_t c, std::string& out) {
  char encoded[4];
  out.append(encoded, Encode(c, encoded));
}

char32_t DecodeValid(const char* bytes, std::size_t& size) {
  const auto* u = reinterpret_cast<const unsigned char*>(bytes);
  const char32_t b0 = u[0];
  size = SequenceLength(u[0]);
  switch (size) {
    case 1:
      return b0;
    case 2:
      return ((b0 & 0x1F) << 6) | (u[1] & 0x3Fu);
    case 3:
      return ((b0 & 0x0F) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
    default:
      return ((b0 & 0x07) << 18) | ((u[1] & 0x3Fu) << 12) | ((u[2] & 0x3Fu) << 6) | (u[3] & 0x3Fu);
  }
}

void DecodeValid(const char* bytes, std::size_t length, char32_t* out) {
  const auto* u = reinterpret_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < length;) {
    if (length - i >= 8 && AllAscii(u + i)) {
      for (std::size_t k = 0; k < 8; ++k) out[k] = u[i + k];
      out += 8;
      i += 8;
      continue;
    }
    if (u[i] < 0x80) {
      *out++ = u[i++];
      continue;
    }
    std::size_t size = 0;
    *out++ = DecodeValid(bytes + i, size);
    i += size;
  }
}

std::size_t CountCharacters(const char* bytes, std::size_t length) {
  // Every character has exactly one byte that is no continuation byte.
  std::size_t count = 0;
  for (std::size_t i = 0; i < length; ++i) {
    count += !IsContinuation(static_cast<unsigned char>(bytes[i]));
  }
  return count;
}

std::size_t Advance(const char* bytes, std::size_t length, std::size_t from, std::size_t count) {
  const auto* u = reinterpret_cast<const unsigned char*>(bytes);
  while (count > 0 && from < length) {
    if (count >= 8 && length - from >= 8 && AllAscii(u + from)) {
      from += 8;
      count -= 8;
      continue;
    }
    from += SequenceLength(u[from]);
    --count;
  }
  return from < length ? from : length;
}

std::size_t Retreat(const char* bytes, std::size_t to, std::size_t count) {
  const auto* u = reinterpret_cast<const unsigned char*>(bytes);
  while (count > 0 && to > 0) {
    if (count >= 8 && to >= 8 && AllAscii(u + to - 8)) {
      to -= 8;
      count -= 8;
      continue;
    }
    do {
      --to;
    } while (to > 0 && IsContinuation(u[to]));
    --count;
  }
  return to;
}

}  // namespace VelUTF8
