// The temporary folder of one command_bench run and the settings that point
// the host at it: every database, the scratch root of the design map folder
// and every generated file lie in it, and it goes when the run ends.
#pragma once

#include <string>

namespace workspace {

// Makes the folder (under TMPDIR, else /tmp) and sets the settings, before
// any service reads them: HSK_PRB_TMP (the scratch root), DESIGNMAP_DB (a
// database in the folder), DESIGNMAP_DRIVE_ROOT, DESIGNMAP_CATALOG (the
// source tree's catalog unless set), and no state log. The folder is removed
// at exit. False with error when the folder cannot be made.
bool Prepare(std::string& error);

// The folder, and a file in it.
const std::string& Root();
std::string File(const std::string& name);

// The login of the session's current user.
constexpr const char* kUser = "designer1";

// Opens a fresh PLM database <name>.db in the session (DESIGNMAP_DB names
// it), with kUser as the current user. False with error on failure.
bool OpenFreshSession(const std::string& name, std::string& error);
// The file of the database OpenFreshSession opened; empty when none is.
const std::string& SessionDatabase();
// Closes the session's database and removes its files.
void CloseSession();

}  // namespace workspace
