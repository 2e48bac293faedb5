#include "VelUnicodeString.h"

#include "VelString.h"
#include "VelUTF8.h"
#include "VelUnicodeCase.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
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

bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads an optional sign and decimal digits after leading white space, as
// scanf does. A minus sign is taken only when negative values are allowed.
// Returns false when there is no digit or the value leaves [minimum, maximum].
// The bytes of a character outside ASCII are neither space, sign nor digit,
// so reading the UTF-8 bytes stops where reading characters would.
bool ParseNumber(const std::string& text, bool allowMinus, long long minimum, long long maximum,
                 long long& value) {
  const auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t i = 0;
  while (i < text.size() && IsSpace(at(i))) ++i;
  bool negative = false;
  if (i < text.size() && (at(i) == '+' || (allowMinus && at(i) == '-'))) {
    negative = at(i) == '-';
    ++i;
  }
  const std::size_t firstDigit = i;
  long long magnitude = 0;
  while (i < text.size() && at(i) >= '0' && at(i) <= '9') {
    magnitude = magnitude * 10 + static_cast<long long>(at(i) - '0');
    if (magnitude > maximum + 1) return false;  // keeps the arithmetic in range
    ++i;
  }
  if (i == firstDigit) return false;
  value = negative ? -magnitude : magnitude;
  return value >= minimum && value <= maximum;
}

// Reads the text with format; value receives the bit pattern of the number
// read, so that "%u" into an int and "%d" into an unsigned behave as scanf.
int ConvertWithFormat(const std::string& text, const char* format, unsigned int& bits) {
  long long value = 0;
  switch (FormatOf(format)) {
    case NumberFormat::Signed:
      if (!ParseNumber(text, true, INT_MIN, INT_MAX, value)) return 0;
      bits = static_cast<unsigned int>(static_cast<int>(value));
      return 1;
    case NumberFormat::Unsigned:
      if (!ParseNumber(text, false, 0, UINT_MAX, value)) return 0;
      bits = static_cast<unsigned int>(value);
      return 1;
    case NumberFormat::Other:
      break;
  }
  return -1;
}

// Texts up to this many bytes (names, paths, attribute values) are walked
// where a long one would pay for a set-up: a search call, a decoded form.
constexpr std::size_t kShortText = 256;

// The byte searches behind the text searches (needle is never empty). In a
// long text the standard find calls memchr and memcmp for every byte that
// equals the needle's first, in a JSON text a double quote every few bytes;
// memmem does not, but costs more to start.
std::size_t FindBytes(const std::string& text, const std::string& needle, std::size_t from) {
  if (from > text.size() || needle.size() > text.size() - from) return std::string::npos;
  if (text.size() - from <= kShortText) return text.find(needle, from);
  const void* found = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  return found == nullptr ? std::string::npos : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

// The last match that begins at or before from.
std::size_t FindLastBytes(const std::string& text, const std::string& needle, std::size_t from) {
  if (needle.size() > text.size()) return std::string::npos;
  const char first = needle[0];
  for (std::size_t i = std::min(from, text.size() - needle.size());; --i) {
    if (text[i] == first && std::memcmp(text.data() + i, needle.data(), needle.size()) == 0) return i;
    if (i == 0) break;
  }
  return std::string::npos;
}

}  // namespace

VelUnicodeString::VelUnicodeString() = default;

VelUnicodeString::VelUnicodeString(const char* text) {
  if (text != nullptr) AssignLenient(text, std::strlen(text));
}

VelUnicodeString::VelUnicodeString(const VelString& text) { AssignLenient(text.Bytes().data(), text.Bytes().size()); }

VelUnicodeString::VelUnicodeString(const wchar_t* text) {
  if (text == nullptr) return;
  for (; *text != L'\0'; ++text) {
    // wchar_t may be signed; a negative value is no code point either.
    const auto value = static_cast<long long>(*text);
    const bool valid = value >= 0 && VelUTF8::IsScalar(static_cast<char32_t>(value));
    VelUTF8::Append(valid ? static_cast<char32_t>(value) : kReplacement, utf8_);
    ++length_;
  }
}

VelUnicodeString::VelUnicodeString(const VelUnicodeString& other) : utf8_(other.utf8_), length_(other.length_) {}

VelUnicodeString::VelUnicodeString(VelUnicodeString&& other) noexcept
    : utf8_(std::move(other.utf8_)), length_(other.length_), chars_(other.chars_.exchange(nullptr)) {
  other.utf8_.clear();
  other.length_ = 0;
}

