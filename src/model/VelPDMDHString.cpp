/*
 * Implements an owned byte string together with the JSON text work done on it. Operations that may
 * need more room (append, escape, substring, number to text) fill a new array first and release
 * the old one afterwards, mostly through Set, so the source bytes stay readable while they are
 * copied. Operations that can only shorten the text (un-escape, compaction) rewrite the buffer in
 * place with a write index that never overtakes the read index. Searching, bracket matching and
 * compaction share one rule: a backslash protects the byte after it.
 */
#include "VelPDMDHString.h"

#include "VelPDMDHTextScan.h"
#include "VelPDMFileReadWriteServices.h"

#include "VelFile.h"
#include "VelUnicodeString.h"

#include <cstring>
#include <utility>

namespace {

// bytes must be at least 1, since the terminator is written without a check. The caller owns the
// array and releases it with delete[].
char* AllocateEmpty(unsigned int bytes) {
  char* buffer = new char[bytes];
  buffer[0] = '\0';
  return buffer;
}

}  // namespace

// Append needs newLength + 1 <= capacity, so up to 9 bytes fit here before the first reallocation.
VelPDMDHString::VelPDMDHString() : length_(0), capacity_(10), buffer_(AllocateEmpty(11)) {}

// Capacity is set to n although n + 10 bytes are allocated, so the first non-empty append always
// moves to a new buffer: "abc" has capacity 3, and one more byte asks for 5.
VelPDMDHString::VelPDMDHString(const char* text) : length_(0), capacity_(0), buffer_(nullptr) {
  const unsigned int n = text ? static_cast<unsigned int>(std::strlen(text)) : 0;
  buffer_ = new char[n + 10];
  // Skipped for n == 0, where text may be null.
  if (n) std::memcpy(buffer_, text, n);
  buffer_[n] = '\0';
  length_ = n;
  capacity_ = n;
}

VelPDMDHString::VelPDMDHString(const char* bytes, unsigned int length)
    : length_(length), capacity_(length + 1), buffer_(new char[length + 1]) {
  if (length) std::memcpy(buffer_, bytes, length);
  buffer_[length] = '\0';
}

// The null buffer matters: SetToUnsignedInt ends in Set, which deletes whatever buffer_ holds.
VelPDMDHString::VelPDMDHString(unsigned int value) : length_(0), capacity_(0), buffer_(nullptr) {
  SetToUnsignedInt(value);
}

VelPDMDHString::VelPDMDHString(const VelPDMDHString& other)
    : length_(other.length_), capacity_(other.length_ + 1), buffer_(new char[other.length_ + 2]) {
  // The extra byte copies the terminator too, so none is written separately.
  std::memcpy(buffer_, other.buffer_, other.length_ + 1);
}

