// VelFilePath: a host file path, and its conversion to the path that the
// operating system is asked for.
//
// The text is kept as the library built it, Windows style included. Host
// paths take the backslash as a separator as well as the slash. Here, on a
// POSIX system, the native form of a path is made as follows:
//   - every backslash becomes a slash;
//   - a path that starts with one backslash ("\Temp\a") names the root of the
//     current drive, and a drive-letter path ("C:\Temp\a", "C:/Temp/a",
//     "C:Temp\a", "C:") names that same root: this platform has one drive,
//     whose root is the folder of the setting DESIGNMAP_DRIVE_ROOT ("/" when
//     it is unset or empty), read at each conversion;
//   - any other path (absolute "/tmp/a", relative "a\b") keeps its place,
//     with slashes.
// Texts are UTF-8 in the native form.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelUnicodeString.h"

#include <string>

class DESIGNMAP_HOST_API VelFilePath {
 public:
  // The empty path.
  VelFilePath();
  // A path of the given text, kept as it is.
  explicit VelFilePath(const VelUnicodeString& path);

  // Appends one element, supplying one separator between the path and the
  // element (none is doubled, none is added to an empty path). The separator
  // is the one the path already uses: a backslash when its text (or, for a
  // path without separators, the element) holds one, otherwise a slash.
  // Returns this path.
  VelFilePath& operator+=(const VelUnicodeString& element);
  // A new path: this one with element appended as by +=.
  VelFilePath operator+(const VelUnicodeString& element) const;

  // True when the path names an existing regular file (links followed).
  bool IsFile() const;
  // True when the path names an existing folder (links followed).
  bool IsDirectory() const;
  // Creates the folder and every missing parent. S_OK when the folder exists
  // afterwards (also when it existed before); E_FAIL otherwise (empty path,
  // a file in the way, no permission).
  HRESULT CreateRecursiveDirectory() const;

  bool IsEmpty() const { return path_.IsEmpty(); }
  // The text as built.
  const VelUnicodeString& ToUnicodeString() const { return path_; }
  operator VelUnicodeString() const { return path_; }  // NOLINT: implicit like the host's

  // The native form of this path (see above).
  std::string NativePath() const;
  // The native form of any host path text.
  static std::string NativeForm(const VelUnicodeString& path);

 private:
  VelUnicodeString path_;
};
