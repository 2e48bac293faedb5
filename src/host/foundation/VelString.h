// VelString: the host's 8-bit text, used for message catalog keys, catalog
// names, type names and attribute names.
//
// The bytes are UTF-8 (the host's 8-bit form of text). Lengths count bytes.
// Texts are values: copies never share storage.
#pragma once

#include "VelHostExport.h"

#include <cstddef>
#include <string>

class VelUnicodeString;

class DESIGNMAP_HOST_API VelString {
 public:
  VelString();
  // A copy of a NUL-terminated text; a null pointer gives the empty text.
  VelString(const char* text);  // NOLINT: implicit like the host's
  // A copy of length bytes (which may hold NUL bytes).
  VelString(const char* bytes, std::size_t length);
  explicit VelString(const std::string& bytes);
  // The UTF-8 form of a Unicode text.
  explicit VelString(const VelUnicodeString& text);
  VelString(const VelString&);
  VelString(VelString&&) noexcept;
  VelString& operator=(const VelString&);
  VelString& operator=(VelString&&) noexcept;
  ~VelString();

  // The text as a NUL-terminated C text, owned by this string and valid until
  // the string next changes or is destroyed.
  const char* CastToCharPtr() const { return bytes_.c_str(); }
  // The bytes as a standard string.
  const std::string& Bytes() const { return bytes_; }
  // The Unicode text that these bytes encode (invalid bytes become U+FFFD).
  VelUnicodeString ToUnicode() const;

  // Number of bytes.
  int GetLengthInChar() const { return static_cast<int>(bytes_.size()); }
  bool IsEmpty() const { return bytes_.empty(); }

  VelString& operator+=(const VelString& other);
  friend DESIGNMAP_HOST_API VelString operator+(const VelString& left, const VelString& right);

  // Byte-wise comparisons; < orders by unsigned byte values, so that texts
  // can key ordered containers.
  friend DESIGNMAP_HOST_API bool operator==(const VelString& left, const VelString& right);
  friend DESIGNMAP_HOST_API bool operator!=(const VelString& left, const VelString& right);
  friend DESIGNMAP_HOST_API bool operator<(const VelString& left, const VelString& right);

 private:
  std::string bytes_;
};
