/*
 * Checks the file calls on a real folder: opening, reading, writing and closing by handle, then
 * copying, deleting and listing. Replacing a file takes effect at the close: until then the old
 * content stays in place, and a write that failed makes the close fail too and keeps the old file.
 * The tests therefore check the result of both calls, and list the folder afterwards to see that
 * no temporary file stays behind. Several preset an output with a stale value to see that a failed
 * call resets it.
 */
#include "FolderEntries.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "VelFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// GoogleTest makes a new fixture for each test, so each starts with its own TempDir and no files
// carry over.
class VelFileTest : public ::testing::Test {
 protected:
  // The file is closed even when the write failed, so the handle does not leak; the write's
  // failure is then returned ahead of the close's.
  HRESULT WriteWhole(const VelUnicodeString& path, const std::string& bytes, const char* mode = "wb") {
    VelFile file = nullptr;
    const HRESULT opened = VelFOpen(path, mode, &file);
    if (FAILED(opened)) return opened;
    std::size_t written = 0;
    const HRESULT wrote = VelFWrite(file, bytes.data(), bytes.size(), &written);
    const HRESULT closed = VelFClose(file);
    return FAILED(wrote) ? wrote : closed;
  }

  // Takes the size from the open handle first, so a single read must deliver the whole file. A
  // file that cannot be opened gives a marker text, which then fails the caller's comparison.
  std::string ReadWhole(const VelUnicodeString& path) {
    VelFile file = nullptr;
    if (FAILED(VelFOpen(path, "rb", &file))) return "<cannot open>";
    std::uint64_t size = 0;
    EXPECT_EQ(VelFSize(file, &size), S_OK);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t read = 0;
    EXPECT_EQ(VelFRead(file, bytes.data(), bytes.size(), &read), S_OK);
    EXPECT_EQ(read, bytes.size());
    EXPECT_EQ(VelFClose(file), S_OK);
    return bytes;
  }

  VelUnicodeString In(const std::string& name) const { return VelUnicodeString(dir_.File(name).c_str()); }

  // Replaces map.json ("old") with mode, with a write that the file size
  // limit cuts short, and checks that the old file stays.
  void FailOneShortWrite(const char* mode);

  TempDir dir_;
};

}  // namespace

TEST_F(VelFileTest, WrittenBytesReadBackAndReadStopsAtTheEnd) {
  // The length is given because the text holds a zero byte, at which the plain constructor would
  // stop: 17 bytes up to the newline, the zero, then 4 of "tail" make 22.
  const std::string bytes("{\"name\":\"\xC3\xA9t\xC3\xA9\"}\n\0tail", 22);
  ASSERT_EQ(WriteWhole(In("map.json"), bytes), S_OK);
  EXPECT_EQ(ReadWhole(In("map.json")), bytes);

  VelFile file = nullptr;
  ASSERT_EQ(VelFOpen(In("map.json"), "rb", &file), S_OK);
  char buffer[64];
  std::size_t read = 0;
  // Asking for 64 bytes when 22 are left is no failure: the count tells how many came. At the end
  // of the file the read still succeeds, with a count of 0, so callers must look at the count to
  // stop.
  EXPECT_EQ(VelFRead(file, buffer, sizeof buffer, &read), S_OK);
  EXPECT_EQ(read, bytes.size());
  EXPECT_EQ(VelFRead(file, buffer, sizeof buffer, &read), S_OK);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(VelFClose(file), S_OK);
}

// The two one-step replaces: flushed ("wb") and scratch ("wbn"), which
// differ only in what survives a crash of the machine.
const char* const kReplaceModes[] = {"wb", "wbn"};

