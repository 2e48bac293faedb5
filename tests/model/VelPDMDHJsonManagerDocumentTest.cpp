/*
 * Checks the map text that a VelPDMDHJsonManager holds after being filled by SetToInitialString,
 * SetToString or FromFile, and what SetError and ToFile do with it. Most tests load a map, read it
 * back through ToCharacterString and compare the whole text, so member order, escaping and white
 * space count as much as the values. The expected text comes from CompactInitialMapText for a full
 * initial map, or from SmallMap for one that differs in its settings members. Escaping is checked
 * in both directions, by storing raw values and by loading the stored text into a second manager.
 */
#include "VelPDMDHJsonManager.h"

#include "MapTexts.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include "VelMsgCatalog.h"
#include "VelString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Constructing a std::string from a null pointer is undefined, so null becomes a visible marker
// that fails a comparison instead of ending the test run.
std::string Text(const char* text) { return text ? std::string(text) : std::string("<none>"); }

std::string CatalogText(const char* key) {
  return VelMsgCatalog::BuildMessage(VelString("VelPLMNexavo"), VelString(key), nullptr, 0, VelUnicodeString())
      .ConvertToChar();
}

// The arguments of the initial map with the menu texts of the catalog.
InitialMapArgs CatalogArgs() {
  InitialMapArgs args;
  // The position of a key here is the index of its text in menuText, so reordering the keys puts
  // texts into the wrong slots of the expected map.
  const char* keys[7] = {"NodeContextMenu.ViewReadOnly",      "NodeContextMenu.CreateConceptBranch",
                         "NodeContextMenu.Comments",          "NodeContextMenu.AllComments",
                         "NodeContextMenu.CreateConceptPoint", "NodeContextMenu.OpenEdit",
                         "NodeContextMenu.Properties"};
  for (int i = 0; i < 7; ++i) {
    args.menuText[i] = CatalogText(keys[i]);
    // An EXPECT rather than an ASSERT lets the loop go on and name every key whose text is empty.
    EXPECT_FALSE(args.menuText[i].empty()) << keys[i];
  }
  return args;
}

void LoadInitial(VelPDMDHJsonManager& m, const InitialMapArgs& a) {
  // The menu texts in the arguments are not passed on. They serve the expected text, and the
  // manager has to find the same texts by itself.
  m.SetToInitialString(a.name.c_str(), a.imageUrl.c_str(), a.description.c_str(), a.productId.c_str(),
                       a.repId.c_str(), a.repTime.c_str(), a.path.c_str());
}

// The compact text of a map with the given settings members and one node.
std::string SmallMap(const std::string& settings) {
  // Input and expected text are both built here, so a mismatch in a test comes from the settings
  // members or from a change to the fixed rest.
  return "{\"settings\":{" + settings + "},\"nodes\":[{\"id\":\"1\"}],\"connections\":[]}";
}

TEST(VelPDMDHJsonManagerDocument, NewManagerHasNoMap) {
  TempDir dir;
  VelPDMDHJsonManager m;
  EXPECT_EQ(m.ToCharacterString(), nullptr);
  // The file gets content first, so that the empty read below shows ToFile emptied it rather than
  // left it alone.
  dir.Write("map.txt", "old content");
  m.ToFile(dir.File("map.txt").c_str());
  EXPECT_EQ(dir.Read("map.txt"), "");

  // SetError without a map changes nothing and makes no map.
  m.SetError("message");
  EXPECT_EQ(m.ToCharacterString(), nullptr);
}

TEST(VelPDMDHJsonManagerDocument, InitialMapIsTheInitialTemplate) {
  InitialMapArgs args = CatalogArgs();
  args.path = "file:///C:/Temp/DesignMap";
  VelPDMDHJsonManager m;
  LoadInitial(m, args);
  EXPECT_EQ(Text(m.ToCharacterString()), CompactInitialMapText(args));
}

