/*
 * Checks how AddRMBMenuItem changes the map text: one record joins "rmbmenuitems", and a separator
 * plus a reference to the new id joins each menu asked for. Expected texts are spliced from the
 * initial map's compact text, so a change elsewhere in the map fails too. The splices search for
 * exact strings, which ties the helpers to the section order and menu entries of a new map. S_OK
 * is expected only where both menus receive the item; otherwise the result is E_FAIL, though parts
 * already added stay.
 */
#include "VelPDMDHJsonManager.h"

#include "ManagerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The entries of the two menus of a new map.
const std::string kLeafEntries = "{\"item\":\"6\"},{\"item\":\"2\"},{\"item\":\"5\"},{\"item\":\"0\"},{\"item\":\"3\"}";
const std::string kNonLeafEntries =
    "{\"item\":\"1\"},{\"item\":\"2\"},{\"item\":\"0\"},{\"item\":\"7\"},{\"item\":\"3\"}";

// Menu 1 is the leaf menu and menu 2 the non-leaf one. The trailing comma belongs to the result,
// so replacing all of it with an empty string leaves the neighbouring sections correctly
// separated.
std::string Menus(const std::string& leafEntries, const std::string& nonLeafEntries) {
  return "\"rmbmenu\":[{\"id\":\"1\",\"rmbitems\":[" + leafEntries + "]},{\"id\":\"2\",\"rmbitems\":[" +
         nonLeafEntries + "]}],";
}

std::string Entry(const std::string& itemId) { return "{\"item\":\"" + itemId + "\"}"; }

// The separator and the item, as each added item brings them.
std::string Added(const std::string& itemId) { return "," + Entry("0") + "," + Entry(itemId); }

// Values go in unescaped, so a caller must pass them as they stand in the stored text.
std::string ItemRecord(const std::string& id, const std::string& text, const std::string& icon,
                       const std::string& uniqueId, const std::string& maxNodes) {
  return "{\"id\":\"" + id + "\",\"text\":\"" + text + "\",\"icon\":\"" + icon + "\",\"uniqueid\":\"" + uniqueId +
         "\",\"externalcommand\":\"yes\",\"maxnodes\":\"" + maxNodes + "\"}";
}

// Changes the first occurrence only. A missing pattern is recorded as a failure without stopping
// the test, and the text comes back unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::string::size_type at = text.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "not found: " << from;
    return text;
  }
  return text.replace(at, from.size(), to);
}

class VelPDMDHJsonManagerMenus : public ManagerTest {
 protected:
  std::string Initial() const { return CompactInitialMapText(args); }

  // The text with items appended to "rmbmenuitems" (items starts with a
  // comma) and the menus' entries extended.
  static std::string Grown(const std::string& text, const std::string& items, const std::string& leafExtra,
                           const std::string& nonLeafExtra) {
    // The match starts at the closing brace of the last item; that brace is put back ahead of the
    // new items so that they land inside the array.
    const std::string grown = Replaced(text, "}],\"rmbmenu\":[", "}" + items + "],\"rmbmenu\":[");
    return Replaced(grown, Menus(kLeafEntries, kNonLeafEntries),
                    Menus(kLeafEntries + leafExtra, kNonLeafEntries + nonLeafExtra));
  }
};

// Ids continue from 1008 to 1009, and each menu ends in 0, 1008, 0, 1009. A limit of -1 is stored
// as given.
TEST_F(VelPDMDHJsonManagerMenus, TwoItemsOnANewMapEachBringTheirSeparator) {
  EXPECT_EQ(map.AddRMBMenuItem("Export STEP", "export.png", "cmd.export", true, true, 3), S_OK);
  EXPECT_EQ(map.AddRMBMenuItem("Compare", "compare.png", "cmd.compare", true, true, -1), S_OK);
  EXPECT_EQ(MapText(map), Grown(Initial(),
                                "," + ItemRecord("1008", "Export STEP", "export.png", "cmd.export", "3") + "," +
                                    ItemRecord("1009", "Compare", "compare.png", "cmd.compare", "-1"),
                                Added("1008") + Added("1009"), Added("1008") + Added("1009")));
}

