// designmap demo, run as the README tells a new user to run it.
#include "ToolTestFixture.h"

#include <iterator>
#include <map>
#include <string>

namespace {

using DemoTest = DesignmapToolTest;

// The node records of a stored map, by id.
std::map<std::string, nlohmann::json> NodesById(const nlohmann::json& map) {
  std::map<std::string, nlohmann::json> nodes;
  for (const nlohmann::json& node : map["nodes"]) nodes[node["id"].get<std::string>()] = node;
  return nodes;
}

// Each node's parent, by the connections of a stored map.
std::map<std::string, std::string> Parents(const nlohmann::json& map) {
  std::map<std::string, std::string> parents;
  for (const nlohmann::json& connection : map["connections"]) {
    parents.emplace(connection["trg"].get<std::string>(), connection["src"].get<std::string>());
  }
  return parents;
}

TEST_F(DemoTest, ShowsEveryStepTheTreeAndItsFilesAndRunsAgainInItsFolder) {
  const std::string folder = dir.File("demo");
  const std::string database = folder + "/plm.db";
  const ToolResult first = Run({"demo", folder});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_NE(first.out.find(Catalog("Tool.Demo.Folder", {folder})), std::string::npos);

  const char* const steps[] = {"Tool.Demo.Init",          "Tool.Demo.People",        "Tool.Demo.Product",
                               "Tool.Demo.FirstPoint",    "Tool.Demo.Scale",         "Tool.Demo.SecondPoint",
                               "Tool.Demo.Boss",          "Tool.Demo.CurrentBranch", "Tool.Demo.EarlierBranch",
                               "Tool.Demo.AdaComments",   "Tool.Demo.GraceComments", "Tool.Demo.GraceEdits",
                               "Tool.Demo.Tree",          "Tool.Demo.Export"};
  std::size_t at = 0, treeAt = 0;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i]);
    const std::string heading = Catalog("Tool.Demo.Step", {std::to_string(i + 1), Catalog(steps[i])});
    const std::size_t found = first.out.find(heading + "\n", at);
    ASSERT_NE(found, std::string::npos) << first.out;
    at = found;
    if (std::string(steps[i]) == "Tool.Demo.Tree") treeAt = found;
  }
  at = treeAt;
  // The tree: three design points in a row, the live state and the branch
  // from the current state below the last one, the branch from the first
  // design point below that one; the comments below their nodes.
  const char* const tree[] = {
      "#1 First cut  [design point]  by Ada Lovelace, ",
      "\u2502   comment #1 by Ada Lovelace: The first cut bends under 20 kg.\n",
      "\u251c\u2500 #2 Longer base  [design point]  by Ada Lovelace, ",
      "\u2502  \u2502   comment #2 by Grace Hopper: The longer base holds 35 kg; the screw holes are fine. (edited ",
      "\u2502  \u2514\u2500 #3 Design Point 3  [design point]  by Ada Lovelace, ",
      "\u2502     \u251c\u2500 #4 Wall bracket  [live]\n",
      "\u2502     \u2514\u2500 #5 Wall bracket  [live] branch bracket-boss_1  by Ada Lovelace, ",
      "\u2514\u2500 #6 Wall bracket  [live] branch bracket-slim_1  by Ada Lovelace, "};
  for (const char* line : tree) {
    SCOPED_TRACE(line);
    const std::size_t found = first.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << first.out;
    at = found;
  }

  // The files it names at the end: the map text as stored, and a picture of
  // 320 by 240 pixels for each node.
  const std::string mapFile = folder + "/export/designmap.json";
  EXPECT_NE(first.out.find(Catalog("Tool.Demo.MapText", {mapFile})), std::string::npos);
  const std::string stored = StoredMap("bracket", database);
  EXPECT_EQ(ReadFile(mapFile), stored + "\n");
  for (int node = 1; node <= 6; ++node) {
    SCOPED_TRACE(node);
    const std::string picture = folder + "/export/node-" + std::to_string(node) + ".png";
    EXPECT_NE(first.out.find(Catalog("Tool.Demo.Picture", {"#" + std::to_string(node), picture})),
              std::string::npos);
    EXPECT_EQ(PngSize(picture), (std::pair<unsigned, unsigned>(320, 240)));
  }

  const nlohmann::json map = nlohmann::json::parse(stored);
  EXPECT_EQ(Parents(map), (std::map<std::string, std::string>{{"2", "1"}, {"3", "2"}, {"4", "3"}, {"5", "3"},
                                                             {"6", "1"}}));
  auto nodes = NodesById(map);
  EXPECT_EQ(nodes["3"]["createdby"], "Ada Lovelace");
  EXPECT_EQ(nodes["4"]["type"], "leaf");
  EXPECT_EQ(nodes["5"]["type"], "leaf");
  EXPECT_EQ(nodes["6"]["type"], "leaf");
  ASSERT_EQ(map["people"].size(), 2u);
  EXPECT_EQ(map["people"][0]["login"], "ada");
  EXPECT_EQ(map["people"][1]["login"], "grace");
  ASSERT_EQ(map["comments"].size(), 2u);
  EXPECT_EQ(map["comments"][1]["who"], "2");
  EXPECT_EQ(map["comments"][1]["node"], "2");
  EXPECT_EQ(map["comments"][1]["text"], "The longer base holds 35 kg; the screw holes are fine.");
  EXPECT_NE(map["comments"][1]["editeddate"], "");
  EXPECT_EQ(map["comments"][0]["editeddate"], "");

  // Again: it says it reuses its folder and starts over on a fresh database.
  const ToolResult second = Run({"demo", folder});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_NE(second.out.find(Catalog("Tool.Demo.Reusing", {folder})), std::string::npos);
  EXPECT_EQ(StoredMapJson("bracket", database)["nodes"].size(), 6u);
  EXPECT_EQ(PngSize(folder + "/export/node-6.png"), (std::pair<unsigned, unsigned>(320, 240)));
}

TEST_F(DemoTest, RefusesAFolderThatHoldsSomethingElseAndLeavesItAlone) {
  // Guards against a demo that clears out whatever folder it is given.
  const std::string folder = dir.File("work");
  WriteFile(folder + "/notes.txt", "mine");
  const ToolResult result = Run({"demo", folder});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find(Catalog("Tool.Error.DemoFolderInUse", {folder})), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(folder + "/notes.txt"), "mine");
  EXPECT_FALSE(FileExists(folder + "/plm.db"));
}

}  // namespace
