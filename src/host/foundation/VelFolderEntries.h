// The entries of a folder, read once for the file services and the watched
// folder (internal to the host foundation).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// Hands found the name of every entry of the folder at the system path
// native whose kind keep accepts (a file mode test), in the folder's own
// order, "." and ".." left out. The kind the folder's entry records saves a
// look per entry (a picture folder holds thousands); a link, or a file
// system that records no kind, is looked at, the link followed. False when
// the folder cannot be read.
bool VelReadFolderEntries(const std::string& native, bool (*keep)(mode_t),
                          const std::function<void(const char* name)>& found);
