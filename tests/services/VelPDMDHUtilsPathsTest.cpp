// The scratch folder and the names made in it.
#include "ScopedEnv.h"
#include "TempDir.h"

#include "VelClockControl.h"
#include "VelFilePath.h"
#include "VelPDMDHUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// stat follows symbolic links, so a link to a folder counts too. A missing path and a plain file
// both give false, which lets the tests use it to show that nothing was made.
bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Text(const VelUnicodeString& text) { return text.ToUTF8(); }

TEST(VelPDMDHUtilsPaths, TheScratchRootIsHskPrbTmpWhenItHoldsAValueElseVelTemp) {
  TempDir dir;
  const std::string velTemp = dir.File("vel");
  const std::string alternative = dir.File("alt");
  struct Case {
    const char* name;
    const char* velTemp;
    const char* alternative;
    std::string root;
  };
  // The empty value in the third row must fall through to VelTemp, just as the null in the second
  // does. The last row shows that HSK_PRB_TMP is enough without VelTemp.
  const Case cases[] = {
      {"both set: HSK_PRB_TMP wins", velTemp.c_str(), alternative.c_str(), alternative},
      {"only VelTemp", velTemp.c_str(), nullptr, velTemp},
      {"HSK_PRB_TMP set to nothing counts as unset", velTemp.c_str(), "", velTemp},
      {"only HSK_PRB_TMP", nullptr, alternative.c_str(), alternative},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are given in every row, null included, so that a value from the machine
    // running the test cannot decide a case.
    const ScopedEnv vel("VelTemp", c.velTemp);
    const ScopedEnv alt("HSK_PRB_TMP", c.alternative);

    // Starts with a text of its own, so the comparison below also proves that the call replaces
    // what the caller's path held.
    VelFilePath folder(VelUnicodeString("untouched"));
    EXPECT_EQ(VelPDMDHUtils::GetTempPathW(folder), S_OK);
    EXPECT_EQ(Text(folder.ToUnicodeString()), c.root);
    EXPECT_TRUE(IsFolder(c.root));

    EXPECT_EQ(Text(VelPDMDHUtils::GetDesignMapFilePath()), c.root + "/DesignMap");
    EXPECT_TRUE(IsFolder(c.root + "/DesignMap"));
  }
}

TEST(VelPDMDHUtilsPaths, ADrivePathWithBackslashesKeepsThemAndItsWebFormUsesSlashes) {
  TempDir drive;
  // Stands in for the drive on disk: the letter is dropped and the backslashes become folder
  // levels, so C:\Users\ada\Temp lands in Users/ada/Temp below this folder. The texts handed out
  // still name the drive.
  const ScopedEnv root("DESIGNMAP_DRIVE_ROOT", drive.Path().c_str());
  const ScopedEnv vel("VelTemp", "C:\\Users\\ada\\Temp");
  const ScopedEnv alt("HSK_PRB_TMP", nullptr);

  EXPECT_EQ(Text(VelPDMDHUtils::GetDesignMapFilePath()), "C:\\Users\\ada\\Temp\\DesignMap");
  EXPECT_EQ(Text(VelPDMDHUtils::GetDesignMapFilePath_WebFormat()), "file:///C:/Users/ada/Temp/DesignMap");
  EXPECT_TRUE(IsFolder(drive.Path() + "/Users/ada/Temp/DesignMap"));
}

