// Whole local files for the document services (internal to the host): the
// bytes of a document's file go between the database and a local path only
// through the host's file calls, so that they share its path rules (the
// backslash as a separator, the drive root) and its one-step replace.
#pragma once

#include "VelFile.h"
#include "VelHRESULT.h"
#include "VelUnicodeString.h"

#include <cstddef>
#include <string>

// Reads the whole file at path. S_OK with its bytes; E_FAIL when it cannot be
// opened or read (bytes untouched).
HRESULT VelPLMReadLocalFile(const VelUnicodeString& path, std::string& bytes);

// A scratch copy of a document's file, written to a local path piece by
// piece: Commit puts the whole file in place in one step. Until then, and
// for good when a piece could not be written or Commit never comes (the
// object goes first), a file at the path stays as it was. The copy is not
// flushed to the disk (VelFOpen's "wbn"): the database holds the durable
// one, so after a crash of the machine the path may hold its former
// content.
class VelPLMScratchFile {
 public:
  VelPLMScratchFile() = default;
  ~VelPLMScratchFile();
  VelPLMScratchFile(const VelPLMScratchFile&) = delete;
  VelPLMScratchFile& operator=(const VelPLMScratchFile&) = delete;

  // Starts the copy at path. S_OK; E_FAIL when it cannot be made there.
  HRESULT Open(const VelUnicodeString& path);
  // Adds the next piece. S_OK; E_FAIL when it cannot be written (then, and
  // when the copy is not open, the copy can only be discarded).
  HRESULT Append(const char* bytes, std::size_t size);
  // Whether a piece could not be written.
  bool Failed() const { return failed_; }
  // Puts the copy in place. S_OK; E_FAIL when it is not open, a piece
  // failed, or it cannot be stored (the path then stays as it was).
  HRESULT Commit();

 private:
  VelFile file_ = nullptr;
  bool failed_ = false;
};

// The last element of path: what follows its last slash or backslash (the
// whole text when it has none; empty when it ends with a separator).
std::string VelPLMBaseName(const std::string& path);
