#include "VelUnicodeString.h"

#include "VelString.h"
#include "VelUTF8.h"
#include "VelUnicodeCase.h"

#include <climits>
#include <cstring>
#include <utility>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

enum class NumberFormat { Signed, Unsigned, Other };

NumberFormat FormatOf(const char* format) {
  if (format == nullptr) return NumberFormat::Other;
  if (std::strcmp(format, "%d") == 0) return NumberFormat::Signed;
  if (std::strcmp(format, "%u") == 0) return NumberFormat::Unsigned;
  return NumberFormat::Other;
}

bool IsSpace(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads an optional sign and decimal digits after leading white space, as
// scanf does. A minus sign is taken only when negative values are allowed.
// Returns false when there is no digit or the value leaves [minimum, maximum].
bool ParseNumber(const std::u32string& chars, bool allowMinus, long long minimum, long long maximum,
                 long long& value) {
  std::size_t i = 0;
  while (i < chars.size() && IsSpace(chars[i])) ++i;
  bool negative = false;
  if (i < chars.size() && (chars[i] == '+' || (allowMinus && chars[i] == '-'))) {
    negative = chars[i] == '-';
    ++i;
  }
  const std::size_t firstDigit = i;
  long long magnitude = 0;
  while (i < chars.size() && chars[i] >= '0' && chars[i] <= '9') {
    magnitude = magnitude * 10 + static_cast<long long>(chars[i] - '0');
    if (magnitude > maximum + 1) return false;  // keeps the arithmetic in range
    ++i;
  }
  if (i == firstDigit) return false;
  value = negative ? -magnitude : magnitude;
  return value >= minimum && value <= maximum;
}

// Reads the text with format; value receives the bit pattern of the number
// read, so that "%u" into an int and "%d" into an unsigned behave as scanf.
int ConvertWithFormat(const std::u32string& chars, const char* format, unsigned int& bits) {
  long long value = 0;
  switch (FormatOf(format)) {
    case NumberFormat::Signed:
      if (!ParseNumber(chars, true, INT_MIN, INT_MAX, value)) return 0;
      bits = static_cast<unsigned int>(static_cast<int>(value));
      return 1;
    case NumberFormat::Unsigned:
      if (!ParseNumber(chars, false, 0, UINT_MAX, value)) return 0;
      bits = static_cast<unsigned int>(value);
      return 1;
    case NumberFormat::Other:
      break;
  }
  return -1;
}

}  // namespace

VelUnicodeString::VelUnicodeString() = default;

VelUnicodeString::VelUnicodeString(const char* text)
    : chars_(text != nullptr ? VelUTF8::DecodeLenient(text, std::strlen(text)) : std::u32string()) {}

VelUnicodeString::VelUnicodeString(const VelString& text)
    : chars_(VelUTF8::DecodeLenient(text.Bytes().data(), text.Bytes().size())) {}

VelUnicodeString::VelUnicodeString(const wchar_t* text) {
  if (text == nullptr) return;
  for (; *text != L'\0'; ++text) {
    // wchar_t may be signed; a negative value is no code point either.
    const auto value = static_cast<long long>(*text);
    const bool valid = value >= 0 && VelUTF8::IsScalar(static_cast<char32_t>(value));
    chars_.push_back(valid ? static_cast<char32_t>(value) : kReplacement);
  }
}

VelUnicodeString::VelUnicodeString(const VelUnicodeString& other) : chars_(other.chars_) {}

VelUnicodeString::VelUnicodeString(VelUnicodeString&& other) noexcept : chars_(std::move(other.chars_)) {
  other.chars_.clear();
  other.utf8Valid_ = false;
}

VelUnicodeString& VelUnicodeString::operator=(const VelUnicodeString& other) {
  if (this != &other) {
    chars_ = other.chars_;
    utf8Valid_ = false;
  }
  return *this;
}

VelUnicodeString& VelUnicodeString::operator=(VelUnicodeString&& other) noexcept {
  if (this != &other) {
    chars_ = std::move(other.chars_);
    other.chars_.clear();
    other.utf8Valid_ = false;
    utf8Valid_ = false;
  }
  return *this;
}

VelUnicodeString::~VelUnicodeString() = default;

int VelUnicodeString::BuildFromUTF8(const char* bytes, std::size_t length) {
  utf8Valid_ = false;
  if (!VelUTF8::DecodeStrict(bytes, length, chars_)) return -1;
  return GetLengthInChar();
}

int VelUnicodeString::ConvertToUTF8(char* buffer, std::size_t bufferSize) const {
  const std::string& utf8 = ToUTF8Cached();
  if (utf8.size() > bufferSize || utf8.size() > static_cast<std::size_t>(INT_MAX)) return -1;
  if (!utf8.empty()) std::memcpy(buffer, utf8.data(), utf8.size());
  return static_cast<int>(utf8.size());
}

const std::string& VelUnicodeString::ToUTF8Cached() const {
  if (!utf8Valid_) {
    utf8_.clear();
    utf8_.reserve(VelUTF8::EncodedSize(chars_));
    VelUTF8::Append(chars_, utf8_);
    utf8Valid_ = true;
  }
  return utf8_;
}

const char* VelUnicodeString::ConvertToChar() const { return ToUTF8Cached().c_str(); }
const char* VelUnicodeString::CastToCharPtr() const { return ToUTF8Cached().c_str(); }

