// VelPDMDHJsonManagerLog: the state log of the design map.
//
// A switchable diagnostic trace: when active, the map manager appends the
// compact map text at the start and at the end of each operation that changes
// the map, each dump headed by a comment naming the operation, and callers can
// append single lines made of a file name, a line number and a text.
//
// The process-wide log starts inactive; no operation of the design map
// switches it on. It is switched on at start-up by the setting
// DESIGNMAP_STATE_LOG=1 (read once, when the process-wide log is made), or by
// SetActive. While it is inactive, each call costs a flag test.
//
// Files are opened, appended to and closed on every call; nothing stays open
// between calls. A file that cannot be opened, or a missing text, makes the
// call write nothing; no error is reported.
#pragma once

#include "VelPDMDesignMapExport.h"

class DESIGNMAP_API VelPDMDHJsonManagerLog {
 public:
  // The file of LogState. The name begins with a backslash: it lies in the
  // root folder of the current drive, which is the folder of the setting
  // DESIGNMAP_DRIVE_ROOT on this platform (see the host's VelFile.h).
  static constexpr const char* StateFileName = "\\VelPDMDHJsonManagerLog.txt";

  // Inactive.
  VelPDMDHJsonManagerLog();
  // Copies the flag.
  VelPDMDHJsonManagerLog& operator=(const VelPDMDHJsonManagerLog& other);

  // The process-wide log, made on the first call (safe against concurrent
  // first calls) and kept until the library is unloaded.
  static VelPDMDHJsonManagerLog* Singleton();

  bool IsActive() const { return active_; }
  void SetActive(bool active) { active_ = active; }

  // When active and both file and text are given: appends the line
  // "<file>:<line, right-aligned in four characters> - <text>\n" to the file
  // named file.
  void Log(char* file, int line, char* text);
  // When active and both comment and state are given: appends the block
  // "\n Log of state with comment <comment>:\n<state>\n\n" to StateFileName.
  void LogState(char* comment, char* state);

 private:
  bool active_;
};