TEST(VelPDMDHJsonManagerDocument, EmptyPathKeepsTheDefaultImageFolder) {
  InitialMapArgs args = CatalogArgs();
  args.path = "";
  {
    ScopedEnv server("DESIGNMAP_IMAGE_SERVER", nullptr);
    VelPDMDHJsonManager m;
    LoadInitial(m, args);
    // The map was loaded with an empty path. From here on the same field holds the folder that the
    // manager is expected to have filled in.
    args.path = "http://localhost:8080/Branching/images/";
    EXPECT_EQ(Text(m.ToCharacterString()), CompactInitialMapText(args));
  }
  {
    ScopedEnv server("DESIGNMAP_IMAGE_SERVER", "maps.example.org");
    VelPDMDHJsonManager m;
    // Emptied again because the block above left its expected folder in the shared arguments.
    args.path = "";
    LoadInitial(m, args);
    args.path = "http://maps.example.org/Branching/images/";
    EXPECT_EQ(Text(m.ToCharacterString()), CompactInitialMapText(args));
  }
}

TEST(VelPDMDHJsonManagerDocument, InitialArgumentsAreStoredEscapedAndSurviveAReload) {
  InitialMapArgs raw = CatalogArgs();
  raw.name = "Bracket \"A\" \\ rev\n2";
  raw.description = "tab\there";
  raw.path = "C:\\Temp";
  VelPDMDHJsonManager m;
  LoadInitial(m, raw);

  // The same values as they stand inside the JSON text. The line break in the name, for example,
  // is one character in raw but a backslash and an "n" here.
  InitialMapArgs escaped = raw;
  escaped.name = "Bracket \\\"A\\\" \\\\ rev\\n2";
  escaped.description = "tab\\there";
  escaped.path = "C:\\\\Temp";
  const std::string text = Text(m.ToCharacterString());
  EXPECT_EQ(text, CompactInitialMapText(escaped));

  VelPDMDHJsonManager reloaded;
  // Empty path and readonly arguments leave the stored values alone, so the reload must give back
  // the identical text. Escaping a second time would show up as doubled backslashes.
  reloaded.SetToString(text.c_str(), "", "");
  EXPECT_EQ(Text(reloaded.ToCharacterString()), text);
  VelPDMDHString name, image, on, menu, type, desc;
  ASSERT_EQ(reloaded.GetNodeData("1", name, image, on, menu, type, desc), S_OK);
  name.RestoreControlCharacters();
  EXPECT_EQ(std::string(name.ToCharString()), raw.name);
}