std::wstring VelUnicodeString::ConvertToWChar() const {
  std::wstring wide;
  wide.reserve(chars_.size());
  for (char32_t c : chars_) wide.push_back(static_cast<wchar_t>(c));
  return wide;
}

std::string VelUnicodeString::ToUTF8() const { return ToUTF8Cached(); }

int VelUnicodeString::BuildFromNum(int value, const char* format) {
  switch (FormatOf(format)) {
    case NumberFormat::Signed:
      *this = VelUnicodeString(std::to_string(value).c_str());
      return GetLengthInChar();
    case NumberFormat::Unsigned:
      *this = VelUnicodeString(std::to_string(static_cast<unsigned int>(value)).c_str());
      return GetLengthInChar();
    case NumberFormat::Other:
      break;
  }
  *this = VelUnicodeString();
  return -1;
}

int VelUnicodeString::BuildFromNum(unsigned int value, const char* format) {
  if (FormatOf(format) == NumberFormat::Unsigned) {
    *this = VelUnicodeString(std::to_string(value).c_str());
    return GetLengthInChar();
  }
  return BuildFromNum(static_cast<int>(value), format);
}

int VelUnicodeString::ConvertToNum(int* value, const char* format) const {
  unsigned int bits = 0;
  const int result = ConvertWithFormat(chars_, format, bits);
  if (result == 1 && value != nullptr) *value = static_cast<int>(bits);
  return result;
}

int VelUnicodeString::ConvertToNum(unsigned int* value, const char* format) const {
  unsigned int bits = 0;
  const int result = ConvertWithFormat(chars_, format, bits);
  if (result == 1 && value != nullptr) *value = bits;
  return result;
}

int VelUnicodeString::GetLengthInChar() const { return static_cast<int>(chars_.size()); }
bool VelUnicodeString::IsEmpty() const { return chars_.empty(); }

VelUnicodeString VelUnicodeString::SubString(int start, int length) const {
  VelUnicodeString result;
  if (length <= 0) return result;
  const long long size = static_cast<long long>(chars_.size());
  const long long first = start < 0 ? 0 : start > size ? size : start;
  long long end = static_cast<long long>(start) + length;
  end = end < first ? first : end > size ? size : end;
  result.chars_ = chars_.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first));
  return result;
}

int VelUnicodeString::SearchSubString(const VelUnicodeString& text, int start, int mode) const {
  const int size = GetLengthInChar();
  const int needle = text.GetLengthInChar();
  if (needle == 0 || needle > size) return -1;
  std::size_t found;
  if (mode == Backward) {
    const int from = start < 0 || start > size - needle ? size - needle : start;
    found = chars_.rfind(text.chars_, static_cast<std::size_t>(from));
  } else {
    if (start > size) return -1;
    found = chars_.find(text.chars_, static_cast<std::size_t>(start < 0 ? 0 : start));
  }
  return found == std::u32string::npos ? -1 : static_cast<int>(found);
}

int VelUnicodeString::ReplaceSubString(const VelUnicodeString& oldText, const VelUnicodeString& newText) {
  if (oldText.IsEmpty()) return -1;
  const std::size_t found = chars_.find(oldText.chars_);
  if (found == std::u32string::npos) return -1;
  chars_.replace(found, oldText.chars_.size(), newText.chars_);
  utf8Valid_ = false;
  return static_cast<int>(found);
}

int VelUnicodeString::ReplaceAll(const VelUnicodeString& oldText, const VelUnicodeString& newText) {
  if (oldText.IsEmpty()) return 0;
  // Copies of the arguments: either may be this very string.
  const std::u32string from = oldText.chars_;
  const std::u32string to = newText.chars_;
  std::u32string result;
  int count = 0;
  std::size_t position = 0;
  for (std::size_t found; (found = chars_.find(from, position)) != std::u32string::npos;) {
    result.append(chars_, position, found - position);
    result += to;
    position = found + from.size();
    ++count;
  }
  if (count == 0) return 0;
  result.append(chars_, position, std::u32string::npos);
  chars_ = std::move(result);
  utf8Valid_ = false;
  return count;
}

VelUnicodeString& VelUnicodeString::ToLower() {
  for (char32_t& c : chars_) c = VelUnicodeCase::LowerOf(c);
  utf8Valid_ = false;
  return *this;
}

int VelUnicodeString::Compare(const VelUnicodeString& other) const { return chars_ == other.chars_ ? 1 : 0; }
bool VelUnicodeString::operator==(const VelUnicodeString& other) const { return chars_ == other.chars_; }
bool VelUnicodeString::operator!=(const VelUnicodeString& other) const { return chars_ != other.chars_; }
bool VelUnicodeString::operator<(const VelUnicodeString& other) const { return chars_ < other.chars_; }

VelUnicodeString& VelUnicodeString::operator+=(const VelUnicodeString& other) {
  chars_ += other.chars_;  // safe when other is *this
  utf8Valid_ = false;
  return *this;
}

VelUnicodeString VelUnicodeString::operator+(const VelUnicodeString& other) const {
  VelUnicodeString result(*this);
  result += other;
  return result;
}

VelUnicodeString operator+(const char* left, const VelUnicodeString& right) {
  VelUnicodeString result(left);
  result += right;
  return result;
}

char32_t VelUnicodeString::operator[](int index) const {
  if (index < 0 || index >= GetLengthInChar()) return 0;
  return chars_[static_cast<std::size_t>(index)];
}
