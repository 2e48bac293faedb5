// Where the PLM database file lives.
//
// The setting DESIGNMAP_DB names the file (or, when it is a server's
// connection URI, a database on a server: VelPLMStoreOpen.h). When it is unset or empty the
// file is designmap/plm.db in $XDG_DATA_HOME, or in ~/.local/share when
// XDG_DATA_HOME is unset, empty or not absolute.
#pragma once

#include "VelHRESULT.h"

#include <string>

// S_OK with the path; E_FAIL with a message in error when there is neither
// a setting nor a home folder (HOME unset or empty).
HRESULT VelPLMStorePath(std::string& path, std::string& error);
// True when the setting DESIGNMAP_DB names the file (set and not empty),
// false when the file is at the default location.
bool VelPLMStorePathIsChosen();
// Creates the folders above the file at path. S_OK when they exist after;
// E_FAIL with a message in error otherwise.
HRESULT VelPLMMakeStoreFolder(const std::string& path, std::string& error);
