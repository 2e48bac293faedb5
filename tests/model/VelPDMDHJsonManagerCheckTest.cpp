// IsDesignMapText: which texts the loader may take as a whole design map.
#include "VelPDMDHJsonManager.h"

#include "ManagerFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool IsMap(const std::string& text) { return VelPDMDHJsonManager::IsDesignMapText(Bytes(text)); }

// The initial map after a design point, a branch, two comments, a menu item
// and an error: every section holds records.
std::string GrownMapText() {
  VelPDMDHJsonManager m;
  m.SetToString(Bytes(CompactInitialMapText(InitialMapArgs())), VelPDMDHString(), VelPDMDHString());
  EXPECT_EQ(m.AddDesignPoint("1", "Point \"A\"", "C:\\frozen", "alice", "1000", "stamp-2", "stamp-3"), S_OK);
  EXPECT_EQ(m.AddBranch("2", "Branch", "b.png", "Duplicate", "rt-b", "prod-b", "rep-b", "bob", "2000"), S_OK);
  m.AddComment("2", "alice", "Alice", "alice.png", "3000", "looks {good}, [ok]");
  m.AddComment("3", "bob", "Bob", "bob.png", "3001", "no");
  EXPECT_EQ(m.AddRMBMenuItem("Extra", "extra.png", "cmd-1", true, true, 1), S_OK);
  m.SetError("line\nbreak");
  return MapText(m);
}

// The same map as ToFile writes it: one section a line, indented.
std::string LayoutText(const std::string& compact) {
  TempDir dir;
  VelPDMDHJsonManager m;
  m.SetToString(Bytes(compact), VelPDMDHString(), VelPDMDHString());
  m.ToFile(dir.File("map.json").c_str());
  return dir.Read("map.json");
}

// The text with the root member "<key>":<open>... moved to the end of the
// root.
std::string WithSectionLast(const std::string& text, const std::string& key, char open) {
  const std::string::size_type start = text.find("\"" + key + "\":" + open);
  const std::string::size_type first = start + key.size() + 3;
  // Sections hold quoted texts and brackets only; count the brackets
  // outside quoted texts.
  int depth = 0;
  std::string::size_type end = first;
  for (bool quoted = false;; ++end) {
    const char c = text[end];
    if (quoted) {
      if (c == '\\') ++end;
      else if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      break;
    }
  }
  const std::string member = text.substr(start, end + 1 - start);
  std::string rest = text;
  rest.erase(start, member.size() + 1);  // and the comma after it
  return rest.substr(0, rest.size() - 1) + "," + member + "}";
}

// The text without the root member "<key>":<open>... and its comma.
std::string WithoutMember(const std::string& text, const std::string& key, char open) {
  const std::string moved = WithSectionLast(text, key, open);
  return moved.substr(0, moved.rfind(",\"" + key + "\":")) + "}";
}

TEST(VelPDMDHJsonManagerCheck, MapsAndWhatTheLoaderMakesOfThemAreMaps) {
  const std::string initial = CompactInitialMapText(InitialMapArgs());
  const std::string grown = GrownMapText();
  struct Case {
    const char* what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"the initial map", initial},
      {"the initial map before compaction", InitialMapText(InitialMapArgs())},
      {"a grown map", grown},
      {"a grown map in its file layout", LayoutText(grown)},
      {"a trailing line break and bytes compaction drops", grown + "\r\n \t x"},
      {"settings without readonly, records without the save time stamp, a path stored unescaped",
       "{\"settings\":{\"format\":\"2\",\"path\":\"file:///C:\\x\",\"error\":\"\"},\"nodes\":[" +
           NodeRecord("1", "a", "b", "1", "leaf", "c", "", "") +
           "],\"connections\":[],\"nodeproperties\":[{\"id\":\"1\",\"productid\":\"P\",\"repid\":\"R\"}]}"},
      {"only the four sections the model needs, empty",
       "{\"settings\":{},\"nodes\":[],\"connections\":[],\"nodeproperties\":[]}"},
      {"settings last", WithSectionLast(initial, "settings", '{')},
      {"menus last", WithSectionLast(initial, "rmbmenu", '[')},
      {"a member the map does not know, holding anything",
       initial.substr(0, initial.size() - 1) + ",\"extra\":{\"a\":[[],{},\"x\",[{\"b\":[\"c\"]}]]}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(IsMap(c.text));
    // What the model writes of a map it loaded is a map too (settings or
    // menus last are written with a comma before the closing brace).
    VelPDMDHJsonManager loaded;
    loaded.SetToString(Bytes(c.text), "file:///C:/Temp/DesignMap", "true");
    EXPECT_TRUE(IsMap(MapText(loaded)));
  }
}