TEST_F(VelPDMDHJsonManagerMenus, FlagsAndMissingMenus) {
  const std::string item = "," + ItemRecord("1008", "Export", "export.png", "cmd.export", "1");
  const std::string menusText = Menus(kLeafEntries, kNonLeafEntries);
  const std::string noMenus = Replaced(Initial(), menusText, "");
  const std::string oneMenu =
      Replaced(Initial(), menusText, "\"rmbmenu\":[{\"id\":\"1\",\"rmbitems\":[" + kLeafEntries + "]}],");
  // Menu 1 exists but has no entry list; none is created for it, while menu 2 still gets its
  // separator and item.
  const std::string firstWithoutEntries = Replaced(
      Initial(), menusText, "\"rmbmenu\":[{\"id\":\"1\"},{\"id\":\"2\",\"rmbitems\":[" + kNonLeafEntries + "]}],");
  const std::string noItems = WithoutSection(Initial(), "rmbmenuitems");

  struct Case {
    const char* what;
    std::string map;
    bool toNonLeafMenu;
    bool toLeafMenu;
    HRESULT hr;
    std::string expected;
  };
  // The flags stand in call order, non-leaf before leaf. Without an items section nothing changes,
  // whereas missing menus still leave the new record behind.
  const std::vector<Case> cases = {
      {"only the leaf menu", Initial(), false, true, E_FAIL, Grown(Initial(), item, Added("1008"), "")},
      {"only the non-leaf menu", Initial(), true, false, E_FAIL, Grown(Initial(), item, "", Added("1008"))},
      {"neither menu", Initial(), false, false, E_FAIL, Grown(Initial(), item, "", "")},
      {"no items section", noItems, true, true, E_FAIL, noItems},
      {"no menus section", noMenus, true, true, E_FAIL,
       Replaced(noMenus, "}],\"people\":[", "}" + item + "],\"people\":[")},
      {"no second menu", oneMenu, true, true, E_FAIL,
       Replaced(Grown(Initial(), item, Added("1008"), ""),
                Menus(kLeafEntries + Added("1008"), kNonLeafEntries),
                "\"rmbmenu\":[{\"id\":\"1\",\"rmbitems\":[" + kLeafEntries + Added("1008") + "]}],")},
      {"first menu without entries", firstWithoutEntries, true, true, E_FAIL,
       Replaced(Grown(Initial(), item, "", Added("1008")), "{\"id\":\"1\",\"rmbitems\":[" + kLeafEntries + "]}",
                "{\"id\":\"1\"}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loading afresh drops the item of the previous case, so the new id is 1008 each time.
    Load(c.map);
    EXPECT_EQ(map.AddRMBMenuItem("Export", "export.png", "cmd.export", c.toNonLeafMenu, c.toLeafMenu, 1), c.hr);
    EXPECT_EQ(MapText(map), c.expected);
  }

  VelPDMDHJsonManager empty;
  EXPECT_EQ(empty.AddRMBMenuItem("Export", "export.png", "cmd.export", true, true, 1), E_FAIL);
  EXPECT_EQ(empty.ToCharacterString(), nullptr);
}

TEST_F(VelPDMDHJsonManagerMenus, ItemTextsAreStoredEscapedAndTheMapLoadsBack) {
  // Guards against a label or icon path stored raw: a double quote or a
  // trailing backslash in it breaks the stored map text.
  ASSERT_EQ(map.AddRMBMenuItem("Export \"STEP\"", "C:\\icons\\", "cmd\\export", true, true, 1), S_OK);
  const std::string expected =
      Grown(Initial(), "," + ItemRecord("1008", "Export \\\"STEP\\\"", "C:\\\\icons\\\\", "cmd\\\\export", "1"),
            Added("1008"), Added("1008"));
  ASSERT_EQ(MapText(map), expected);

  // The round trip must give the same bytes, so escapes are neither lost nor doubled by loading.
  VelPDMDHJsonManager reloaded;
  reloaded.SetToString(Bytes(expected), VelPDMDHString(), VelPDMDHString());
  EXPECT_EQ(MapText(reloaded), expected);
}

}  // namespace
