// The key under which the PLM database keeps one copy of each distinct
// content (internal to host/store): the SHA-256 digest of the content's
// bytes, 32 bytes. Two contents with the same key are taken to be the same
// content, so the digest must be one whose collisions nobody can find.
#pragma once

#include <cstddef>
#include <string>

struct sqlite3;

// The key of the size bytes at data. Throws std::runtime_error when the
// digest cannot be made (the library cannot allocate its state).
std::string VelPLMContentKey(const void* data, std::size_t size);

// Makes VelPLMContentKey callable from the SQL of db as
// designmap_content_key(blob), for the migration that moves stored contents
// under their keys. SQLITE_OK or the SQLite failure code.
int VelPLMRegisterContentKey(sqlite3* db);