VelUnicodeString& VelUnicodeString::operator=(const VelUnicodeString& other) {
  if (this != &other) {
    Forget();
    utf8_ = other.utf8_;
    length_ = other.length_;
  }
  return *this;
}

VelUnicodeString& VelUnicodeString::operator=(VelUnicodeString&& other) noexcept {
  if (this != &other) {
    Forget();
    utf8_ = std::move(other.utf8_);
    length_ = other.length_;
    chars_.store(other.chars_.exchange(nullptr));
    other.utf8_.clear();
    other.length_ = 0;
  }
  return *this;
}

VelUnicodeString::~VelUnicodeString() { Forget(); }

void VelUnicodeString::Forget() {
  // Changes happen on one thread, so a plain look comes first: most texts
  // never decode their characters.
  if (chars_.load(std::memory_order_relaxed) != nullptr) delete chars_.exchange(nullptr);
}

void VelUnicodeString::AssignLenient(const char* bytes, std::size_t length) {
  Forget();
  utf8_.clear();
  utf8_.reserve(length);
  length_ = VelUTF8::AppendLenient(bytes, length, utf8_);
}

void VelUnicodeString::AssignAscii(std::string text) {
  Forget();
  utf8_ = std::move(text);
  length_ = utf8_.size();
}

int VelUnicodeString::BuildFromUTF8(const char* bytes, std::size_t length) {
  std::size_t chars = 0;
  // Checked before anything changes: bytes may be this string's own.
  const bool valid = length == 0 || (bytes != nullptr && VelUTF8::ValidPrefix(bytes, length, chars) == length);
  Forget();
  if (!valid) {
    utf8_.clear();
    length_ = 0;
    return -1;
  }
  utf8_.assign(bytes != nullptr ? bytes : "", length);
  length_ = chars;
  return GetLengthInChar();
}

int VelUnicodeString::BuildFromUTF8(std::string&& bytes) {
  std::size_t chars = 0;
  const bool valid = VelUTF8::ValidPrefix(bytes.data(), bytes.size(), chars) == bytes.size();
  Forget();
  if (valid) {
    utf8_ = std::move(bytes);
    length_ = chars;
  } else {
    utf8_.clear();
    length_ = 0;
  }
  bytes.clear();
  return valid ? GetLengthInChar() : -1;
}

int VelUnicodeString::ConvertToUTF8(char* buffer, std::size_t bufferSize) const {
  if (utf8_.size() > bufferSize || utf8_.size() > static_cast<std::size_t>(INT_MAX)) return -1;
  if (!utf8_.empty()) std::memcpy(buffer, utf8_.data(), utf8_.size());
  return static_cast<int>(utf8_.size());
}

const char* VelUnicodeString::ConvertToChar() const { return utf8_.c_str(); }
const char* VelUnicodeString::CastToCharPtr() const { return utf8_.c_str(); }

std::wstring VelUnicodeString::ConvertToWChar() const {
  std::wstring wide;
  wide.reserve(length_);
  for (std::size_t i = 0; i < utf8_.size();) {
    std::size_t size = 0;
    wide.push_back(static_cast<wchar_t>(VelUTF8::DecodeValid(utf8_.data() + i, size)));
    i += size;
  }
  return wide;
}

std::string VelUnicodeString::ToUTF8() const { return utf8_; }