TEST_F(VelFileTest, ReplacingShowsTheOldContentUntilCloseAndLeavesNoTemporaryFile) {
  for (const char* mode : kReplaceModes) {
    SCOPED_TRACE(mode);
    dir_.Write("map.json", "old");
    // An unusual mode, so that the check after the close can tell kept permissions from the
    // defaults of a newly made file.
    std::filesystem::permissions(dir_.File("map.json"), std::filesystem::perms(0640));
    VelFile file = nullptr;
    ASSERT_EQ(VelFOpen(In("map.json"), mode, &file), S_OK);
    std::size_t written = 0;
    ASSERT_EQ(VelFWrite(file, "new content", 11, &written), S_OK);
    EXPECT_EQ(written, 11u);
    std::uint64_t size = 0;
    // The size asked through the handle is that of the new content, although the path still shows
    // the 3 old bytes.
    EXPECT_EQ(VelFSize(file, &size), S_OK);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(dir_.Read("map.json"), "old");
    EXPECT_EQ(VelFClose(file), S_OK);
    EXPECT_EQ(dir_.Read("map.json"), "new content");
    EXPECT_EQ(std::filesystem::status(dir_.File("map.json")).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(FolderEntries(dir_.Path()), std::vector<std::string>{"map.json"});
  }
}

TEST_F(VelFileTest, AFailedWriteLeavesTheOldFileAndFailsTheClose) {
  // Guards against a short write that still replaces the file with a cut text.
  for (const char* mode : kReplaceModes) {
    SCOPED_TRACE(mode);
    FailOneShortWrite(mode);
  }
}

// A failed ASSERT leaves only this helper, not the test that calls it, so the loop there goes on
// with the next mode.
void VelFileTest::FailOneShortWrite(const char* mode) {
  dir_.Write("map.json", "old");
  VelFile file = nullptr;
  ASSERT_EQ(VelFOpen(In("map.json"), mode, &file), S_OK);
  // The file size limit makes the write stop short (EFBIG instead of the
  // signal, which is ignored meanwhile).
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered, since a process may raise that again up to the hard limit. Of
  // the 10 bytes written below, 4 fit.
  small.rlim_cur = 4;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::size_t written = 0;
  const HRESULT wrote = VelFWrite(file, "0123456789", 10, &written);
  // The limit is lifted before the close, so the close has to fail because of the earlier write
  // and not because of the limit itself.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(wrote, E_FAIL);
  // A failed write still reports the bytes that got through before it stopped.
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(VelFClose(file), E_FAIL);
  EXPECT_EQ(dir_.Read("map.json"), "old");
  EXPECT_EQ(FolderEntries(dir_.Path()), std::vector<std::string>{"map.json"});
}

TEST_F(VelFileTest, AppendCreatesAMissingFileAndAddsAtTheEnd) {
  ASSERT_EQ(WriteWhole(In("log.txt"), "one\n", "a"), S_OK);
  // Both spellings of the mode append: the second open must neither cut the file nor write over
  // "one".
  ASSERT_EQ(WriteWhole(In("log.txt"), "two\n", "ab"), S_OK);
  EXPECT_EQ(dir_.Read("log.txt"), "one\ntwo\n");
}

TEST_F(VelFileTest, OpenFailuresGiveNoHandle) {
  dir_.Write("present.txt", "x");
  std::filesystem::create_directory(dir_.File("folder"));
  struct Case {
    const char* what;
    std::string name;
    const char* mode;
  };
  const Case cases[] = {
      {"empty path", "", "rb"},
      {"missing file", "missing.txt", "rb"},
      {"write into a missing folder", "nowhere/map.json", "wb"},
      {"append into a missing folder", "nowhere/log.txt", "a"},
      {"read a folder", "folder", "rb"},
      {"replace a folder", "folder", "wb"},
      {"write into a missing folder without flushing", "nowhere/map.json", "wbn"},
      {"replace a folder without flushing", "folder", "wbn"},
      {"unknown mode", "present.txt", "r+"},
      {"no mode", "present.txt", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Any non-null value will do here; it shows that a failed open sets the handle to null instead
    // of leaving it as it was.
    VelFile file = reinterpret_cast<VelFile>(&dir_);
    // An empty name stands for a truly empty path, which In would turn into one built from the
    // test folder.
    const VelUnicodeString path = c.name.empty() ? VelUnicodeString() : In(c.name);
    EXPECT_EQ(VelFOpen(path, c.mode, &file), E_FAIL);
    EXPECT_EQ(file, nullptr);
  }
  EXPECT_EQ(VelFOpen(In("present.txt"), "rb", nullptr), E_FAIL);
  // The failed opens have created neither the folder "nowhere" nor a temporary file.
  EXPECT_EQ(FolderEntries(dir_.Path()), (std::vector<std::string>{"folder", "present.txt"}));
}

TEST_F(VelFileTest, CallsOnTheWrongKindOfHandleFail) {
  dir_.Write("a.txt", "abc");
  char buffer[4];
  // Starts at a value other than 0, so the check after the refused write shows that the count was
  // reset.
  std::size_t count = 7;
  VelFile reader = nullptr;
  ASSERT_EQ(VelFOpen(In("a.txt"), "rb", &reader), S_OK);
  EXPECT_EQ(VelFWrite(reader, "x", 1, &count), E_FAIL);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(VelFClose(reader), S_OK);
  VelFile writer = nullptr;
  ASSERT_EQ(VelFOpen(In("b.txt"), "wb", &writer), S_OK);
  EXPECT_EQ(VelFRead(writer, buffer, sizeof buffer, &count), E_FAIL);
  // The refused read does not count as a failed write, so the close still succeeds.
  EXPECT_EQ(VelFClose(writer), S_OK);
  std::uint64_t size = 0;
  EXPECT_EQ(VelFSize(nullptr, &size), E_FAIL);
  EXPECT_EQ(VelFRead(nullptr, buffer, 1, &count), E_FAIL);
  EXPECT_EQ(VelFWrite(nullptr, "x", 1, &count), E_FAIL);
  EXPECT_EQ(VelFClose(nullptr), E_FAIL);
}

TEST_F(VelFileTest, BackslashAndDrivePathsLandBelowTheDriveRoot) {
  const ScopedEnv root("DESIGNMAP_DRIVE_ROOT", dir_.Path().c_str());
  // Opening for writing does not create missing folders, so Temp must be there first.
  std::filesystem::create_directory(dir_.File("Temp"));
  const char* paths[] = {"\\Temp\\one.txt", "C:\\Temp\\two.txt", "c:/Temp/three.txt", "D:Temp\\four.txt"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    // Each file holds the path it was written through, so a mix-up between the four would show in
    // the content.
    EXPECT_EQ(WriteWhole(VelUnicodeString(path), path), S_OK);
  }
  EXPECT_EQ(dir_.Read("Temp/one.txt"), "\\Temp\\one.txt");
  EXPECT_EQ(dir_.Read("Temp/two.txt"), "C:\\Temp\\two.txt");
  EXPECT_EQ(dir_.Read("Temp/three.txt"), "c:/Temp/three.txt");
  EXPECT_EQ(dir_.Read("Temp/four.txt"), "D:Temp\\four.txt");
  // An absolute POSIX path is not moved below the drive root.
  EXPECT_EQ(WriteWhole(In("five.txt"), "5"), S_OK);
  EXPECT_EQ(dir_.Read("five.txt"), "5");
}

TEST_F(VelFileTest, CopyReplacesTheTargetWholeAndFailsForAMissingSource) {
  const std::string big(200000, 'x');  // more than one copy chunk
  // The "end" after the 200000 bytes shows that the last, partly filled chunk is copied as well.
  dir_.Write("a.png", big + "end");
  dir_.Write("b.png", "old");
  // The wide strings are kept in variables because the pointers from c_str() are valid only as
  // long as they live.
  const std::wstring a = VelUnicodeString(dir_.File("a.png").c_str()).ConvertToWChar();
  const std::wstring b = VelUnicodeString(dir_.File("b.png").c_str()).ConvertToWChar();
  const std::wstring missing = VelUnicodeString(dir_.File("missing.png").c_str()).ConvertToWChar();
  EXPECT_EQ(VelFCopy(a.c_str(), b.c_str(), 0), S_OK);
  EXPECT_EQ(dir_.Read("b.png"), big + "end");
  // Puts the old content back, so that the three failing copies can be seen to leave the target
  // alone.
  dir_.Write("b.png", "old");
  EXPECT_EQ(VelFCopy(missing.c_str(), b.c_str(), 0), E_FAIL);
  EXPECT_EQ(VelFCopy(a.c_str(), b.c_str(), 1), E_FAIL);
  EXPECT_EQ(VelFCopy(nullptr, b.c_str(), 0), E_FAIL);
  EXPECT_EQ(dir_.Read("b.png"), "old");
  EXPECT_EQ(FolderEntries(dir_.Path()), (std::vector<std::string>{"a.png", "b.png"}));
}

TEST_F(VelFileTest, DeleteRemovesAFileAndFailsWhenItIsMissing) {
  dir_.Write("ConceptMap_1.json", "{}");
  EXPECT_EQ(_VelDeleteFile(In("ConceptMap_1.json")), S_OK);
  EXPECT_FALSE(dir_.Exists("ConceptMap_1.json"));
  EXPECT_EQ(_VelDeleteFile(In("ConceptMap_1.json")), E_FAIL);
}

namespace {

// Names are compared as UTF-8: the one starting with byte C3 sorts after the ASCII names. Files
// that look temporary are listed like the others, while the subfolder is left out and is found
// through VelListFolders instead.
TEST(VelListFilesTest, NamesThePlainFilesOfAFolderSorted) {
  TempDir dir;
  dir.Write("b.txt", "b");
  dir.Write("a.txt.~12-0.tmp", "");
  dir.Write("\xc3\xa9t\xc3\xa9.png", "x");
  std::filesystem::create_directory(dir.File("folder"));
  std::vector<VelUnicodeString> names{"stale"};
  ASSERT_EQ(VelListFiles(VelUnicodeString(dir.Path().c_str()), names), S_OK);
  std::vector<std::string> utf8;
  for (const VelUnicodeString& name : names) utf8.push_back(name.ToUTF8());
  EXPECT_EQ(utf8, (std::vector<std::string>{"a.txt.~12-0.tmp", "b.txt", "\xc3\xa9t\xc3\xa9.png"}));

  names = {"stale"};
  EXPECT_EQ(VelListFiles(VelUnicodeString(dir.File("missing").c_str()), names), E_FAIL);
  // A failed listing clears the list too, so old names cannot be taken for a result.
  EXPECT_TRUE(names.empty());

  ASSERT_EQ(VelListFolders(VelUnicodeString(dir.Path().c_str()), names), S_OK);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], VelUnicodeString("folder"));
}

TEST(VelListFilesTest, RemovesAFolderOnlyWhenItIsEmpty) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("full"));
  dir.Write("full/kept.txt", "kept");
  std::filesystem::create_directory(dir.File("empty"));
  // The refusal must come without deleting anything inside, which the next check confirms.
  EXPECT_EQ(VelRemoveEmptyFolder(VelUnicodeString(dir.File("full").c_str())), E_FAIL);
  EXPECT_EQ(dir.Read("full/kept.txt"), "kept");
  EXPECT_EQ(VelRemoveEmptyFolder(VelUnicodeString(dir.File("empty").c_str())), S_OK);
  EXPECT_FALSE(std::filesystem::exists(dir.File("empty")));
  EXPECT_EQ(VelRemoveEmptyFolder(VelUnicodeString(dir.File("empty").c_str())), E_FAIL);
}

}  // namespace
