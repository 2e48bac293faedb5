/*
 * Checks how paths are joined, turned into native POSIX paths, and used to tell files from folders
 * and to create folders. Joining keeps the text as the caller wrote it, backslashes and drive
 * letter included; the drive root from DESIGNMAP_DRIVE_ROOT comes in only when the native path is
 * formed or the disk is touched. The pure text cases run from tables, the others work in a
 * TempDir.
 */
#include "ScopedEnv.h"
#include "TempDir.h"
#include "VelFilePath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(VelFilePathTest, AppendingSuppliesOneSeparatorOfTheKindThePathUses) {
  struct Case {
    const char* path;
    const char* element;
    const char* expected;
  };
  // The path's own separator decides. "scratch" has none, so the element's kind is taken:
  // "a\b.png" is joined with a backslash, while "b.png" has none either and gets a slash.
  // Separators on both sides collapse into one, and an empty side adds none.
  const Case cases[] = {
      {"C:\\Temp", "DesignMap", "C:\\Temp\\DesignMap"},
      {"C:\\Temp\\", "DesignMap", "C:\\Temp\\DesignMap"},
      {"C:\\Temp\\", "\\DesignMap", "C:\\Temp\\DesignMap"},
      {"C:\\Temp", "\\DesignMap", "C:\\Temp\\DesignMap"},
      {"/tmp/scratch", "DesignMap", "/tmp/scratch/DesignMap"},
      {"/tmp/scratch/", "/DesignMap", "/tmp/scratch/DesignMap"},
      {"scratch", "a\\b.png", "scratch\\a\\b.png"},
      {"scratch", "b.png", "scratch/b.png"},
      {"", "DesignMap", "DesignMap"},
      {"C:\\Temp", "", "C:\\Temp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " + " + c.element);
    VelFilePath path{VelUnicodeString(c.path)};
    const VelFilePath joined = path + VelUnicodeString(c.element);
    EXPECT_EQ(joined.ToUnicodeString(), VelUnicodeString(c.expected));
    EXPECT_EQ(path.ToUnicodeString(), VelUnicodeString(c.path));  // + leaves the path
    path += VelUnicodeString(c.element);
    EXPECT_EQ(static_cast<VelUnicodeString>(path), VelUnicodeString(c.expected));
  }
}

TEST(VelFilePathTest, NativePathMapsTheDriveRootToItsSetting) {
  struct Case {
    const char* root;  // DESIGNMAP_DRIVE_ROOT, or null
    const char* path;
    const char* expected;
  };
  // A drive letter, even with no separator after it, or a single leading backslash is replaced by
  // the root: C:Temp gives /srv/drive/Temp. Paths that start with a slash or with two backslashes
  // are not moved; only their backslashes turn into slashes. An unset or empty root counts as /.
  const Case cases[] = {
      {"/srv/drive", "\\Temp\\DesignMap", "/srv/drive/Temp/DesignMap"},
      {"/srv/drive/", "C:\\Temp\\DesignMap", "/srv/drive/Temp/DesignMap"},
      {"/srv/drive", "c:/Temp", "/srv/drive/Temp"},
      {"/srv/drive", "C:Temp", "/srv/drive/Temp"},
      {"/srv/drive", "C:\\", "/srv/drive"},
      {"/srv/drive", "\\", "/srv/drive"},
      {"/srv/drive", "/tmp/a\\b", "/tmp/a/b"},
      {"/srv/drive", "rel\\a.png", "rel/a.png"},
      {"/srv/drive", "\\\\server\\share", "//server/share"},
      {nullptr, "\\Temp\\x", "/Temp/x"},
      {"", "C:\\Temp", "/Temp"},
      {nullptr, "C:\\", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.root != nullptr ? c.root : "<unset>") + " " + c.path);
    // A null value unsets the variable for this case, which must act the same as an empty one.
    const ScopedEnv root("DESIGNMAP_DRIVE_ROOT", c.root);
    EXPECT_EQ(VelFilePath(VelUnicodeString(c.path)).NativePath(), c.expected);
  }
}

TEST(VelFilePathTest, TellsFilesFromFoldersAndCreatesAllMissingParents) {
  const TempDir dir;
  dir.Write("file.png", "png");
  const VelFilePath root{VelUnicodeString(dir.Path().c_str())};
  EXPECT_TRUE((root + "file.png").IsFile());
  EXPECT_FALSE((root + "file.png").IsDirectory());
  EXPECT_TRUE(root.IsDirectory());
  EXPECT_FALSE(root.IsFile());
  EXPECT_FALSE((root + "missing.png").IsFile());

  const VelFilePath deep = root + "a" + "b" + "DesignMap";
  EXPECT_EQ(deep.CreateRecursiveDirectory(), S_OK);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("a/b/DesignMap")));
  EXPECT_EQ(deep.CreateRecursiveDirectory(), S_OK);  // exists already
  // file.png is a plain file, so no folder can be made below it.
  EXPECT_EQ((root + "file.png" + "sub").CreateRecursiveDirectory(), E_FAIL);
  EXPECT_EQ(VelFilePath().CreateRecursiveDirectory(), E_FAIL);
}

TEST(VelFilePathTest, WindowsStyleFoldersAreCreatedBelowTheDriveRoot) {
  const TempDir dir;
  const ScopedEnv root("DESIGNMAP_DRIVE_ROOT", dir.Path().c_str());
  const VelFilePath scratch = VelFilePath(VelUnicodeString("C:\\Users\\me\\Temp")) + "DesignMap";
  EXPECT_EQ(scratch.ToUnicodeString(), VelUnicodeString("C:\\Users\\me\\Temp\\DesignMap"));
  EXPECT_EQ(scratch.CreateRecursiveDirectory(), S_OK);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("Users/me/Temp/DesignMap")));
  EXPECT_TRUE(scratch.IsDirectory());
}
