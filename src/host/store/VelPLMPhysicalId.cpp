/*
 * Spells each byte of a random UUID as two digits, without dashes.
 */
#include "VelPLMPhysicalId.h"

#include <uuid/uuid.h>

std::string VelPLMNewPhysicalId() {
  uuid_t uuid;
  uuid_generate_random(uuid);
  static const char digits[] = "0123456789abcdef";
  std::string id;
  id.reserve(2 * sizeof uuid);
  for (unsigned char byte : uuid) {
    // High half first: byte 0x3A becomes "3a".
    id.push_back(digits[byte >> 4]);
    id.push_back(digits[byte & 0x0F]);
  }
  return id;
}
