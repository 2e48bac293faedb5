// VelUuid: a 16-byte universally unique identifier; the default one is all
// zeros (the nil UUID).
#pragma once

#include "VelHostExport.h"

#include <array>
#include <cstdint>

class DESIGNMAP_HOST_API VelUuid {
 public:
  VelUuid() { bytes_.fill(0); }
  explicit VelUuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}
  const std::array<std::uint8_t, 16>& Bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, 16> bytes_;
};
