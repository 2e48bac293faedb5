// Whole local files for the document services (internal to the host): the
// bytes of a document's file go between the database and a local path only
// through the host's file calls, so that they share its path rules (the
// backslash as a separator, the drive root) and its one-step replace.
#pragma once

#include "VelHRESULT.h"
#include "VelUnicodeString.h"

#include <string>

// Reads the whole file at path. S_OK with its bytes; E_FAIL when it cannot be
// opened or read (bytes untouched).
HRESULT VelPLMReadLocalFile(const VelUnicodeString& path, std::string& bytes);

// Writes bytes as the whole file at path, replacing a file there in one step:
// on failure a file that was there stays as it was. S_OK or E_FAIL.
HRESULT VelPLMWriteLocalFile(const VelUnicodeString& path, const std::string& bytes);

// The last element of path: what follows its last slash or backslash (the
// whole text when it has none; empty when it ends with a separator).
std::string VelPLMBaseName(const std::string& path);