VelPDMDHString::~VelPDMDHString() {
  delete[] buffer_;
  buffer_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

const VelPDMDHString& VelPDMDHString::operator=(const VelPDMDHString& other) {
  if (this == &other) return *this;
  // Allocating before the old buffer is deleted leaves this string intact if new throws.
  char* copy = new char[other.length_ + 2];
  std::memcpy(copy, other.buffer_, other.length_ + 1);
  delete[] buffer_;
  buffer_ = copy;
  length_ = other.length_;
  capacity_ = other.length_ + 1;
  return *this;
}

bool VelPDMDHString::operator==(const VelPDMDHString& other) const {
  // Comparing lengths first keeps memcmp inside both buffers; bytes after an embedded NUL count as
  // well.
  return length_ == other.length_ && std::memcmp(buffer_, other.buffer_, length_) == 0;
}

// Grows only when the new length and its NUL exceed capacity_. Length 8 and capacity 10 plus 5
// bytes gives 13, and 14 > 10, so 2 * 13 + 12 = 38 bytes are allocated.
void VelPDMDHString::Append(const char* bytes, unsigned int count) {
  if (count == 0) return;
  const unsigned int newLength = length_ + count;
  if (newLength + 1 <= capacity_) {
    std::memmove(buffer_ + length_, bytes, count);
  } else {
    // bytes may lie inside our own buffer (appending a string to itself), so
    // copy from the old buffer before it is released.
    const unsigned int size = 2 * newLength + 12;
    char* grown = new char[size];
    std::memcpy(grown, buffer_, length_);
    std::memcpy(grown + length_, bytes, count);
    delete[] buffer_;
    buffer_ = grown;
    capacity_ = size;
  }
  length_ = newLength;
  buffer_[length_] = '\0';
}

const VelPDMDHString& VelPDMDHString::operator+=(const VelPDMDHString& other) {
  Append(other.buffer_, other.length_);
  return *this;
}

const VelPDMDHString& VelPDMDHString::operator+=(const char* text) {
  // strlen runs before Append changes anything, so text may point into this string's own buffer.
  if (text) Append(text, static_cast<unsigned int>(std::strlen(text)));
  return *this;
}

VelPDMDHString VelPDMDHString::operator+(const VelPDMDHString& other) const {
  VelPDMDHString result(*this);
  result += other;
  return result;
}

VelPDMDHString VelPDMDHString::operator+(const char* text) const {
  VelPDMDHString result(*this);
  result += text;
  return result;
}

// The byte at start is taken as unescaped, so a start just behind a backslash can find a byte that
// a scan from the beginning would skip.
unsigned int VelPDMDHString::Find(unsigned int start, char ch) const {
  if (start >= length_) return NotFound;
  for (unsigned int i = start; i < length_;) {
    if (buffer_[i] == ch) return i;
    // May step past length_ when the text ends in a backslash; the loop condition then ends the
    // search.
    i += (buffer_[i] == '\\') ? 2 : 1;
  }
  return NotFound;
}

// For {"a":"}"} and position 0, the brace inside the quotes is jumped over and the last byte,
// position 8, is returned.
unsigned int VelPDMDHString::FindMatch(unsigned int position) const {
  if (position >= length_) return NotFound;
  const char open = buffer_[position];
  if (open == '"') {
    for (unsigned int i = position + 1; i < length_; ++i) {
      if (buffer_[i] == '\\') ++i;
      else if (buffer_[i] == '"') return i;
    }
    return NotFound;
  }
  if (open != '{' && open != '[') return NotFound;
  const char close = (open == '{') ? '}' : ']';
  int depth = 0;
  for (unsigned int i = position + 1; i < length_; ++i) {
    const char c = buffer_[i];
    if (c == '"') {
      // Recursion goes one level deep at most, because a quote is handled by the first branch,
      // which never calls itself. An unclosed quote makes the whole match fail.
      const unsigned int end = FindMatch(i);
      if (end == NotFound) return NotFound;
      i = end;
    } else if (c == close && depth == 0) {
      return i;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return NotFound;
}

void VelPDMDHString::SubStringFirstLast(unsigned int first, unsigned int last,
                                        VelPDMDHString& result) const {
  // Clamp to the text so that a caller's slip cannot read outside it.
  if (last >= length_) last = length_ - 1;  // wraps to NotFound for the empty text
  const unsigned int n = (length_ == 0 || first > last) ? 0 : last - first + 1;
  // The copy is complete before Set releases anything, so result may be this string itself.
  char* copy = new char[n + 1];
  if (n) std::memcpy(copy, buffer_ + first, n);
  copy[n] = '\0';
  result.Set(n, n + 1, copy);
}

void VelPDMDHString::SetToUnsignedInt(unsigned int value) {
  char digits[10];
  unsigned int count = 0;
  // Least significant digit first; the first digit is always produced, so 0
  // gives "0". place is 64-bit so it can pass 10^9 without wrapping.
  unsigned long long place = 1;
  // 305 gives '5', '0', '3' and stops at place 1000, to be reversed below. Ten digits is the most
  // a 32-bit value needs, which is the size of the array.
  do {
    digits[count++] = static_cast<char>('0' + (value / place) % 10);
    place *= 10;
  } while (place <= value && place <= 1000000000ull);
  char* text = new char[count + 2];
  for (unsigned int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  text[count] = '\0';
  Set(count, count + 1, text);
}

unsigned int VelPDMDHString::ConvertToUnsignedInt() const {
  unsigned int value = 0;
  for (unsigned int i = 0; i < length_; ++i) {
    // "42" goes 4, then 4 * 10 + 2 = 42. Unsigned arithmetic wraps, so "4294967296" gives 0.
    value = value * 10u + static_cast<unsigned int>(static_cast<unsigned char>(buffer_[i]) - '0');
  }
  return value;
}

VelPDMDHString VelPDMDHString::MakeSafe(const VelPDMDHString& text) {
  VelPDMDHString safe(text);
  safe.RemoveControlCharacters();
  return safe;
}

// Must refuse exactly the bytes RemoveControlCharacters rewrites; a change to one set of bytes
// needs the same change in the other.
bool VelPDMDHString::IsSafe(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative and pass for control
    // bytes.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x20 || c == '"' || c == '\\') return false;
  }
  return true;
}

void VelPDMDHString::RemoveControlCharacters() {
  // The other control bytes become \u00XX: JSON allows none of them raw in a
  // quoted text, and one stored raw would make the whole map text unreadable.
  static const char hex[] = "0123456789abcdef";
  // Twice the length and the NUL, as always; more only for those bytes.
  unsigned int others = 0;
  for (unsigned int i = 0; i < length_; ++i) {
    const unsigned char c = static_cast<unsigned char>(buffer_[i]);
    if (c < 0x20 && c != '\b' && c != '\t' && c != '\n' && c != '\f' && c != '\r') ++others;
  }
  const unsigned int size = 2 * length_ + 1 + 4 * others;
  char* escaped = new char[size];
  unsigned int n = 0;
  for (unsigned int i = 0; i < length_; ++i) {
    const char c = buffer_[i];
    char letter = 0;
    switch (c) {
      case '\b': letter = 'b'; break;
      case '\t': letter = 't'; break;
      case '\n': letter = 'n'; break;
      case '\f': letter = 'f'; break;
      case '\r': letter = 'r'; break;
      case '"': letter = '"'; break;
      case '\\': letter = '\\'; break;
      default: break;
    }
    if (letter) {
      escaped[n++] = '\\';
      escaped[n++] = letter;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      const unsigned char code = static_cast<unsigned char>(c);
      escaped[n++] = '\\';
      escaped[n++] = 'u';
      escaped[n++] = '0';
      escaped[n++] = '0';
      escaped[n++] = hex[code >> 4];
      escaped[n++] = hex[code & 0xF];
    } else {
      escaped[n++] = c;
    }
  }
  escaped[n] = '\0';
  Set(n, size, escaped);
}

namespace {

// The value of the four hexadecimal digits at text, or -1.
int HexQuad(const char* text) {
  // Digits accumulate from the left: "00e9" gives 14 * 16 + 9 = 233. Success never exceeds 0xFFFF,
  // so -1 cannot be mistaken for a value.
  int value = 0;
  for (int k = 0; k < 4; ++k) {
    const char c = text[k];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

// Writes code point as UTF-8 at out; the number of bytes written (at most
// four, never more than the six bytes of the escape they replace).
unsigned int PutUtf8(unsigned int code, char* out) {
  // The ranges are tested in ascending order, so each code gets its shortest form; 0xE9 becomes
  // the two bytes C3 A9.
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

}  // namespace

void VelPDMDHString::RestoreControlCharacters() {
  unsigned int out = 0;
  for (unsigned int i = 0; i < length_; ++i) {
    const char c = buffer_[i];
    // A final backslash has nothing to escape, and this test also keeps the read of the next byte
    // inside the text.
    if (c != '\\' || i + 1 == length_) {
      buffer_[out++] = c;
      continue;
    }
    const char next = buffer_[++i];
    switch (next) {
      case 'b': buffer_[out++] = '\b'; break;
      case 't': buffer_[out++] = '\t'; break;
      case 'n': buffer_[out++] = '\n'; break;
      case 'f': buffer_[out++] = '\f'; break;
      case 'r': buffer_[out++] = '\r'; break;
      case '"':
      case '\\':
      case '/': buffer_[out++] = next; break;
      case 'u': {
        // \uXXXX, and a surrogate pair as one character; what is written is
        // never longer than the escape, so it fits where the escape was.
        const int code = i + 4 < length_ ? HexQuad(buffer_ + i + 1) : -1;
        if (code < 0) {
          buffer_[out++] = '\0';
          break;
        }
        unsigned int point = static_cast<unsigned int>(code);
        i += 4;
        // The second escape is consumed only if it is a low surrogate; otherwise i stays put and
        // the loop reads it on its own. D83D with DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (point >= 0xD800 && point < 0xDC00 && i + 6 < length_ && buffer_[i + 1] == '\\' && buffer_[i + 2] == 'u') {
          const int low = HexQuad(buffer_ + i + 3);
          if (low >= 0xDC00 && low < 0xE000) {
            point = 0x10000 + ((point - 0xD800) << 10) + (static_cast<unsigned int>(low) - 0xDC00);
            i += 6;
          }
        }
        out += PutUtf8(point, buffer_ + out);
        break;
      }
      default: buffer_[out++] = '\0'; break;
    }
  }
  length_ = out;
  buffer_[length_] = '\0';
}

void VelPDMDHString::RemoveJsonWhitespace() {
  // Outside quoted texts only these bytes stay.
  static const struct Structure {
    // The double quote is absent because the loop below handles it before consulting the table.
    bool keep[256] = {};
    Structure() {
      for (unsigned char c : {'{', '}', '[', ']', ',', ':'}) keep[c] = true;
    }
  } structure;

  char* const text = buffer_;
  const unsigned int n = length_;
  unsigned int out = 0;
  unsigned int i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '"') {
      // A quoted text stays whole: up to its closing quote, a backslash
      // keeping the byte after it (an unclosed one runs to the end).
      const unsigned int close = vel_pdmdh::ClosingQuote(text, i, n);
      const unsigned int end = close < n ? close + 1 : n;
      // Nothing has been dropped yet in a text that is already compact, so
      // the bytes are already where they belong.
      if (out != i) std::memmove(text + out, text + i, end - i);
      out += end - i;
      i = end;
      continue;
    }
    if (structure.keep[static_cast<unsigned char>(c)]) text[out++] = c;
    ++i;
  }
  length_ = out;
  text[length_] = '\0';
}

void VelPDMDHString::Swap(VelPDMDHString& other) noexcept {
  std::swap(length_, other.length_);
  std::swap(capacity_, other.capacity_);
  std::swap(buffer_, other.buffer_);
}

void VelPDMDHString::Set(unsigned int length, unsigned int capacity, char* buffer) {
  // Handing in the current buffer only updates the length and capacity; deleting it would leave
  // buffer_ dangling.
  if (buffer != buffer_) delete[] buffer_;
  buffer_ = buffer;
  length_ = length;
  capacity_ = capacity;
}

void VelPDMDHString::FromFile(const char* path) {
  // The one extra byte leaves room for the NUL after a read of full size. The old text is gone
  // from here on, even if opening fails.
  Set(0, MaxFileBytes, AllocateEmpty(MaxFileBytes + 1));
  VelFile file = nullptr;
  if (!path || FAILED(VelFOpen(VelUnicodeString(path), "rb", &file))) return;
  std::size_t read = 0;
  // A failed read counts as zero bytes, so a partial result is not kept.
  if (FAILED(VelFRead(file, buffer_, MaxFileBytes, &read))) read = 0;
  VelFClose(file);
  length_ = static_cast<unsigned int>(read);
  buffer_[length_] = '\0';
}

void VelPDMDHString::ToFile(const char* path) {
  // Both parameters have the same type, so the compiler would not notice the text and the path
  // being swapped.
  VelPDMFileReadWriteServices::WriteToFile(VelUnicodeString(buffer_), VelUnicodeString(path));
}
