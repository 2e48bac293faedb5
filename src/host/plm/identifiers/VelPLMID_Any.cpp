/*
 * Decodes a 32-character hexadecimal id into 16 raw bytes, taking either letter case.
 */
#include "VelPLMID_Any.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

HRESULT VelPLMID_Any::GetVelUuid(VelDbBinary& bytes) const {
  if (physicalId_.size() != 32) return E_FAIL;
  std::string raw(16, '\0');
  for (std::size_t i = 0; i < 16; ++i) {
    const int high = HexDigit(physicalId_[2 * i]);
    const int low = HexDigit(physicalId_[2 * i + 1]);
    if (high < 0 || low < 0) return E_FAIL;
    // For "a7" this is 10 * 16 + 7 = 167. The bytes gather in raw, so a bad digit further on
    // leaves the caller's value alone.
    raw[i] = static_cast<char>(high * 16 + low);
  }
  bytes = VelDbBinary(raw);
  return S_OK;
}
