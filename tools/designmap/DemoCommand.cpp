// designmap demo: the whole workflow on a fresh database in a folder of its
// own, step by step, each step as the subcommand of the same name runs it.
#include "CommandSteps.h"
#include "Commands.h"
#include "CurrentProduct.h"
#include "Terminal.h"
#include "ToolSession.h"
#include "ToolText.h"

#include "VelPDMBranchGeneralManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The file that marks a folder as the demo's, so that a second run may
// replace what the first one left there and nothing else.
const char kMarker[] = ".designmap-demo";
// What a demo leaves in its folder besides the marker.
const char* const kDemoEntries[] = {"plm.db", "plm.db-wal", "plm.db-shm", "plm.db-journal", "scratch", "export"};

// Makes the demo's folder ready: a new one, an empty one, or one a former
// demo made (its entries are removed). Throws ToolFailure for a folder that
// holds anything else.
bool PrepareFolder(const fs::path& folder) {
  std::error_code error;
  bool reused = false;
  if (fs::exists(folder, error)) {
    if (!fs::is_directory(folder, error)) Fail("DemoFolderNotAFolder", {folder.string()});
    if (fs::exists(folder / kMarker, error)) {
      for (const char* entry : kDemoEntries) {
        fs::remove_all(folder / entry, error);
        if (error) Fail("CannotClearDemo", {(folder / entry).string(), error.message()});
      }
      reused = true;
    } else if (!fs::is_empty(folder, error)) {
      Fail("DemoFolderInUse", {folder.string()}, "DemoFolder");
    }
  }
  fs::create_directories(folder / "scratch", error);
  if (error) Fail("CannotMakeFolder", {folder.string(), error.message()});
  std::ofstream(folder / kMarker) << "designmap demo\n";
  return reused;
}

class Demo {
 public:
  explicit Demo(nlohmann::json& steps) : steps_(steps) {}

  // Announces the next step; then the step runs and prints its own lines.
  void Step(const char* key, std::initializer_list<std::string> parameters = {}) {
    ++number_;
    title_ = ToolText(key, std::vector<std::string>(parameters));
    Out().Line("");
    Out().Line(Out().Bold(ToolText("Tool.Demo.Step", {std::to_string(number_), title_})));
  }
  void Result(const nlohmann::json& result) {
    steps_.push_back({{"step", number_}, {"title", title_}, {"result", result}});
  }

 private:
  nlohmann::json& steps_;
  int number_ = 0;
  std::string title_;
};

// This session's user becomes login, as another seat would be: the
// manager, whose user cache belongs to the seat, starts afresh.
void BecomeUser(const std::string& login) {
  if (FAILED(Authoring().SetUser(login))) FailUsage("BadLogin", {login});
  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
}

nlohmann::json RunDemo(const std::string& given) {
  if (!Options().database.empty() || !Options().user.empty()) FailUsage("DemoOwnSettings");
  const fs::path folder(UserPath(given));
  const bool reused = PrepareFolder(folder);
  Out().Line(ToolText(reused ? "Tool.Demo.Reusing" : "Tool.Demo.Folder", {Printable(folder.string())}));
  // Everything the demo makes stays in its folder.
  Options().database = (folder / "plm.db").string();
  ::setenv("HSK_PRB_TMP", (folder / "scratch").c_str(), 1);

  nlohmann::json steps = nlohmann::json::array();
  Demo demo(steps);
  demo.Step("Tool.Demo.Init");
  demo.Result(RunInit());

  demo.Step("Tool.Demo.People");
  demo.Result(RunPersonAdd("ada", "Ada Lovelace", ""));
  demo.Result(RunPersonAdd("grace", "Grace Hopper", ""));
  BecomeUser("ada");

  demo.Step("Tool.Demo.Product");
  ProductAddRequest product;
  product.name = "bracket";
  product.title = "Wall bracket";
  product.description = "Holds a shelf to the wall";
  product.sample = "bracket";
  demo.Result(RunProductAdd(product));

  demo.Step("Tool.Demo.FirstPoint");
  demo.Result(RunPoint("bracket", "First cut", "The plain L-bracket"));

  demo.Step("Tool.Demo.Scale");
  ProductEditRequest larger;
  larger.product = "bracket";
  larger.scale = ShapeScale{1.5, 1, 1};
  demo.Result(RunProductEdit(larger));

  demo.Step("Tool.Demo.SecondPoint");
  demo.Result(RunPoint("bracket", "Longer base", "A base plate half as long again, for deeper shelves"));

  demo.Step("Tool.Demo.Boss");
  ProductEditRequest boss;
  boss.product = "bracket";
  boss.feature = "boss";
  demo.Result(RunProductEdit(boss));

  demo.Step("Tool.Demo.CurrentBranch");
  demo.Result(RunBranch("bracket", "", "bracket-boss", "Tries the boss for a cable clip"));

  demo.Step("Tool.Demo.EarlierBranch");
  demo.Result(RunBranch("bracket", "1", "bracket-slim", "A slim variant of the first cut"));

  demo.Step("Tool.Demo.AdaComments");
  demo.Result(RunCommentAdd("bracket", "1", "The first cut bends under 20 kg."));

  BecomeUser("grace");
  demo.Step("Tool.Demo.GraceComments");
  const nlohmann::json comment = RunCommentAdd("bracket", "2", "The longer base holds 30 kg; check the screw holes.");
  demo.Result(comment);

  demo.Step("Tool.Demo.GraceEdits");
  demo.Result(RunCommentEdit("bracket", std::to_string(comment.value("number", 0)),
                             "The longer base holds 35 kg; the screw holes are fine."));

  demo.Step("Tool.Demo.Tree");
  const nlohmann::json map = RunMapShow("bracket", false);

  demo.Step("Tool.Demo.Export");
  const nlohmann::json exported = RunMapExport("bracket", (folder / "export").string());

  Out().Line("");
  Out().Line(ToolText("Tool.Demo.MapText", {Printable(exported.value("map", std::string()))}));
  for (const auto& picture : exported["pictures"]) {
    Out().Line(ToolText("Tool.Demo.Picture", {"#" + std::to_string(picture.value("node", 0)),
                                              Printable(picture.value("file", std::string()))}));
  }
  return {{"folder", folder.string()}, {"reused", reused}, {"steps", steps}, {"map", map}, {"export", exported}};
}

}  // namespace

void AddDemoCommand(CLI::App& app) {
  static std::string folder = "designmap-demo";
  CLI::App* demo = app.add_subcommand("demo", ToolText("Tool.Help.Demo"));
  demo->add_option("folder", folder, ToolText("Tool.Help.DemoFolder"))->type_name("FOLDER")->capture_default_str();
  OnRun(demo, [] { Out().Document(RunDemo(folder)); });
}
