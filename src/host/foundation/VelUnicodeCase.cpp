#include "VelUnicodeCase.h"

namespace {

bool In(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// In the blocks where capitals and small letters alternate, the capital sits
// at the even (or odd) code point and its small letter right after it.
char32_t PairLower(char32_t c, bool capitalIsEven) {
  const bool even = (c % 2) == 0;
  return even == capitalIsEven ? c + 1 : c;
}

}  // namespace

namespace VelUnicodeCase {

char32_t LowerOf(char32_t c) {
  if (c < 0x80) return In(c, U'A', U'Z') ? c + 32 : c;
  // Latin-1: capitals C0..DE except the multiplication sign D7.
  if (c < 0x100) return In(c, 0xC0, 0xDE) && c != 0xD7 ? c + 32 : c;
  // Latin Extended-A.
  if (c < 0x180) {
    if (c == 0x130) return U'i';  // capital I with dot above
    if (c == 0x178) return 0xFF;  // capital Y with diaeresis
    if (In(c, 0x100, 0x137) || In(c, 0x14A, 0x177)) return PairLower(c, true);
    if (In(c, 0x139, 0x148) || In(c, 0x179, 0x17E)) return PairLower(c, false);
    return c;
  }
  // Greek.
  if (In(c, 0x370, 0x3FF)) {
    if (c == 0x386) return 0x3AC;
    if (In(c, 0x388, 0x38A)) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (In(c, 0x38E, 0x38F)) return c + 63;
    if (In(c, 0x391, 0x3A1) || In(c, 0x3A3, 0x3AB)) return c + 32;
    return c;
  }
  // Cyrillic.
  if (In(c, 0x400, 0x52F)) {
    if (In(c, 0x400, 0x40F)) return c + 80;
    if (In(c, 0x410, 0x42F)) return c + 32;
    if (c == 0x4C0) return 0x4CF;
    if (In(c, 0x460, 0x481) || In(c, 0x48A, 0x4BF) || In(c, 0x4D0, 0x52F)) return PairLower(c, true);
    if (In(c, 0x4C1, 0x4CE)) return PairLower(c, false);
    return c;
  }
  // Armenian.
  if (In(c, 0x531, 0x556)) return c + 48;
  // Latin Extended Additional.
  if (In(c, 0x1E00, 0x1EFF)) {
    if (c == 0x1E9E) return 0xDF;  // capital sharp s
    if (In(c, 0x1E00, 0x1E95) || In(c, 0x1EA0, 0x1EFF)) return PairLower(c, true);
    return c;
  }
  // Full-width Latin capitals.
  if (In(c, 0xFF21, 0xFF3A)) return c + 32;
  return c;
}

}  // namespace VelUnicodeCase
