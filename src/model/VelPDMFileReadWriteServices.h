// VelPDMFileReadWriteServices: whole text files in UTF-8.
//
// Reads a whole file into a host Unicode string and writes a host Unicode
// string out as a whole file. VelPDMDHString::ToFile goes through it. The
// class has no state. The bytes move between the file and the string's
// UTF-8 form as they are: a read checks them once, a write stores the
// string's own bytes.
#pragma once

#include "VelPDMDesignMapExport.h"

#include "VelHRESULT.h"
#include "VelUnicodeString.h"

class DESIGNMAP_API VelPDMFileReadWriteServices {
 public:
  VelPDMFileReadWriteServices() {}
  virtual ~VelPDMFileReadWriteServices() {}

  // Reads the whole file at path and decodes it as UTF-8 into text.
  //   S_OK           text holds the file's characters;
  //   success, text unchanged: the file is empty;
  //   E_FAIL, text unchanged: the file cannot be opened;
  //   the size query's failure, text unchanged: its size cannot be read;
  //   E_FAIL, text empty: the read failed or was short, or the bytes are not
  //                  valid UTF-8.
  static HRESULT ReadFile(const VelUnicodeString& path, VelUnicodeString& text);

  // Creates or replaces the file at path with the UTF-8 bytes of text (no
  // terminator; the empty text gives an empty file). Note the order: text
  // first, path second.
  //   the open's result (S_OK) when every byte was stored;
  //   the open's failure: the file cannot be created; nothing was written;
  //   E_FAIL: the write or the final store failed; the file at path is left as
  //           it was before the call (the bytes go to a new file that takes
  //           its place only when all of them were stored).
  static HRESULT WriteToFile(const VelUnicodeString& text, const VelUnicodeString& path);
};
