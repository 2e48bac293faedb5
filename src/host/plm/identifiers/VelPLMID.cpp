#include "VelDbBinary.h"
#include "VelPLMID.h"
#include "VelPLMID_Any.h"
#include "VelPLMID_Simple.h"
#include "VelPLMTypeH.h"
#include "VelUuid.h"

#include "VelPLMDictionaryType.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

VelUnicodeString VelDbBinary::GetHexaValue() const {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes_.size() * 2);
  for (unsigned char byte : bytes_) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0f];
  }
  return VelUnicodeString(text.c_str());
}

bool VelUuid::IsNil() const {
  for (std::uint8_t byte : bytes_) {
    if (byte) return false;
  }
  return true;
}

HRESULT VelPLMID_Any::GetVelUuid(VelDbBinary& bytes) const {
  if (physicalId_.size() != 32) return E_FAIL;
  std::string raw(16, '\0');
  for (std::size_t i = 0; i < 16; ++i) {
    const int high = HexDigit(physicalId_[2 * i]);
    const int low = HexDigit(physicalId_[2 * i + 1]);
    if (high < 0 || low < 0) return E_FAIL;
    raw[i] = static_cast<char>(high * 16 + low);
  }
  bytes = VelDbBinary(raw);
  return S_OK;
}

HRESULT VelPLMID_Simple::GetPhysicalId(VelPLMID_Any& any) const {
  if (physicalId_.empty()) return E_FAIL;
  any = VelPLMID_Any(physicalId_);
  return S_OK;
}

HRESULT VelPLMID::GetPLMIDFromAdpIdentificator(VelIAdpPLMIdentificator* id, VelPLMID& plmId) {
  if (!id) return E_INVALIDARG;
  plmId = VelPLMID(id->PhysicalId());
  return S_OK;
}

HRESULT VelPLMID::IsSimple(VelPLMID_Simple& simple) const {
  if (physicalId_.empty()) return S_FALSE;
  simple = VelPLMID_Simple(physicalId_);
  return S_OK;
}

VelIType_var VelPLMTypeH::GetIType() const {
  if (name_.IsEmpty()) return VelIType_var();
  return VelVar<VelIType>::Adopt(new VelPLMDictionaryType(name_));
}
