#include "FolderEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

std::vector<std::string> FolderEntries(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code error;
  // The non-throwing walk, so that an unreadable folder is one test failure
  // with its reason rather than an exception out of the test body.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    names.push_back(entry->path().filename().string());
  }
  EXPECT_FALSE(error) << folder << ": " << error.message();
  std::sort(names.begin(), names.end());
  return names;
}