TEST(VelPDMDHUtilsPaths, WithoutEitherSettingTheRootIsAPerUserFolder) {
  TempDir dir;
  const std::string cache = dir.File("cache");
  const std::string home = dir.File("home");
  const std::string temp = dir.File("tmp");
  // Only the TMPDIR row carries the user id: with id 1000 the folder is designmap-1000.
  const std::string uid = std::to_string(static_cast<unsigned long>(getuid()));
  struct Case {
    const char* name;
    const char* cacheHome;
    const char* home;
    const char* tmpdir;
    std::string root;
  };
  // The rows take the settings away one after the other, which shows their order: XDG_CACHE_HOME,
  // then .cache below HOME, then TMPDIR. The relative path in the second row falls through to HOME
  // although the variable holds a value.
  const Case cases[] = {
      {"XDG_CACHE_HOME", cache.c_str(), home.c_str(), temp.c_str(), cache + "/designmap"},
      {"a relative XDG_CACHE_HOME is ignored", "relative/cache", home.c_str(), temp.c_str(),
       home + "/.cache/designmap"},
      {"HOME", nullptr, home.c_str(), temp.c_str(), home + "/.cache/designmap"},
      {"TMPDIR", nullptr, nullptr, temp.c_str(), temp + "/designmap-" + uid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv vel("VelTemp", nullptr);
    // Set to nothing while VelTemp is null, so both ways of having no value are met in one go.
    const ScopedEnv alt("HSK_PRB_TMP", "");
    const ScopedEnv cacheHome("XDG_CACHE_HOME", c.cacheHome);
    const ScopedEnv homeSetting("HOME", c.home);
    const ScopedEnv tmpdir("TMPDIR", c.tmpdir);

    VelFilePath folder;
    EXPECT_EQ(VelPDMDHUtils::GetTempPathW(folder), S_OK);
    EXPECT_EQ(Text(folder.ToUnicodeString()), c.root);
    EXPECT_TRUE(IsFolder(c.root));
    // The prefix is put before the whole root, so a root that starts with a slash gives four
    // slashes in a row.
    EXPECT_EQ(Text(VelPDMDHUtils::GetDesignMapFilePath_WebFormat()), "file:///" + c.root + "/DesignMap");
    EXPECT_TRUE(IsFolder(c.root + "/DesignMap"));
  }
}

TEST(VelPDMDHUtilsPaths, AFolderThatCannotBeMadeIsStillHandedOut) {
  TempDir dir;
  // A plain file stands where a parent folder would be needed, so making "below" fails whatever
  // rights the test runs with.
  dir.Write("file", "x");
  const std::string blocked = dir.File("file") + "/below";
  const ScopedEnv vel("VelTemp", blocked.c_str());
  const ScopedEnv alt("HSK_PRB_TMP", nullptr);

  VelFilePath folder;
  // S_OK says only that a path was handed out. A caller that needs the folder has to find out for
  // itself whether it exists.
  EXPECT_EQ(VelPDMDHUtils::GetTempPathW(folder), S_OK);
  EXPECT_EQ(Text(folder.ToUnicodeString()), blocked);
  EXPECT_EQ(Text(VelPDMDHUtils::GetDesignMapFilePath()), blocked + "/DesignMap");
  EXPECT_FALSE(IsFolder(blocked));
}

TEST(VelPDMDHUtilsPaths, TheImageFileNameJoinsBothTextsUnchanged) {
  struct Case {
    const char* repId;
    const char* repTime;
    const char* name;
  };
  // The join adds only "_" and ".png"; it neither escapes nor rejects anything, so two empty texts
  // still give "_.png". A name with folder parts is turned down later, by
  // CreateDesignMapPreviewImage.
  const Case cases[] = {
      {"A", "B", "A_B.png"},
      {"DmShape@@bracket 100@@A", "20240501T101010.000001Z-3", "DmShape@@bracket 100@@A_20240501T101010.000001Z-3.png"},
      {"a%20b\\c", "../t_", "a%20b\\c_../t_.png"},
      {"", "", "_.png"},
      {"Träger", "時", "Träger_時.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text(VelPDMDHUtils::GetDesignMapImageFileName(c.repId, c.repTime)), c.name);
  }
}

class VelPDMDHUtilsUniqueName : public ::testing::Test {
 protected:
  // The clock set by a test would otherwise stay set for the tests that run after it.
  void TearDown() override { VelResetClock(); }
};

TEST_F(VelPDMDHUtilsUniqueName, IsThePrefixAndSecondsLessTheOffsetInHours) {
  struct Case {
    int seconds;
    int hours;
    const char* prefix;
    const char* name;
  };
  // The second row is 1714564210 - 2 * 3600 = 1714557010. INT_MAX with offset -1 gives 2147487247,
  // which wraps by 2^32 to -2147480049. The prefix with percent signs shows that it is not read as
  // a format.
  const Case cases[] = {
      {1714557010, 0, "", "1714557010"},
      {1714564210, 2, "ConceptMap_", "ConceptMap_1714557010"},
      {1714546210, -3, "", "1714557010"},
      {5, 0, "a%d%s%%", "a%d%s%%5"},
      {0, 1, "", "-3600"},
      // The number is a signed 32-bit one: past its range it wraps.
      {INT_MAX, -1, "n", "n-2147480049"},
      {INT_MIN, 1, "", "2147480048"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelSetClock(c.seconds, c.hours);
    EXPECT_EQ(Text(VelPDMDHUtils::GetUniqueName(c.prefix)), c.name);
  }
}

// The name holds no counter: it is unique only from one second to the next, here x1714553410 and
// then x1714553411. Callers that need two names within a second must use different prefixes.
TEST_F(VelPDMDHUtilsUniqueName, TwoCallsInTheSameSecondGiveTheSameName) {
  VelSetClock(1714557010, 1);
  const VelUnicodeString first = VelPDMDHUtils::GetUniqueName("x");
  EXPECT_EQ(VelPDMDHUtils::GetUniqueName("x"), first);
  VelSetClock(1714557011, 1);
  EXPECT_NE(VelPDMDHUtils::GetUniqueName("x"), first);
}

}  // namespace
