// The entries of a folder, read past the code under test: shows what a call
// left behind (stray temporary files, pictures, copies).
#pragma once

#include <string>
#include <vector>

// The names of the entries of folder (files and folders, without the
// folder's path), sorted. A folder that cannot be read fails the running
// test and gives what was read of it.
std::vector<std::string> FolderEntries(const std::string& folder);
