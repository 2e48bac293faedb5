// VelDbBinary: a binary value of the PLM database (for example a UUID).
#pragma once

#include "VelHostExport.h"
#include "VelUnicodeString.h"

#include <string>

class DESIGNMAP_HOST_API VelDbBinary {
 public:
  VelDbBinary() = default;
  explicit VelDbBinary(std::string bytes) : bytes_(std::move(bytes)) {}
  const std::string& Bytes() const { return bytes_; }
  // The bytes as lower-case hexadecimal text (two characters a byte).
  VelUnicodeString GetHexaValue() const;

 private:
  std::string bytes_;
};