TEST(VelPDMDHJsonManagerCheck, OtherTextsAreNotMaps) {
  const std::string initial = CompactInitialMapText(InitialMapArgs());
  const std::string records = "\"settings\":{},\"nodes\":[],\"connections\":[],\"nodeproperties\":[]";
  struct Case {
    const char* what;
    std::string text;
  };
  std::vector<Case> cases = {
      {"the empty text", ""},
      {"white space only", " \n\t "},
      {"another program's JSON", "{\"name\":\"x\",\"items\":[1,2]}"},
      {"another program's JSON of texts only", "{\"name\":\"x\",\"items\":[\"1\",\"2\"]}"},
      {"an array", "[" + initial + "]"},
      {"an empty object", "{}"},
      {"a quoted text", "\"" + initial + "\""},
      {"a second map after the map", initial + initial},
      {"a comma after the map", initial + ","},
      {"a text after the map", initial + "\"x\""},
      {"a closing brace too many", initial + "}"},
      {"a comma before the end of a section", "{" + records.substr(0, records.size() - 2) + "[{},]}"},
      {"two commas before the closing brace", "{" + records + ",,}"},
      {"a number in a record", "{" + records.substr(0, records.size() - 2) + "[{\"id\":1}]}"},
      {"a record holding an object", "{" + records.substr(0, records.size() - 2) + "[{\"id\":{\"a\":\"b\"}}]}"},
      {"a text as a record", "{" + records.substr(0, records.size() - 2) + "[\"1\"]}"},
      {"an object as a section", "{\"settings\":{},\"nodes\":{},\"connections\":[],\"nodeproperties\":[]}"},
      {"an array as settings", "{\"settings\":[],\"nodes\":[],\"connections\":[],\"nodeproperties\":[]}"},
      {"settings holding an array",
       "{\"settings\":{\"path\":[]},\"nodes\":[],\"connections\":[],\"nodeproperties\":[]}"},
      {"a menu without its entries", "{" + records + ",\"rmbmenu\":[{\"id\":\"1\"}]}"},
      {"a menu with a third member", "{" + records + ",\"rmbmenu\":[{\"id\":\"1\",\"rmbitems\":[],\"x\":\"y\"}]}"},
      {"comments as a text", "{" + records + ",\"comments\":\"none\"}"},
      {"a key without its colon", "{\"settings\"{}," + records.substr(14) + "}"},
      {"an unclosed quoted text", "{" + records + ",\"x\":\"y}"},
  };
  // Without a section that the loader or the queries need.
  cases.push_back({"settings", WithoutMember(initial, "settings", '{')});
  for (const char* section : {"nodes", "connections", "nodeproperties"})
    cases.push_back({section, WithoutMember(initial, section, '[')});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(IsMap(c.text));
  }
}

TEST(VelPDMDHJsonManagerCheck, EveryCutOfAMapIsNotAMap) {
  // Guards against a map cut short being taken whole: the loader keeps only
  // what came before the cut, and the next save would store the shortened
  // map over the whole one.
  for (const std::string& text : {GrownMapText(), LayoutText(GrownMapText())}) {
    ASSERT_TRUE(IsMap(text));
    for (std::string::size_type size = 0; size < text.size(); ++size) {
      if (IsMap(text.substr(0, size))) ADD_FAILURE() << "taken whole when cut at " << size << " of " << text.size();
    }
  }
}

}  // namespace
