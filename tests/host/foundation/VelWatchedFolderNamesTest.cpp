// The names a watched folder keeps, over many files and many changes: each
// look at a name answers as the folder did at the last Update, whatever was
// made, deleted and made again before.
#include "TempDir.h"
#include "VelWatchedFolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

class VelWatchedFolderNamesTest : public ::testing::Test {
 protected:
  VelWatchedFolderNamesTest() : folder_(dir_.Path() + "/pictures") { fs::create_directory(folder_); }

  void Make(const std::string& name) {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << "png";
    there_.insert(name);
  }
  void Remove(const std::string& name) {
    fs::remove(folder_ + "/" + name);
    there_.erase(name);
  }

  // Updates watched and compares its answer for every name asked with the
  // folder's files.
  void ExpectTheFolder(VelWatchedFolder& watched, const std::vector<std::string>& asked) const {
    ASSERT_EQ(watched.Update(VelUnicodeString(folder_.c_str())), S_OK);
    EXPECT_EQ(watched.Count(), there_.size());
    int wrong = 0;
    for (const std::string& name : asked) {
      const bool there = there_.count(name) != 0;
      if (watched.Contains(name) != there && ++wrong <= 5) ADD_FAILURE() << name << (there ? " missed" : " found");
    }
    EXPECT_EQ(wrong, 0);
  }

  TempDir dir_;
  const std::string folder_;
  std::set<std::string> there_;
};

}  // namespace

TEST_F(VelWatchedFolderNamesTest, ManyNamesFollowRoundsOfChanges) {
  // Names alike but for their ends and lengths: prefixes of each other, a
  // last byte apart, from one byte to the longest a file name may be.
  std::vector<std::string> names;
  for (int i = 0; i < 1500; ++i) {
    names.push_back("0123456789abcdef0123456789abcdef_" + std::to_string(i) + ".png");
  }
  for (std::size_t size = 1; size <= 255; size += 14) names.push_back(std::string(size, 'p'));
  names.push_back("x.png");
  names.push_back("x.pn");
  names.push_back("x.pnh");
  std::vector<std::string> asked = names;
  asked.push_back("");
  asked.push_back("never.png");
  asked.push_back("0123456789abcdef0123456789abcdef_.png");

  for (std::size_t i = 0; i < names.size(); i += 2) Make(names[i]);
  VelWatchedFolder watched;
  ExpectTheFolder(watched, asked);

  // Each round deletes some names, makes others, and makes again some of
  // those deleted a round before.
  for (std::size_t round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (std::size_t i = round % 3; i < names.size(); i += 3) {
      if (there_.count(names[i])) {
        Remove(names[i]);
      } else {
        Make(names[i]);
      }
    }
    ExpectTheFolder(watched, asked);
  }

  // All gone, then back.
  for (const std::string& name : names) Remove(name);
  ExpectTheFolder(watched, asked);
  for (const std::string& name : names) Make(name);
  ExpectTheFolder(watched, asked);
}

TEST_F(VelWatchedFolderNamesTest, ANameMadeAndDeletedAgainAndAgainIsSeenAsItIs) {
  Make("kept.png");
  VelWatchedFolder watched;
  for (int i = 0; i < 200; ++i) {
    Make("again.png");
    ExpectTheFolder(watched, {"again.png", "kept.png"});
    Remove("again.png");
    ExpectTheFolder(watched, {"again.png", "kept.png"});
  }
}

TEST_F(VelWatchedFolderNamesTest, ANameIsLookedUpByItsBytesAlone) {
  Make("a.png");
  VelWatchedFolder watched;
  ASSERT_EQ(watched.Update(VelUnicodeString(folder_.c_str())), S_OK);
  const std::string text = "a.png and more";
  EXPECT_TRUE(watched.Contains(std::string_view(text).substr(0, 5)));
  EXPECT_FALSE(watched.Contains(std::string_view(text).substr(0, 4)));
  EXPECT_FALSE(watched.Contains(std::string_view(text).substr(0, 6)));
  EXPECT_FALSE(watched.Contains(std::string("a.png\0", 6)));
}
