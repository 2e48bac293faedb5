/*
 * Computes the digest through OpenSSL and offers the same function to SQL, so keys made inside a
 * query equal those made from C++.
 */
#include "VelPLMContentKey.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <exception>
#include <stdexcept>

std::string VelPLMContentKey(const void* data, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest reads no byte of data when size is 0, so an empty content
  // needs no buffer.
  static const char empty = 0;
  if (EVP_Digest(size == 0 ? &empty : data, size, digest, &length, EVP_sha256(), nullptr) != 1 || length != 32)
    throw std::runtime_error("cannot make the key of a content (SHA-256)");
  return std::string(reinterpret_cast<const char*>(digest), length);
}

namespace {

void ContentKeyFunction(sqlite3_context* context, int, sqlite3_value** values) {
  try {
    // An SQL NULL or empty blob gives a null pointer and size 0, and so the key of the empty
    // content.
    const void* data = sqlite3_value_blob(values[0]);
    const int size = sqlite3_value_bytes(values[0]);
    const std::string key = VelPLMContentKey(data, static_cast<std::size_t>(size));
    // SQLITE_TRANSIENT makes SQLite copy the bytes before key is destroyed.
    sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  } catch (const std::exception& e) {
    // No exception may unwind through SQLite's C frames, so it becomes an error of the statement.
    sqlite3_result_error(context, e.what(), -1);
  }
}

}  // namespace

int VelPLMRegisterContentKey(sqlite3* db) {
  return sqlite3_create_function_v2(db, "designmap_content_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    ContentKeyFunction, nullptr, nullptr, nullptr);
}
