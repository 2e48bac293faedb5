// The watched folder: its names follow what others do to the folder between
// two looks, as a listing at each look would give them.
#include "TempDir.h"
#include "VelFile.h"
#include "VelWatchedFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class VelWatchedFolderTest : public ::testing::Test {
 protected:
  VelWatchedFolderTest() : folder_(dir_.Path() + "/pictures") { fs::create_directory(folder_); }

  VelUnicodeString Folder() const { return VelUnicodeString(folder_.c_str()); }
  std::string In(const std::string& name) const { return folder_ + "/" + name; }
  void Make(const std::string& name, const std::string& bytes = "png") const {
    std::ofstream(In(name), std::ios::binary) << bytes;
  }
  // Written as the host writes pictures: a file beside it, renamed over it.
  HRESULT Replace(const std::string& name, const char* mode) const {
    VelFile file = nullptr;
    const HRESULT opened = VelFOpen(VelUnicodeString(In(name).c_str()), mode, &file);
    if (FAILED(opened)) return opened;
    std::size_t written = 0;
    VelFWrite(file, "new", 3, &written);
    return VelFClose(file);
  }

  // The names of the watched folder among those asked, after an Update that
  // must keep them.
  std::set<std::string> Seen(VelWatchedFolder& watched, const std::vector<std::string>& asked) const {
    EXPECT_EQ(watched.Update(Folder()), S_OK);
    std::set<std::string> seen;
    for (const std::string& name : asked) {
      if (watched.Contains(name)) seen.insert(name);
    }
    EXPECT_EQ(watched.Count(), seen.size()) << "names beyond those asked";
    return seen;
  }

  TempDir dir_;
  const std::string folder_;
};

}  // namespace

TEST_F(VelWatchedFolderTest, AFreshWatchSeesThePlainFilesAlreadyThere) {
  Make("a.png");
  Make("b.png");
  fs::create_directory(In("sub"));
  fs::create_symlink(In("a.png"), In("link.png"));
  fs::create_directory_symlink(In("sub"), In("sublink"));
  fs::create_symlink(In("missing.png"), In("dangling.png"));

  VelWatchedFolder watched;
  EXPECT_EQ(Seen(watched, {"a.png", "b.png", "sub", "link.png", "sublink", "dangling.png"}),
            (std::set<std::string>{"a.png", "b.png", "link.png"}));
}

TEST_F(VelWatchedFolderTest, ChangesMadeBetweenTwoLooksAreSeenAtTheSecond) {
  Make("kept.png");
  Make("deleted.png");
  Make("renamed.png");
  Make("moved-out.png");
  Make("replaced.png");
  const std::vector<std::string> asked = {"kept.png",     "deleted.png", "renamed.png",  "renamed-to.png",
                                          "moved-out.png", "moved-in.png", "replaced.png", "made.png",
                                          "written.png",   "folder",       "swapped.png"};
  VelWatchedFolder watched;
  ASSERT_EQ(Seen(watched, asked), (std::set<std::string>{"kept.png", "deleted.png", "renamed.png",
                                                          "moved-out.png", "replaced.png"}));

  fs::remove(In("deleted.png"));
  fs::rename(In("renamed.png"), In("renamed-to.png"));
  fs::rename(In("moved-out.png"), dir_.File("moved-out.png"));
  dir_.Write("moved-in.png", "png");
  fs::rename(dir_.File("moved-in.png"), In("moved-in.png"));
  Make("made.png");
  fs::create_directory(In("folder"));
  ASSERT_EQ(Replace("written.png", "wb"), S_OK);
  // An existing file replaced without a flush swaps the names of the old
  // and the new content: the name stays.
  ASSERT_EQ(Replace("replaced.png", "wbn"), S_OK);
  // Made and deleted between the two looks: never seen.
  Make("swapped.png");
  fs::remove(In("swapped.png"));

  EXPECT_EQ(Seen(watched, asked), (std::set<std::string>{"kept.png", "renamed-to.png", "moved-in.png",
                                                          "made.png", "written.png", "replaced.png"}));
  // Nothing happened since: the same names.
  EXPECT_EQ(Seen(watched, asked).size(), 6u);
}

