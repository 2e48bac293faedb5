/*
 * Appends diagnostic entries to text files while logging is switched on. Each logging call checks
 * the switch, then passes Append a lambda that builds the text, and the file is opened and closed
 * again for every entry.
 */
#include "VelPDMDHJsonManagerLog.h"

#include "VelEnvironment.h"
#include "VelFile.h"
#include "VelUnicodeString.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Opens path for appending. The text is made only once the file is open, as
// the log has always done; a file that does not open means nothing is written.
template <typename MakeText>
void Append(const char* path, MakeText makeText) {
  VelFile file = nullptr;
  if (!path || FAILED(VelFOpen(VelUnicodeString(path), "a", &file))) return;
  const std::string text = makeText();
  if (!text.empty()) {
    std::size_t written = 0;
    VelFWrite(file, text.data(), text.size(), &written);
  }
  VelFClose(file);
}

// Only the exact text "1" switches logging on; an unset variable, "true" or "01" leaves it off.
bool ActiveAtStartUp() {
  const char* setting = VelGetEnv("DESIGNMAP_STATE_LOG");
  return setting && std::strcmp(setting, "1") == 0;
}

}  // namespace

VelPDMDHJsonManagerLog::VelPDMDHJsonManagerLog() : active_(false) {}

VelPDMDHJsonManagerLog& VelPDMDHJsonManagerLog::operator=(const VelPDMDHJsonManagerLog& other) {
  active_ = other.active_;
  return *this;
}

VelPDMDHJsonManagerLog* VelPDMDHJsonManagerLog::Singleton() {
  // The initialiser runs once, on the first call, so a later change to the setting has no effect.
  static VelPDMDHJsonManagerLog* const log = [] {
    static VelPDMDHJsonManagerLog instance;
    instance.active_ = ActiveAtStartUp();
    return &instance;
  }();
  return log;
}

void VelPDMDHJsonManagerLog::Log(char* file, int line, char* text) {
  if (!active_) return;
  Append(file, [&]() -> std::string {
    // The file is already open here, so a null text still opens it but writes nothing.
    if (!file || !text) return std::string();
    char number[16];
    // Pads to four columns, so 42 becomes "  42"; longer numbers are kept whole.
    std::snprintf(number, sizeof number, "%4d", line);
    return std::string(file) + ":" + number + " - " + text + "\n";
  });
}

void VelPDMDHJsonManagerLog::LogState(char* comment, char* state) {
  if (!active_) return;
  Append(StateFileName, [&]() -> std::string {
    if (!comment || !state) return std::string();
    return std::string("\n Log of state with comment ") + comment + ":\n" + state + "\n\n";
  });
}