const std::u32string& VelUnicodeString::Characters() const {
  if (std::u32string* decoded = chars_.load(std::memory_order_acquire)) return *decoded;
  auto made = std::make_unique<std::u32string>(length_, U'\0');
  if (IsAscii()) {
    std::copy(utf8_.begin(), utf8_.end(), made->begin());
  } else {
    VelUTF8::DecodeValid(utf8_.data(), utf8_.size(), &(*made)[0]);
  }
  // Readers on other threads may be decoding the same text: the first form
  // published stays, so every reader gets the same one.
  std::u32string* published = nullptr;
  if (chars_.compare_exchange_strong(published, made.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
    return *made.release();
  }
  return *published;
}

int VelUnicodeString::BuildFromNum(int value, const char* format) {
  switch (FormatOf(format)) {
    case NumberFormat::Signed:
      AssignAscii(std::to_string(value));
      return GetLengthInChar();
    case NumberFormat::Unsigned:
      AssignAscii(std::to_string(static_cast<unsigned int>(value)));
      return GetLengthInChar();
    case NumberFormat::Other:
      break;
  }
  AssignAscii(std::string());
  return -1;
}

int VelUnicodeString::BuildFromNum(unsigned int value, const char* format) {
  if (FormatOf(format) == NumberFormat::Unsigned) {
    AssignAscii(std::to_string(value));
    return GetLengthInChar();
  }
  return BuildFromNum(static_cast<int>(value), format);
}

int VelUnicodeString::ConvertToNum(int* value, const char* format) const {
  unsigned int bits = 0;
  const int result = ConvertWithFormat(utf8_, format, bits);
  if (result == 1 && value != nullptr) *value = static_cast<int>(bits);
  return result;
}

int VelUnicodeString::ConvertToNum(unsigned int* value, const char* format) const {
  unsigned int bits = 0;
  const int result = ConvertWithFormat(utf8_, format, bits);
  if (result == 1 && value != nullptr) *value = bits;
  return result;
}

int VelUnicodeString::GetLengthInChar() const { return static_cast<int>(length_); }
bool VelUnicodeString::IsEmpty() const { return utf8_.empty(); }

// A text that is not all ASCII is walked from the nearer of its ends.
std::size_t VelUnicodeString::ByteOffsetOf(std::size_t index) const {
  if (IsAscii()) return index;
  if (index >= length_) return utf8_.size();
  if (index <= length_ / 2) return VelUTF8::Advance(utf8_.data(), utf8_.size(), 0, index);
  return VelUTF8::Retreat(utf8_.data(), utf8_.size(), length_ - index);
}

std::size_t VelUnicodeString::IndexOfByte(std::size_t offset) const {
  if (IsAscii()) return offset;
  if (offset <= utf8_.size() / 2) return VelUTF8::CountCharacters(utf8_.data(), offset);
  return length_ - VelUTF8::CountCharacters(utf8_.data() + offset, utf8_.size() - offset);
}

VelUnicodeString VelUnicodeString::SubString(int start, int length) const {
  VelUnicodeString result;
  if (length <= 0) return result;
  const long long size = static_cast<long long>(length_);
  const long long first = start < 0 ? 0 : start > size ? size : start;
  long long end = static_cast<long long>(start) + length;
  end = end < first ? first : end > size ? size : end;
  const auto count = static_cast<std::size_t>(end - first);
  const std::size_t from = ByteOffsetOf(static_cast<std::size_t>(first));
  // The end is found from the start of the piece or from the end of the
  // text, whichever is nearer.
  const std::size_t to = IsAscii() || count <= length_ - static_cast<std::size_t>(end)
                             ? VelUTF8::Advance(utf8_.data(), utf8_.size(), from, count)
                             : ByteOffsetOf(static_cast<std::size_t>(end));
  result.utf8_.assign(utf8_, from, to - from);
  result.length_ = count;
  return result;
}

// UTF-8 is self-synchronising: in valid bytes, a match of the valid bytes of
// a text can only begin and end on character boundaries, so the searches run
// on the bytes and only the positions are counted in characters.
int VelUnicodeString::SearchSubString(const VelUnicodeString& text, int start, int mode) const {
  const int size = GetLengthInChar();
  const int needle = text.GetLengthInChar();
  if (needle == 0 || needle > size) return -1;
  std::size_t found;
  if (mode == Backward) {
    const int from = start < 0 || start > size - needle ? size - needle : start;
    found = FindLastBytes(utf8_, text.utf8_, ByteOffsetOf(static_cast<std::size_t>(from)));
  } else {
    if (start > size) return -1;
    found = FindBytes(utf8_, text.utf8_, ByteOffsetOf(static_cast<std::size_t>(start < 0 ? 0 : start)));
  }
  return found == std::string::npos ? -1 : static_cast<int>(IndexOfByte(found));
}

int VelUnicodeString::ReplaceSubString(const VelUnicodeString& oldText, const VelUnicodeString& newText) {
  if (oldText.IsEmpty()) return -1;
  const std::size_t found = FindBytes(utf8_, oldText.utf8_, 0);
  if (found == std::string::npos) return -1;
  const int position = static_cast<int>(IndexOfByte(found));
  // Either argument may be this very string: everything is read from them
  // before the bytes change.
  const std::size_t length = length_ - oldText.length_ + newText.length_;
  if (&newText == this) {
    const std::string inserted = newText.utf8_;
    utf8_.replace(found, oldText.utf8_.size(), inserted);
  } else {
    utf8_.replace(found, oldText.utf8_.size(), newText.utf8_);
  }
  length_ = length;
  Forget();
  return position;
}

int VelUnicodeString::ReplaceAll(const VelUnicodeString& oldText, const VelUnicodeString& newText) {
  if (oldText.IsEmpty()) return 0;
  // The result is built apart, so the arguments (either may be this very
  // string) stay as they are until it replaces the text.
  const std::string& from = oldText.utf8_;
  const std::string& to = newText.utf8_;
  std::string result;
  std::size_t count = 0;
  std::size_t position = 0;
  for (std::size_t found; (found = FindBytes(utf8_, from, position)) != std::string::npos;) {
    result.append(utf8_, position, found - position);
    result += to;
    position = found + from.size();
    ++count;
  }
  if (count == 0) return 0;
  result.append(utf8_, position, std::string::npos);
  const std::size_t length = length_ - count * oldText.length_ + count * newText.length_;
  Forget();
  utf8_ = std::move(result);
  length_ = length;
  return static_cast<int>(count);
}

VelUnicodeString& VelUnicodeString::ToLower() {
  Forget();
  // Lowered in place while each small letter takes as many bytes as its
  // capital; from the first one that does not (U+0130, U+1E9E) the rest is
  // written anew.
  const std::size_t size = utf8_.size();
  std::size_t i = 0;
  while (i < size) {
    const auto lead = static_cast<unsigned char>(utf8_[i]);
    if (lead < 0x80) {
      if (lead >= 'A' && lead <= 'Z') utf8_[i] = static_cast<char>(lead + ('a' - 'A'));
      ++i;
      continue;
    }
    std::size_t length = 0;
    const char32_t c = VelUTF8::DecodeValid(utf8_.data() + i, length);
    const char32_t lower = VelUnicodeCase::LowerOf(c);
    if (lower != c) {
      char encoded[4];
      if (VelUTF8::Encode(lower, encoded) != length) break;
      std::memcpy(&utf8_[i], encoded, length);
    }
    i += length;
  }
  if (i == size) return *this;
  std::string lowered(utf8_, 0, i);
  lowered.reserve(size);
  while (i < size) {
    std::size_t length = 0;
    VelUTF8::Append(VelUnicodeCase::LowerOf(VelUTF8::DecodeValid(utf8_.data() + i, length)), lowered);
    i += length;
  }
  utf8_ = std::move(lowered);
  return *this;
}

// Equal texts have equal UTF-8 forms, and the unsigned byte order of UTF-8
// is code point order.
int VelUnicodeString::Compare(const VelUnicodeString& other) const { return utf8_ == other.utf8_ ? 1 : 0; }
bool VelUnicodeString::operator==(const VelUnicodeString& other) const { return utf8_ == other.utf8_; }
bool VelUnicodeString::operator!=(const VelUnicodeString& other) const { return utf8_ != other.utf8_; }
bool VelUnicodeString::operator<(const VelUnicodeString& other) const { return utf8_ < other.utf8_; }

VelUnicodeString& VelUnicodeString::operator+=(const VelUnicodeString& other) {
  const std::size_t added = other.length_;
  utf8_ += other.utf8_;  // safe when other is *this
  length_ += added;
  Forget();
  return *this;
}

VelUnicodeString VelUnicodeString::operator+(const VelUnicodeString& other) const {
  VelUnicodeString result;
  result.utf8_.reserve(utf8_.size() + other.utf8_.size());
  result.utf8_.append(utf8_).append(other.utf8_);
  result.length_ = length_ + other.length_;
  return result;
}

VelUnicodeString operator+(const char* left, const VelUnicodeString& right) {
  VelUnicodeString result(left);
  result += right;
  return result;
}

char32_t VelUnicodeString::operator[](int index) const {
  if (index < 0 || index >= GetLengthInChar()) return 0;
  const auto at = static_cast<std::size_t>(index);
  if (IsAscii()) return static_cast<unsigned char>(utf8_[at]);
  // A long text is decoded once, so that a walk over its characters stays
  // linear; a short one is read where the character is.
  const std::u32string* decoded = chars_.load(std::memory_order_acquire);
  if (decoded == nullptr && utf8_.size() > kShortText) decoded = &Characters();
  if (decoded != nullptr) return (*decoded)[at];
  std::size_t size = 0;
  return VelUTF8::DecodeValid(utf8_.data() + ByteOffsetOf(at), size);
}
