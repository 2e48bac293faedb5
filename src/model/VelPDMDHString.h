// VelPDMDHString: the text type of the design map model.
//
// A growable, owned, NUL-terminated array of 8-bit characters with an
// explicit length. Every key and value of the map's JSON tree, every argument
// of the map operations and the whole map text are VelPDMDHString values. The
// text is treated as bytes: no character set is interpreted (texts from host
// Unicode strings arrive as UTF-8 and are stored byte for byte).
//
// Besides copying and appending it carries the small text algorithms the
// map's JSON handling rests on: a quote-aware character search, bracket
// matching, escaping and un-escaping of control characters, compaction of a
// JSON text, decimal conversion and whole-file reading and writing.
//
// Invariants after every operation: the buffer is an array owned by the
// string, the byte at index length is NUL, and the allocated size is at least
// capacity and at least length + 1. Copies never share a buffer.
//
// Buffer sizes chosen by the operations (appends grow to twice the new
// length, so a text built by many appends costs amortised constant time per
// byte):
//   default construction               11 bytes, capacity 10
//   from a C text of n bytes           n + 10 bytes, capacity n
//   copy construction, assignment      n + 2 bytes, capacity n + 1
//   append making the length m when m + 1 > capacity
//                                      2m + 12 bytes, capacity 2m + 12
//   SubStringFirstLast of n bytes, and
//   construction from n bytes          n + 1 bytes, capacity n + 1
//   RemoveControlCharacters of n bytes 2n + 1 bytes, capacity 2n + 1
//   FromFile                           10,000,001 bytes, capacity 10,000,000
//   SetToUnsignedInt of n digits       n + 2 bytes, capacity n + 1
#pragma once

#include "VelPDMDesignMapExport.h"

#include <cstddef>

class DESIGNMAP_API VelPDMDHString {
 public:
  // The position that reports absence.
  static constexpr unsigned int NotFound = 0xFFFFFFFFu;
  // FromFile reads at most this many bytes.
  static constexpr unsigned int MaxFileBytes = 10000000u;

  VelPDMDHString();
  // A copy of the NUL-terminated text; a null pointer gives the empty text.
  VelPDMDHString(const char* text);  // NOLINT: implicit, texts mix freely
  // A copy of length bytes (which may hold NULs) from bytes; allocates
  // length + 1 bytes, capacity length + 1, like SubStringFirstLast.
  VelPDMDHString(const char* bytes, unsigned int length);
  // The decimal text of value (as SetToUnsignedInt).
  explicit VelPDMDHString(unsigned int value);
  VelPDMDHString(const VelPDMDHString& other);
  // Releases the buffer; length and capacity become 0.
  ~VelPDMDHString();

  // Replaces the text by a copy of other's; assigning a string to itself
  // leaves it unchanged.
  const VelPDMDHString& operator=(const VelPDMDHString& other);

  // True when both lengths are equal and all bytes are equal (byte-wise,
  // case-sensitive).
  bool operator==(const VelPDMDHString& other) const;
  bool operator!=(const VelPDMDHString& other) const { return !(*this == other); }

  // The byte at index, unchecked; index == Size() yields the NUL.
  char operator[](unsigned int index) const { return buffer_[index]; }
  unsigned int Size() const { return length_; }
  unsigned int Capacity() const { return capacity_; }
  // The buffer as a NUL-terminated C text; valid until the next change or the
  // destruction of the string. The string keeps ownership.
  char* ToCharString() { return buffer_; }
  const char* ToCharString() const { return buffer_; }

  // Appends; the length becomes the sum. Appending a string to itself
  // doubles it.
  const VelPDMDHString& operator+=(const VelPDMDHString& other);
  const VelPDMDHString& operator+=(const char* text);
  // Appends count bytes (which may hold NULs) from bytes.
  void Append(const char* bytes, unsigned int count);
  // A new string: this text followed by the other; this string is unchanged.
  VelPDMDHString operator+(const VelPDMDHString& other) const;
  VelPDMDHString operator+(const char* text) const;

  // Position of the first ch at or after start, skipping each byte that
  // follows a backslash (a backslash itself can be found). NotFound when
  // start >= Size() or ch does not occur.
  unsigned int Find(unsigned int start, char ch) const;
  // Position of the byte that closes the token opening at position: the next
  // unescaped double quote for a double quote; the matching "}" or "]" for
  // "{" or "[" (quoted texts skipped, both bracket kinds on one depth
  // counter). NotFound when there is none or the byte opens nothing.
  unsigned int FindMatch(unsigned int position) const;
  // Replaces result by the bytes first..last, both included. first = last + 1
  // gives the empty text. Positions beyond the text are clamped to it.
  void SubStringFirstLast(unsigned int first, unsigned int last, VelPDMDHString& result) const;

  // Replaces the text by the decimal digits of value (no leading zeros).
  void SetToUnsignedInt(unsigned int value);
  // The value of the decimal digit text, modulo 2^32; the empty text gives
  // 0. Each byte counts as its code minus the code of "0", so a text with
  // other bytes than digits gives a meaningless number (no error is raised).
  unsigned int ConvertToUnsignedInt() const;

  // A copy of text with RemoveControlCharacters applied.
  static VelPDMDHString MakeSafe(const VelPDMDHString& text);
  // Whether MakeSafe leaves the size bytes at bytes as they are: none is a
  // byte below 0x20, a double quote or a backslash.
  static bool IsSafe(const char* bytes, std::size_t size);
  // Escapes in place: backspace, tab, line feed, form feed, carriage return,
  // double quote and backslash become a backslash followed by b, t, n, f, r,
  // double quote and backslash; every other byte below 0x20 becomes \u00XX
  // (lower-case hexadecimal), so that the text is a valid JSON string. Every
  // other byte is kept.
  void RemoveControlCharacters();
  // Undoes the escapes in place: backslash + b, t, n, f, r give the control
  // characters; backslash + double quote, backslash or slash give that byte;
  // \uXXXX gives that character in UTF-8 (a surrogate pair one character);
  // a backslash followed by any other byte (or by u without four hexadecimal
  // digits) gives a NUL byte. A lone backslash at the very end is kept.
  void RestoreControlCharacters();
  // Compacts a JSON text in place: outside quoted texts only the structure
  // bytes {}[],: and the double quotes stay (white space and also unquoted
  // words, numbers and signs are dropped); quoted texts are kept whole, a
  // backslash keeping the byte after it.
  void RemoveJsonWhitespace();

  // Exchanges the texts (and buffers) of the two strings.
  void Swap(VelPDMDHString& other) noexcept;
  // Releases the current buffer and adopts buffer, which must be an array of
  // at least capacity and at least length + 1 bytes holding a NUL at index
  // length. The string releases it later.
  void Set(unsigned int length, unsigned int capacity, char* buffer);

  // Replaces the text by the bytes of the file at path, at most MaxFileBytes
  // (a longer file is cut without notice). A file that cannot be opened gives
  // the empty text. No decoding is done.
  void FromFile(const char* path);
  // Writes the text (UTF-8) to the file at path, replacing it. The outcome of
  // the write is not reported.
  void ToFile(const char* path);

 private:
  unsigned int length_;
  unsigned int capacity_;
  char* buffer_;
};
