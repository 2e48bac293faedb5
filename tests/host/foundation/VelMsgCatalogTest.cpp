/*
 * Checks how message texts are looked up in catalog files and how parameters are put into them.
 * The tests run either on the shipped catalog or on files written to a temporary folder that
 * DESIGNMAP_CATALOG points to while the fixture lives. Lookups go through Message when no
 * parameters are involved, and a distinctive default text makes a failed lookup visible.
 */
#include "ScopedEnv.h"
#include "TempDir.h"
#include "VelMsgCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kShipped[] = "VelPLMNexavo";

// Looks a text up without parameters. Since the fallback is empty unless given, an empty result
// stands for a missing key as well as for an empty text.
VelUnicodeString Message(const char* catalog, const char* key, const VelUnicodeString& fallback = "") {
  return VelMsgCatalog::BuildMessage(catalog, key, nullptr, 0, fallback);
}

// A catalog folder of its own, named by DESIGNMAP_CATALOG for the test.
class VelMsgCatalogOwnFolderTest : public ::testing::Test {
 protected:
  VelMsgCatalogOwnFolderTest() : folder_("DESIGNMAP_CATALOG", dir_.Path().c_str()) {}
  // Must stay declared before folder_: members are built in declaration order, and folder_ reads
  // dir_.Path(). Destruction runs in reverse, so the setting is restored before the folder object
  // goes.
  TempDir dir_;
  ScopedEnv folder_;
};

}  // namespace

TEST(VelMsgCatalogTest, EveryKeyTheLibraryNamesHasAText) {
  const ScopedEnv shipped("DESIGNMAP_CATALOG", nullptr);  // the catalog built with the library
  const char* keys[] = {
      "NodeContextMenu.ViewReadOnly", "NodeContextMenu.CreateConceptBranch", "NodeContextMenu.Comments",
      "NodeContextMenu.AllComments",  "NodeContextMenu.CreateConceptPoint",  "NodeContextMenu.OpenEdit",
      "NodeContextMenu.Properties",   "ConceptPoint.TitleTextPrefix",        "ConceptMapFileDescription",
      "CannotSaveProductMap",         "CannotRetrieveMap",                   "CorruptMap",
      "DefaultUserLogin",             "DefaultUserName",                     "DefaultUserImage",
  };
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(Message(kShipped, key).IsEmpty());
  }
  EXPECT_EQ(Message(kShipped, "NodeContextMenu.CreateConceptPoint"), VelUnicodeString("Create Design Point"));
  EXPECT_EQ(Message(kShipped, "ConceptPoint.TitleTextPrefix"), VelUnicodeString("Design Point"));
}

TEST(VelMsgCatalogTest, AMissingKeyOrCatalogGivesTheDefaultText) {
  EXPECT_EQ(Message(kShipped, "NoSuchKey", "fallback"), VelUnicodeString("fallback"));
  EXPECT_TRUE(Message(kShipped, "NoSuchKey").IsEmpty());
  EXPECT_EQ(Message("NoSuchCatalog", "CorruptMap", "fallback"), VelUnicodeString("fallback"));
  EXPECT_EQ(Message("", "CorruptMap", "fallback"), VelUnicodeString("fallback"));
}

TEST_F(VelMsgCatalogOwnFolderTest, ReadsKeysAndTextsInTheCatalogFormat) {
  // The leading three bytes are a UTF-8 byte order mark, which must not hide the comment sign
  // behind it. One line ends in CR LF to show that the CR is trimmed too.
  dir_.Write("Texts.catalog",
             "\xEF\xBB\xBF# comment = not a key\n"
             "First = Open for Editing\n"
             "\n"
             "  Spaced   =   trimmed text  \r\n"
             "Quoted = \"  kept blanks  \"\n"
             "Escaped = line\\none \\\"two\\\" C:\\\\Temp \\q\n"
             "Accented = R\xC3\xA9vision\n"
             "NoEquals line\n"
             "Twice = first\n"
             "Twice = second\n"
             "Empty =\n");
  struct Case {
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"First", "Open for Editing"},
      {"Spaced", "trimmed text"},
      {"Quoted", "  kept blanks  "},
      {"Escaped", "line\none \"two\" C:\\Temp \\q"},
      {"Accented", "R\xC3\xA9vision"},
      {"Twice", "second"},
      {"Empty", ""},
      {"# comment", "<default>"},
      {"NoEquals line", "<default>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Message("Texts", c.key, "<default>"), VelUnicodeString(c.expected));
  }
}

TEST_F(VelMsgCatalogOwnFolderTest, TheCatalogSettingOverridesTheShippedFolder) {
  dir_.Write("VelPLMNexavo.catalog", "CorruptMap = Overridden text\n");
  EXPECT_EQ(VelMsgCatalog::CatalogFolder(), dir_.Path());
  EXPECT_EQ(Message(kShipped, "CorruptMap"), VelUnicodeString("Overridden text"));
  EXPECT_TRUE(Message(kShipped, "CannotSaveProductMap").IsEmpty());  // only this folder is read
}

TEST_F(VelMsgCatalogOwnFolderTest, ACatalogNameCannotReachOutsideTheFolder) {
  dir_.Write("Inner.catalog", "Key = inner\n");
  std::filesystem::create_directory(dir_.File("sub"));
  // Moves the setting one level down, so that ../Inner names a file that does exist. Only a
  // refusal of the name itself can then give the default.
  const ScopedEnv sub("DESIGNMAP_CATALOG", dir_.File("sub").c_str());
  EXPECT_EQ(Message("../Inner", "Key", "default"), VelUnicodeString("default"));
  EXPECT_EQ(Message(".hidden", "Key", "default"), VelUnicodeString("default"));
}

TEST_F(VelMsgCatalogOwnFolderTest, ParametersReplaceTheirPlaceholdersOnce) {
  // With two parameters, /P3 has no value and stays, and /P12 is not taken for /P1 followed by a
  // 2. The /P2 inside the second parameter's value is not expanded again.
  dir_.Write("Texts.catalog", "Saved = /P1 saved /P2 of /P1 (/P3, /P12)\n");
  const VelUnicodeString parameters[] = {"Anna", "/P2 points"};
  EXPECT_EQ(VelMsgCatalog::BuildMessage("Texts", "Saved", parameters, 2, ""),
            VelUnicodeString("Anna saved /P2 points of Anna (/P3, /P12)"));
  // Parameters are filled into the default text as well, not just into texts found in the catalog.
  EXPECT_EQ(VelMsgCatalog::BuildMessage("Texts", "Missing", parameters, 1, "Hello /P1"),
            VelUnicodeString("Hello Anna"));
  EXPECT_EQ(VelMsgCatalog::BuildMessage("Texts", "Saved", nullptr, 0, ""),
            VelUnicodeString("/P1 saved /P2 of /P1 (/P3, /P12)"));
}

TEST_F(VelMsgCatalogOwnFolderTest, ConcurrentFirstReadsAgree) {
  dir_.Write("Shared.catalog", "Key = shared text\n");
  std::vector<std::thread> threads;
  std::vector<VelUnicodeString> results(8);
  for (std::size_t i = 0; i < results.size(); ++i) {
    // The index is captured by value because the loop goes on changing it. Each thread writes its
    // own element of a vector sized beforehand, so the results need no lock.
    threads.emplace_back([&results, i] { results[i] = Message("Shared", "Key"); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const VelUnicodeString& result : results) EXPECT_EQ(result, VelUnicodeString("shared text"));
}
