/*
 * Spells bytes as hexadecimal text, high half first: 0xa7 gives "a7".
 */
#include "VelDbBinary.h"

VelUnicodeString VelDbBinary::GetHexaValue() const {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes_.size() * 2);
  // Unsigned, so that byte >> 4 stays within 0 to 15.
  for (unsigned char byte : bytes_) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0f];
  }
  return VelUnicodeString(text.c_str());
}
