// designmap point | branch: design points (the product's state frozen) and
// design branches (a duplicate of the product that goes on by itself).
#include "CommandSteps.h"
#include "Commands.h"
#include "CurrentProduct.h"
#include "MapTree.h"
#include "Progress.h"
#include "Terminal.h"
#include "ToolSession.h"
#include "ToolText.h"

namespace {

// Freezes a product's state as a design point, or duplicates the product as a design branch. Both
// commands load the product's map through SelectProduct, ask the manager for the number of the
// live node, where 0 means there is none, and check that no other user holds the map. The manager
// then makes the change in the map it holds, and a second MapView shows the outcome. Views taken
// before the change keep the old state, which the branch command compares with the new one.
std::string Count(std::size_t n) { return std::to_string(n); }

// The title of the next design point when the user gives none: the one the
// library gives a design point it makes by itself.
std::string NextPointTitle() {
  int nodes = 0, products = 0;
  Manager().GetTotalNumNodes(nodes);
  Manager().GetNumProducts(products);
  // With 1 node and 1 product the number is 1 - 1 + 1 = 1; with 5 nodes and 2 products it is 4.
  // The counts come from the manager's current map, so a product must be selected first.
  return ToolText("ConceptPoint.TitleTextPrefix") + " " + std::to_string(nodes - products + 1);
}

// The library's message for a failed change, or the tool's own when the
// library gave none.
[[noreturn]] void FailChange(const VelUnicodeString& message, const char* own, const std::string& label,
                             HRESULT hr) {
  // Both calls have to throw, since this function is declared noreturn and callers go on as if the
  // change had succeeded.
  if (!message.IsEmpty()) FailWithText("CannotSaveProductMap", message.ToUTF8());
  Fail(own, {label, HexResult(hr)}, "TryAgain");
}

}  // namespace

nlohmann::json RunPoint(const std::string& reference, const std::string& title, const std::string& description) {
  OpenSession(false);
  const VelPLMPersonInfo person = CurrentPerson();
  CurrentProduct product = SelectProduct(reference);
  const std::string label = ProductLabel(product.info);
  RequireMapNotHeldByOther(product);
  // Asked before the change, because this is the node that gets frozen; its number is needed
  // afterwards to find it in the new map.
  const int live = Manager().GetProductNodeNumber(product.id, product.repId);
  if (live == 0) Fail("NoLiveNode", {label});

  VelUnicodeString pointTitle((title.empty() ? NextPointTitle() : title).c_str());
  VelUnicodeString pointDescription(description.c_str());
  bool created = false, mapChanged = false, second = false, unchanged = false, isLeaf = false;
  VelUnicodeString message;
  HRESULT hr;
  {
    Progress progress(ToolText("Tool.Progress.Point", {label}));
    hr = Manager().CreateDesignPoint(product.id, pointTitle, true, product.repId, product.repTime, pointDescription,
                                     created, mapChanged, second, unchanged, isLeaf, message);
  }
  // Tested ahead of the general check, so that an unchanged product brings the hint to edit first
  // and not the message for a failed point.
  if (unchanged) Fail("NothingChanged", {label}, "EditFirst", {label});
  // A success code alone is not enough: the point must have been created, and any message from the
  // library counts as a failure.
  if (FAILED(hr) || !created || !message.IsEmpty()) FailChange(message, "PointFailed", label, hr);

  const MapView map = CurrentMap();
  const MapNode* frozen = map.FindNode(std::to_string(live));
  // The node count serves as the number of the new live node, which holds while nodes are numbered
  // from 1 without gaps and the new one comes last: 3 nodes after the change give #3.
  const std::string next = Count(map.Nodes().size());
  Out().Line(ToolText("Tool.Point.Made", {Out().Bold("#" + std::to_string(live)), Printable(pointTitle.ToUTF8()),
                                          Printable(person.name.empty() ? person.login : person.name),
                                          Out().Bold("#" + next)}));
  nlohmann::json result = {{"product", label}, {"point", live}, {"live", std::atoi(next.c_str())}};
  if (frozen) result["node"] = map.NodeJson(*frozen);
  return result;
}