TEST_F(VelWatchedFolderTest, AFolderReplacedOrChangedForAnotherIsListedAfresh) {
  Make("old.png");
  VelWatchedFolder watched;
  ASSERT_EQ(Seen(watched, {"old.png"}), std::set<std::string>{"old.png"});

  // Gone: nothing can be read; made again at the same path: its own files.
  fs::remove_all(folder_);
  EXPECT_EQ(watched.Update(Folder()), E_FAIL);
  EXPECT_FALSE(watched.Contains("old.png"));
  fs::create_directory(folder_);
  Make("new.png");
  EXPECT_EQ(Seen(watched, {"old.png", "new.png"}), std::set<std::string>{"new.png"});

  // Moved away and replaced between two looks.
  fs::rename(folder_, dir_.File("moved"));
  fs::create_directory(folder_);
  Make("newer.png");
  EXPECT_EQ(Seen(watched, {"new.png", "newer.png"}), std::set<std::string>{"newer.png"});

  // Another folder, then back: each time its names.
  const std::string other = dir_.File("other");
  fs::create_directory(other);
  std::ofstream(other + "/elsewhere.png") << "png";
  EXPECT_EQ(watched.Update(VelUnicodeString(other.c_str())), S_OK);
  EXPECT_TRUE(watched.Contains("elsewhere.png"));
  EXPECT_FALSE(watched.Contains("newer.png"));
  Make("while-away.png");
  EXPECT_EQ(Seen(watched, {"newer.png", "while-away.png", "elsewhere.png"}),
            (std::set<std::string>{"newer.png", "while-away.png"}));
}

TEST_F(VelWatchedFolderTest, NoticesLostToABurstOfChangesGiveAFreshListing) {
  // More changes than the system queues between two looks (each file made
  // gives two notices).
  std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
  long limit = 0;
  if (!(limitFile >> limit) || limit <= 0 || limit > 100000) GTEST_SKIP() << "queue limit " << limit;
  VelWatchedFolder watched;
  ASSERT_EQ(watched.Update(Folder()), S_OK);

  const long files = limit / 2 + 16;
  for (long i = 0; i < files; ++i) Make("p" + std::to_string(i) + ".png");
  fs::remove(In("p0.png"));
  EXPECT_EQ(watched.Update(Folder()), S_OK);
  EXPECT_EQ(watched.Count(), static_cast<std::size_t>(files - 1));
  EXPECT_FALSE(watched.Contains("p0.png"));
  EXPECT_TRUE(watched.Contains("p" + std::to_string(files - 1) + ".png"));

  // Watched again after the listing: a later change is a notice again.
  fs::remove(In("p1.png"));
  EXPECT_EQ(watched.Update(Folder()), S_OK);
  EXPECT_FALSE(watched.Contains("p1.png"));
  EXPECT_EQ(watched.Count(), static_cast<std::size_t>(files - 2));
}

TEST_F(VelWatchedFolderTest, WithoutAWatchHandleNoNamesAreKept) {
  Make("a.png");
  // No descriptor left for the watch handle.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  VelWatchedFolder watched;
  const HRESULT unwatched = watched.Update(Folder());
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(unwatched, S_FALSE);
  EXPECT_FALSE(watched.Contains("a.png"));

  // The next look, with a handle to be had, watches.
  EXPECT_EQ(Seen(watched, {"a.png"}), std::set<std::string>{"a.png"});
}

TEST_F(VelWatchedFolderTest, TheRemovalCountRisesOnlyWhenANameMayHaveLeft) {
  Make("a.png");
  VelWatchedFolder watched;
  ASSERT_EQ(watched.Update(Folder()), S_OK);
  const unsigned long long listed = watched.RemovalCount();

  Make("b.png");
  ASSERT_EQ(watched.Update(Folder()), S_OK);
  ASSERT_EQ(watched.Update(Folder()), S_OK);
  EXPECT_EQ(watched.RemovalCount(), listed);

  fs::remove(In("a.png"));
  ASSERT_EQ(watched.Update(Folder()), S_OK);
  const unsigned long long removed = watched.RemovalCount();
  EXPECT_GT(removed, listed);

  const std::string other = dir_.File("other");
  fs::create_directory(other);
  ASSERT_EQ(watched.Update(VelUnicodeString(other.c_str())), S_OK);
  EXPECT_GT(watched.RemovalCount(), removed);
}