TEST(VelPDMDHJsonManagerDocument, SetToStringSettings) {
  struct Case {
    const char* what;
    std::string settings;
    const char* path;
    const char* readonly;
    std::string expected;
  };
  // An empty path or readonly argument keeps the stored member, while "error" is emptied on every
  // load. Members that exist keep their position; missing ones are appended in the order path,
  // readonly, error, as the last case shows.
  const std::vector<Case> cases = {
      {"a stored error is emptied", "\"path\":\"p\",\"error\":\"boom\",\"readonly\":\"false\"", "", "",
       "\"path\":\"p\",\"error\":\"\",\"readonly\":\"false\""},
      {"readonly true is set", "\"path\":\"p\",\"error\":\"\",\"readonly\":\"false\"", "", "true",
       "\"path\":\"p\",\"error\":\"\",\"readonly\":\"true\""},
      {"a given path replaces the stored one, escaped", "\"path\":\"p\",\"error\":\"\",\"readonly\":\"\"",
       "file:///C:\\x", "", "\"path\":\"file:///C:\\\\x\",\"error\":\"\",\"readonly\":\"\""},
      {"a given readonly is stored escaped", "\"path\":\"p\",\"error\":\"\",\"readonly\":\"\"", "", "t\"1",
       "\"path\":\"p\",\"error\":\"\",\"readonly\":\"t\\\"1\""},
      {"missing members are appended", "\"format\":\"2\"", "here", "false",
       "\"format\":\"2\",\"path\":\"here\",\"readonly\":\"false\",\"error\":\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VelPDMDHJsonManager m;
    m.SetToString(SmallMap(c.settings).c_str(), c.path, c.readonly);
    EXPECT_EQ(Text(m.ToCharacterString()), SmallMap(c.expected));
  }
}

TEST(VelPDMDHJsonManagerDocument, APathHoldingAQuoteAndABackslashSurvivesSaveAndReload) {
  // Guards against a path stored raw: a scratch folder whose name held a
  // double quote ended the "path" value early, and the map stored at the
  // next save could not be read back.
  const std::string path = "file:///C:/Users/o\"brien/Temp\\DesignMap";
  InitialMapArgs args;
  args.path = "file:///C:/Users/o\\\"brien/Temp\\\\DesignMap";
  const std::string expected = CompactInitialMapText(args);

  VelPDMDHJsonManager m;
  // The loaded text has a path of its own, which the raw path given here must replace in escaped
  // form.
  m.SetToString(CompactInitialMapText(InitialMapArgs()).c_str(), path.c_str(), "");
  const std::string stored = Text(m.ToCharacterString());
  EXPECT_EQ(stored, expected);
  EXPECT_TRUE(VelPDMDHJsonManager::IsDesignMapText(stored.c_str()));

  // The stored map loads again with the same folder, or keeping its own.
  for (const char* given : {path.c_str(), ""}) {
    SCOPED_TRACE(given);
    VelPDMDHJsonManager reloaded;
    // The raw path must be escaped once more from scratch, whereas the empty one must leave the
    // stored, already escaped value untouched. Both therefore end in the same text.
    reloaded.SetToString(stored.c_str(), given, "");
    EXPECT_EQ(Text(reloaded.ToCharacterString()), expected);
  }
}

TEST(VelPDMDHJsonManagerDocument, SetToStringOfDamagedOrEmptyText) {
  VelPDMDHJsonManager m;
  m.SetToString("", "path", "true");
  EXPECT_EQ(Text(m.ToCharacterString()), "{}");
  // The map "{}" has no "settings" to hold a message, and SetError does not create them.
  m.SetError("ignored");
  EXPECT_EQ(Text(m.ToCharacterString()), "{}");

  // A map without "settings" is loaded as it is; path and readonly go nowhere.
  m.SetToString("{\"nodes\":[{\"id\":\"1\"}],\"connections\":[]}", "path", "true");
  EXPECT_EQ(Text(m.ToCharacterString()), "{\"nodes\":[{\"id\":\"1\"}],\"connections\":[]}");

  // Multi-line text with white space is compacted before it is read.
  m.SetToString("{\n  \"settings\" : { \"error\" : \"x\" } ,\n  \"nodes\" : [ ]\n}", "", "");
  EXPECT_EQ(Text(m.ToCharacterString()), "{\"settings\":{\"error\":\"\"},\"nodes\":[]}");
}

TEST(VelPDMDHJsonManagerDocument, SetErrorStoresTheEscapedMessage) {
  VelPDMDHJsonManager m;
  m.SetToString(SmallMap("\"error\":\"\",\"readonly\":\"\"").c_str(), "", "");
  m.SetError("line one\nsaid \"no\"");
  EXPECT_EQ(Text(m.ToCharacterString()),
            SmallMap("\"error\":\"line one\\nsaid \\\"no\\\"\",\"readonly\":\"\""));
  // The next load clears it.
  m.SetToString(m.ToCharacterString(), "", "");
  EXPECT_EQ(Text(m.ToCharacterString()), SmallMap("\"error\":\"\",\"readonly\":\"\""));
}

TEST(VelPDMDHJsonManagerDocument, FileRoundTrip) {
  TempDir dir;
  InitialMapArgs args = CatalogArgs();
  args.name = "Kl\xc3\xa4pp";  // UTF-8 stays as it is
  VelPDMDHJsonManager m;
  LoadInitial(m, args);
  const std::string file = dir.File("map.json");
  m.ToFile(file.c_str());
  const std::string layout = dir.Read("map.json");
  // The 18 characters are the brace, the line break, four spaces and "settings":{ with its quotes.
  // The file is laid out over several lines, unlike the compact text in memory.
  EXPECT_EQ(layout.substr(0, 18), "{\n    \"settings\":{");
  EXPECT_EQ(layout.back(), '}');

  VelPDMDHJsonManager loaded;
  // Loading has to undo the file layout, since the comparison below is with the compact text, and
  // the path given here replaces the one saved.
  loaded.FromFile(file.c_str(), "file:///elsewhere");
  args.path = "file:///elsewhere";
  EXPECT_EQ(Text(loaded.ToCharacterString()), CompactInitialMapText(args));

  // The manager still holds a full map at this point, so "{}" afterwards shows that a failed read
  // does not leave the previous map in place.
  loaded.FromFile(dir.File("missing.json").c_str(), "p");
  EXPECT_EQ(Text(loaded.ToCharacterString()), "{}");
}

TEST(VelPDMDHJsonManagerDocument, ProcessWideManagerIsOne) {
  VelPDMDHJsonManager* first = VelPDMDHJsonManager::GetDHJsonManager();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(VelPDMDHJsonManager::GetDHJsonManager(), first);
}

}  // namespace
