// Several users on one product's design map, each in a process of their
// own: one after the other, and at the same time.
#include "ToolTestFixture.h"

#include "VelPLMFixture.h"
#include "VelPLMSession.h"

#include <cmath>
#include <cstdint>

namespace {

using UsersTest = DesignmapToolTest;

TEST_F(UsersTest, TwoUsersCommentOneAfterTheOtherAndEachChangesOnlyTheirOwn) {
  MakeBracket();
  Ok({"point", "bracket", "--title", "First cut"}, "ada");
  Ok({"comment", "add", "bracket", "1", "Too thin."}, "ada");
  Ok({"comment", "add", "bracket", "1", "Thicker wall, then? \"Maybe\" 4 mm"}, "grace");

  // A comment stays its author's.
  const ToolResult refused = Run({"comment", "edit", "bracket", "1", "Fine as it is."}, "grace");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "designmap: " + Catalog("Tool.Error.NotYourComment", {"1", "Ada Lovelace"}) + "\n");
  Ok({"comment", "edit", "bracket", "1", "Too thin at the bend."}, "ada");

  const nlohmann::json map = StoredMapJson("bracket");
  ASSERT_EQ(map["people"].size(), 2u);
  EXPECT_EQ(map["people"][0]["login"], "ada");
  EXPECT_EQ(map["people"][0]["name"], "Ada Lovelace");
  EXPECT_EQ(map["people"][1]["login"], "grace");
  EXPECT_EQ(map["people"][1]["name"], "Grace Hopper");
  ASSERT_EQ(map["comments"].size(), 2u);
  EXPECT_EQ(map["comments"][0]["who"], map["people"][0]["id"]);
  EXPECT_EQ(map["comments"][0]["text"], "Too thin at the bend.");
  EXPECT_NE(map["comments"][0]["editeddate"], "");
  EXPECT_EQ(map["comments"][1]["who"], map["people"][1]["id"]);
  EXPECT_EQ(map["comments"][1]["node"], "1");
  EXPECT_EQ(map["comments"][1]["text"], "Thicker wall, then? \"Maybe\" 4 mm");
  EXPECT_EQ(map["comments"][1]["editeddate"], "");

  // Each sees both, in order, with their authors.
  for (const char* user : {"ada", "grace"}) {
    SCOPED_TRACE(user);
    const nlohmann::json shown = Json({"map", "show", "bracket"}, user);
    const nlohmann::json& comments = shown["nodes"][0]["comments"];
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[0]["author"], "Ada Lovelace");
    EXPECT_EQ(comments[1]["author"], "Grace Hopper");
    EXPECT_EQ(comments[1]["text"], "Thicker wall, then? \"Maybe\" 4 mm");
  }
}

// A binary STL of a wavy plate of 2 x cells x cells triangles: a shape
// whose picture takes a while to draw, so that two processes started
// together are both past their read of the map before either saves it.
std::string DenseStl(int cells) {
  std::string bytes(80, ' ');
  auto put = [&](float value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
  const std::uint32_t count = 2u * static_cast<std::uint32_t>(cells) * static_cast<std::uint32_t>(cells);
  bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
  auto height = [&](int i, int j) { return static_cast<float>(2.0 * std::sin(i * 0.2) * std::cos(j * 0.2)); };
  auto corner = [&](int i, int j) {
    put(static_cast<float>(i));
    put(static_cast<float>(j));
    put(height(i, j));
  };
  for (int i = 0; i < cells; ++i) {
    for (int j = 0; j < cells; ++j) {
      for (int half = 0; half < 2; ++half) {
        put(0);
        put(0);
        put(1);
        if (half == 0) {
          corner(i, j), corner(i + 1, j), corner(i + 1, j + 1);
        } else {
          corner(i, j), corner(i + 1, j + 1), corner(i, j + 1);
        }
        bytes.append(2, '\0');
      }
    }
  }
  return bytes;
}

TEST_F(UsersTest, TwoProcessesMakingADesignPointAtOnceOneSucceedsTheOtherIsToldAndNothingIsLost) {
  // Guards against a design point stored over another one made at the same
  // time, and against a user told of success for a point the map lost.
  Ok({"init"});
  Ok({"person", "add", "ada", "--name", "Ada Lovelace"});
  Ok({"person", "add", "grace", "--name", "Grace Hopper"});
  WriteFile(dir.File("plate.stl"), DenseStl(250));
  Ok({"product", "add", "bracket", "--shape", dir.File("plate.stl")});
  Ok({"point", "bracket", "--title", "Start"});
  const std::string conflict = Catalog("CannotSaveProductMap");
  const std::string held = Catalog("Tool.Error.MapHeldByOther", {"bracket"});
  const std::string unchanged = Catalog("Tool.Error.NothingChanged", {"bracket"});

  // Two processes started together may still run one after the other, the
  // second then finding nothing changed; the race is run until it was
  // seen at least once.
  std::vector<std::string> made = {"Start"};
  int raced = 0;
  for (int round = 1; round <= 10 && raced < 2; ++round) {
    SCOPED_TRACE(round);
    Ok({"product", "edit", "bracket", "--scale", "1.1"});
    const std::string adaTitle = "ada " + std::to_string(round);
    const std::string graceTitle = "grace " + std::to_string(round);
    ToolProcess adaRun(dir.Path(), "ada", {"point", "bracket", "--title", adaTitle}, Settings("ada"));
    ToolProcess graceRun(dir.Path(), "grace", {"point", "bracket", "--title", graceTitle}, Settings("grace"));
    const ToolResult ada = adaRun.Finish(60);
    const ToolResult grace = graceRun.Finish(60);
    ASSERT_TRUE((ada.exitCode == 0) != (grace.exitCode == 0)) << ada.err << grace.err;
    const ToolResult& loser = ada.exitCode == 0 ? grace : ada;
    made.push_back(ada.exitCode == 0 ? adaTitle : graceTitle);
    EXPECT_EQ(loser.exitCode, 1);
    EXPECT_EQ(loser.out, "");
    EXPECT_EQ(loser.err.find('\n'), loser.err.size() - 1) << loser.err;
    const bool told = loser.err.find(conflict) != std::string::npos || loser.err.find(held) != std::string::npos;
    EXPECT_TRUE(told || loser.err.find(unchanged) != std::string::npos) << loser.err;
    raced += told ? 1 : 0;
  }
  EXPECT_GE(raced, 1);

  // Every design point a user was told of is in the map, in order, and the
  // state it froze is kept.
  const nlohmann::json map = StoredMapJson("bracket");
  std::vector<std::string> frozen;
  std::vector<std::string> states;
  for (const nlohmann::json& node : map["nodes"]) {
    if (node["type"] == "nonleaf") frozen.push_back(node["name"]);
  }
  for (const nlohmann::json& properties : map["nodeproperties"]) states.push_back(properties["reptime"]);
  EXPECT_EQ(frozen, made);
  EXPECT_EQ(map["nodes"].size(), made.size() + 1);

  ASSERT_EQ(VelPLMSession::Get().Open(Database()), S_OK);
  VelPLMFixture fixture;
  std::vector<VelPLMProductInfo> products;
  ASSERT_EQ(fixture.FindProducts("bracket", products), S_OK);
  ASSERT_EQ(products.size(), 1u);
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(made[i]);
    VelTriangleMesh shape;
    EXPECT_EQ(fixture.GetProductShape(products[0].id, states[i], shape), S_OK) << fixture.LastError();
    EXPECT_FALSE(shape.IsEmpty());
  }
  VelPLMSession::Get().Close();
}

}  // namespace
