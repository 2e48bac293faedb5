/*
 * Implements the 8-bit text as a thin layer over one std::string, with conversions to and from
 * VelUnicodeString kept here because the header only declares that class.
 */
#include "VelString.h"

#include "VelUnicodeString.h"

#include <utility>

VelString::VelString() = default;
// std::string must not be built from a null pointer, hence the test.
VelString::VelString(const char* text) : bytes_(text != nullptr ? text : "") {}
// A null pointer gives the empty text whatever length says.
VelString::VelString(const char* bytes, std::size_t length)
    : bytes_(bytes != nullptr ? std::string(bytes, length) : std::string()) {}
VelString::VelString(const std::string& bytes) : bytes_(bytes) {}
VelString::VelString(const VelUnicodeString& text) : bytes_(text.ToUTF8()) {}
VelString::VelString(const VelString&) = default;
VelString::VelString(VelString&&) noexcept = default;
VelString& VelString::operator=(const VelString&) = default;
VelString& VelString::operator=(VelString&&) noexcept = default;
VelString::~VelString() = default;

VelUnicodeString VelString::ToUnicode() const { return VelUnicodeString(*this); }

VelString& VelString::operator+=(const VelString& other) {
  bytes_ += other.bytes_;
  return *this;
}

VelString operator+(const VelString& left, const VelString& right) {
  // Works on a copy, so both operands stay unchanged.
  VelString result(left);
  result += right;
  return result;
}

// Lengths count too: "a" differs from "a" followed by a NUL byte.
bool operator==(const VelString& left, const VelString& right) { return left.bytes_ == right.bytes_; }
bool operator!=(const VelString& left, const VelString& right) { return left.bytes_ != right.bytes_; }
// char_traits<char> compares bytes as unsigned char, which is code point
// order for UTF-8.
bool operator<(const VelString& left, const VelString& right) { return left.bytes_ < right.bytes_; }