nlohmann::json RunBranch(const std::string& reference, const std::string& from, const std::string& name,
                         const std::string& description) {
  // 0 stands for no node given, which below means the current state.
  const unsigned source = from.empty() ? 0 : ParseNumber(from, "Node");
  if (!name.empty()) {
    for (unsigned char c : name) {
      // Refuses '@' and the ASCII control characters. The bytes are read as unsigned, so those of
      // UTF-8 letters, 0x80 and up, are not mistaken for values below 0x20.
      if (c == '@' || c < 0x20 || c == 0x7F) FailUsage("BadBranchName", {Printable(name)});
    }
  }
  OpenSession(false);
  const VelPLMPersonInfo person = CurrentPerson();
  CurrentProduct product = SelectProduct(reference);
  const std::string label = ProductLabel(product.info);
  // Kept until the end: origin points into this view, and its node count is compared with the new
  // one.
  const MapView before = CurrentMap();
  const int live = Manager().GetProductNodeNumber(product.id, product.repId);
  // Branching from the live node is branching from the current state.
  const bool currentState = source == 0 || static_cast<int>(source) == live;
  const MapNode* origin = nullptr;
  if (!currentState) {
    origin = &RequireNode(before, source, product);
    // The product's own live node was sorted out above, so a leaf here is a different one and is
    // refused as a starting point.
    if (origin->leaf) Fail("BranchFromOtherLive", {"#" + origin->id, label}, "BranchFromPoint");
  } else if (live == 0) {
    // A missing live node matters just for the current state; a frozen node can be branched from
    // without it.
    Fail("NoLiveNode", {label});
  }
  RequireMapNotHeldByOther(product);

  // Worked out before the change, while the manager's counts still describe the old map.
  VelUnicodeString fallback(NextPointTitle().c_str());
  VelUnicodeString branchDescription(description.c_str());
  // Without a name, a product called bracket gives bracket-branch.
  const VelUnicodeString branchName((name.empty() ? product.info.name + "-branch" : name).c_str());
  bool branched = false, mapChanged = false, second = false, previousPoint = false;
  VelUnicodeString message;
  HRESULT hr;
  {
    Progress progress(ToolText("Tool.Progress.Branch", {label}));
    // Two overloads: the current state is named by the product and shape ids, an earlier node by
    // its number as text.
    if (currentState) {
      hr = Manager().CreateDesignBranch(product.id, true, fallback, product.repId, branchDescription, branchName,
                                        branched, mapChanged, second, previousPoint, message);
    } else {
      VelUnicodeString node(origin->id.c_str());
      hr = Manager().CreateDesignBranch(node, true, false, fallback, branchDescription, branchName, branched,
                                        mapChanged, second, previousPoint, message);
    }
  }
  if (FAILED(hr) || !branched || !message.IsEmpty()) FailChange(message, "BranchFailed", label, hr);

  const MapView map = CurrentMap();
  // The branch's node is taken to be the last one in the new map. Both made and parent refer into
  // map.
  const MapNode& made = map.Nodes().back();
  const MapNode* parent = map.FindNode(made.parent);
  const std::string duplicate = ProductOfHistoryId(made.productId);
  const std::string below = parent ? "#" + parent->id + " " + Printable(parent->name) : "-";
  Out().Line(ToolText("Tool.Branch.Made", {Out().Bold(Printable(duplicate)), Out().Bold("#" + made.id), below}));
  if (previousPoint) Out().Line(ToolText("Tool.Branch.Unchanged", {label}));
  // A branch by itself adds one node. From 4 nodes, 5 means just the branch, while 6 means that a
  // design point was made first, on the node that was live before.
  if (currentState && map.Nodes().size() > before.Nodes().size() + 1) {
    Out().Line(ToolText("Tool.Branch.PointFirst", {"#" + std::to_string(live)}));
  }
  // The from entry is a JSON null when the new node's parent is not in the map.
  return {{"product", label},
          {"branch", duplicate},
          {"node", map.NodeJson(made)},
          {"from", parent ? nlohmann::json(std::atoi(parent->id.c_str())) : nlohmann::json()},
          {"designPointFirst", currentState && map.Nodes().size() > before.Nodes().size() + 1},
          {"unchangedSincePoint", previousPoint}};
}

void AddDesignCommands(CLI::App& app) {
  static std::string pointProduct, pointTitle, pointDescription;
  CLI::App* point = app.add_subcommand("point", ToolText("Tool.Help.Point"));
  point->add_option("product", pointProduct, ToolText("Tool.Help.ProductRef"))->required()->type_name("PRODUCT");
  point->add_option("--title", pointTitle, ToolText("Tool.Help.PointTitle"));
  point->add_option("--description", pointDescription, ToolText("Tool.Help.PointDescription"));
  OnRun(point, [] { Out().Document(RunPoint(pointProduct, pointTitle, pointDescription)); });

  // An omitted --from or --name leaves its string empty, which RunBranch reads as the current
  // state and the default name.
  static std::string branchProduct, branchFrom, branchName, branchDescription;
  CLI::App* branch = app.add_subcommand("branch", ToolText("Tool.Help.Branch"));
  branch->add_option("product", branchProduct, ToolText("Tool.Help.ProductRef"))->required()->type_name("PRODUCT");
  branch->add_option("--from", branchFrom, ToolText("Tool.Help.BranchFrom"))->type_name("NODE");
  branch->add_option("--name", branchName, ToolText("Tool.Help.BranchName"));
  branch->add_option("--description", branchDescription, ToolText("Tool.Help.BranchDescription"));
  OnRun(branch, [] { Out().Document(RunBranch(branchProduct, branchFrom, branchName, branchDescription)); });
}
