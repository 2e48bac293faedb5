// designmap map show | node | open | export: the design map of a product,
// one of its nodes, the past state a node records, and the map with its
// pictures copied out.
#include "CommandSteps.h"
#include "Commands.h"
#include "CurrentProduct.h"
#include "MapTree.h"
#include "Progress.h"
#include "Terminal.h"
#include "ToolSession.h"
#include "ToolText.h"

#include "VelPDMDHUtils.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string Count(std::size_t n) { return std::to_string(n); }

// Writes bytes to path (a file of our own name in a folder the user named).
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::error_code error;
  if (fs::is_symlink(path, error)) fs::remove(path, error);  // never written through
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream is checked once, after the close. A failed open or write leaves it in a failed
  // state that the later calls keep, and buffered bytes may reach the disk no earlier than the
  // close, so a full disk can first show up here.
  if (!out) Fail("CannotWrite", {path.string(), std::strerror(errno)});
}

}  // namespace

// Takes the map of the product chosen by SelectProduct, which has to run first because
// CurrentMapText is given no product. The raw form hands the text on without parsing it. The other
// form reads it into a MapView, prints a heading and the tree, and returns the same map as JSON.
nlohmann::json RunMapShow(const std::string& reference, bool raw) {
  OpenSession(false);
  const CurrentProduct product = SelectProduct(reference);
  const std::string text = CurrentMapText();
  if (raw) {
    // The compact map text as the library holds it, for scripts and the
    // web view; the same text in both modes.
    if (!Out().Json()) std::cout << text << '\n';
    // The map goes in as one JSON string, not as a nested object, so a script that reads this
    // document has to parse that string a second time.
    return {{"product", ProductLabel(product.info)}, {"map", text}};
  }
  MapView map;
  if (!map.Read(text)) Fail("NoMapLoaded");
  int live = 0;
  // Live nodes are the leaves: a map of five nodes, two of which start no connection, is announced
  // with the counts 5 and 2.
  for (const MapNode& node : map.Nodes()) live += node.leaf ? 1 : 0;
  Out().Line(ToolText("Tool.Map.Heading", {Out().Bold(ProductLabel(product.info)), Printable(product.title.ToUTF8()),
                                           Count(map.Nodes().size()), Count(live), Count(map.Comments().size())}));
  for (const std::string& line : MapTreeLines(map)) Out().Line(line);
  // MapView knows the map text and nothing of the product, so the label and title are added to its
  // JSON here.
  nlohmann::json result = map.Json();
  result["product"] = ProductLabel(product.info);
  result["title"] = product.title.ToUTF8();
  return result;
}

// Joins two sources. The parsed map gives the summary line, status, parent, children and comments,
// while the library gives the description, product, shape, shape state and vault. The number is
// parsed before the session opens, so a bad argument is dealt with first.
nlohmann::json RunMapNode(const std::string& reference, const std::string& number) {
  const unsigned n = ParseNumber(number, "Node");
  OpenSession(false);
  const CurrentProduct product = SelectProduct(reference);
  const MapView map = CurrentMap();
  const MapNode& node = RequireNode(map, n, product);

  // The library's own answers about the node.
  VelUnicodeString name, image, description, productId, repId, repTime, imageName, vault;
  bool on = false, isLeaf = false;
  int menu = 0;
  Manager().GetNodeData(static_cast<int>(n), name, image, on, menu, description);
  Manager().GetNodeIdentification(static_cast<int>(n), productId, repId, isLeaf, repTime, imageName, vault);

  const Terminal& out = Out();
  out.Line(NodeLine(map, node));
  // An empty value prints nothing, so the calls below can pass whatever they got without leaving a
  // bare label on the screen.
  auto field = [&](const char* key, const std::string& value) {
    if (!value.empty()) out.Line("  " + out.Dim(ToolText(key)) + " " + Printable(value));
  };
  field("Tool.Node.Description", description.ToUTF8());
  field("Tool.Node.Product", ProductOfHistoryId(productId.ToUTF8()));
  field("Tool.Node.Shape", repId.ToUTF8());
  field("Tool.Node.ShapeState", repTime.ToUTF8());
  field("Tool.Node.Vault", vault.ToUTF8());
  field("Tool.Node.Status", node.status);
  // A root has no parent to find, and neither has a node whose parent id is absent from the map;
  // both go without this line.
  if (const MapNode* parent = map.FindNode(node.parent)) {
    field("Tool.Node.Parent", "#" + parent->id + " " + parent->name + " (" + node.connectionType + ")");
  }
  std::string children;
  // The first child gets "#" and later ones ", #", so children 4 and 7 read "#4, #7". Without
  // children the string stays empty and field skips it.
  for (const std::string& child : node.children) children += (children.empty() ? "#" : ", #") + child;
  field("Tool.Node.Children", children);
  const std::string picture = NodePicturePath(node);
  std::error_code error;
  // With the error_code form, a file that is missing or cannot be looked up counts as not drawn
  // and throws nothing.
  const bool drawn = !picture.empty() && fs::is_regular_file(picture, error);
  field("Tool.Node.Picture", drawn ? picture : ToolText("Tool.Node.NoPicture"));
  for (const MapComment* comment : map.CommentsOn(node.id)) out.Line("  " + CommentLine(map, *comment));

  nlohmann::json result = map.NodeJson(node);
  result["product"] = ProductLabel(product.info);
  // Scripts get an empty string where the terminal shows a phrase, so they need not tell display
  // text from a path.
  result["picture"] = drawn ? picture : std::string();
  return result;
}

// Writes the shape a node stands for to a file. A leaf gives the current shape; for another node
// the host first opens the recorded state. Number and output format are settled before the session
// opens.
nlohmann::json RunMapOpen(const std::string& reference, const std::string& number, const std::string& output,
                          bool replace) {
  const unsigned n = ParseNumber(number, "Node");
  const ShapeFormat format = ShapeFormatOf(output);
  OpenSession(false);
  const CurrentProduct product = SelectProduct(reference);
  const MapView map = CurrentMap();
  const MapNode& node = RequireNode(map, n, product);

  // The node's product: this one, or the duplicate a branch node stands for.
  const std::string productId = PhysicalIdOfProduct(node.productId);
  if (productId.empty()) Fail("NodeProductGone", {node.id, ProductOfHistoryId(node.productId)});
  // Stays empty for a leaf, and holds the node's repTime otherwise; GetProductShape gets it either
  // way.
  std::string state;
  if (!node.leaf) {
    // A frozen node: the host opens the iteration it records.
    VelUnicodeString id(node.id.c_str());
    // This has to come before GetProductShape. A failure ends the command here, with the node's
    // number and the result code, before an output file is touched.
    const HRESULT hr = Manager().OpenNonLeafNode(id);
    if (FAILED(hr)) Fail("CannotOpenState", {node.id, HexResult(hr)});
    state = node.repTime;
  }
  VelTriangleMesh shape;
  if (FAILED(Authoring().GetProductShape(productId, state, shape))) {
    Fail("CannotOpenState", {node.id, Authoring().LastError()});
  }
  // Writing comes last, so a shape that could not be read leaves an existing output file as it
  // was.
  WriteShapeFile(shape, output, format, replace);
  const std::string written = UserPath(output);
  Out().Line(ToolText(node.leaf ? "Tool.Open.Current" : "Tool.Open.Past",
                      {"#" + node.id, Printable(node.name), Printable(written), Count(shape.TriangleCount())}));
  // The state reported is the node's own repTime, for a leaf too, although its shape was read with
  // an empty state.
  return {{"product", ProductLabel(product.info)}, {"node", n},     {"state", node.repTime},
          {"leaf", node.leaf},                     {"file", written}, {"triangles", shape.TriangleCount()}};
}

// Writes the map text first, then copies the pictures beside it one at a time. A node without a
// picture is warned about and listed under "missing", but a failed copy ends the command, and what
// was written up to then stays in the folder.
nlohmann::json RunMapExport(const std::string& reference, const std::string& folder) {
  const fs::path target(UserPath(folder));
  OpenSession(false);
  const CurrentProduct product = SelectProduct(reference);
  const std::string text = CurrentMapText();
  MapView map;
  // The map is parsed before the folder is made, so a text that is no map leaves the disk
  // unchanged.
  if (!map.Read(text)) Fail("NoMapLoaded");

  std::error_code error;
  if (fs::exists(target, error) && !fs::is_directory(target, error)) Fail("ExportNotAFolder", {folder});
  // Makes missing parent folders as well, and an existing folder is no error. The call sets error
  // anew, so whatever the checks above left in it does not count.
  fs::create_directories(target, error);
  if (error) Fail("CannotMakeFolder", {target.string(), error.message()});

  const fs::path mapFile = target / "designmap.json";
  WriteFile(mapFile, text + "\n");
  Out().Line(ToolText("Tool.Export.Map", {Printable(mapFile.string())}));

  nlohmann::json pictures = nlohmann::json::array();
  nlohmann::json missing = nlohmann::json::array();
  Progress progress(ToolText("Tool.Progress.Exporting"));
  std::size_t done = 0;
  for (const MapNode& node : map.Nodes()) {
    // Nodes without a picture count as steps too, or the progress would fall short. Three nodes
    // give the steps 0, 1 and 2 of 3.
    progress.Step(done++, map.Nodes().size());
    const std::string source = NodePicturePath(node);
    const fs::path picture = target / ("node-" + node.id + ".png");
    if (source.empty() || !fs::is_regular_file(source, error)) {
      missing.push_back(std::atoi(node.id.c_str()));
      Out().Warning(ToolText("Tool.Export.NoPicture", {"#" + node.id}));
      continue;
    }
    // Copying onto a link would overwrite the file it points to, so the link is removed first. An
    // ordinary file from an earlier export is simply overwritten.
    if (fs::is_symlink(picture, error)) fs::remove(picture, error);
    fs::copy_file(source, picture, fs::copy_options::overwrite_existing, error);
    if (error) Fail("CannotWrite", {picture.string(), error.message()});
    pictures.push_back({{"node", std::atoi(node.id.c_str())}, {"file", picture.string()}});
  }
  if (!pictures.empty()) {
    Out().Line(ToolText("Tool.Export.Pictures", {Count(pictures.size()), Printable(target.string())}));
  }
  return {{"product", ProductLabel(product.info)}, {"folder", target.string()}, {"map", mapFile.string()},
          {"pictures", pictures}, {"missing", missing}};
}

// The parser fills the option variables after this function has returned, so they are static; that
// also lets the callbacks reach them without captures. The subcommands do not share variables, so
// a default or value of one cannot show up in another.
void AddMapCommands(CLI::App& app) {
  CLI::App* mapGroup = app.add_subcommand("map", ToolText("Tool.Help.Map"));
  // Exactly one subcommand must follow, so a bare "map" is an error and not a silent success.
  mapGroup->require_subcommand(1);

  static std::string showProduct;
  static bool raw = false;
  CLI::App* show = mapGroup->add_subcommand("show", ToolText("Tool.Help.MapShow"));
  show->add_option("product", showProduct, ToolText("Tool.Help.ProductRef"))->required()->type_name("PRODUCT");
  show->add_flag("--raw", raw, ToolText("Tool.Help.Raw"));
  OnRun(show, [] { Out().Document(RunMapShow(showProduct, raw)); });

  static std::string nodeProduct, nodeNumber;
  CLI::App* node = mapGroup->add_subcommand("node", ToolText("Tool.Help.MapNode"));
  node->add_option("product", nodeProduct, ToolText("Tool.Help.ProductRef"))->required()->type_name("PRODUCT");
  node->add_option("node", nodeNumber, ToolText("Tool.Help.NodeNumber"))->required()->type_name("NODE");
  OnRun(node, [] { Out().Document(RunMapNode(nodeProduct, nodeNumber)); });

  static std::string openProduct, openNode, openOutput;
  static bool force = false;
  CLI::App* open = mapGroup->add_subcommand("open", ToolText("Tool.Help.MapOpen"));
  open->add_option("product", openProduct, ToolText("Tool.Help.ProductRef"))->required()->type_name("PRODUCT");
  open->add_option("node", openNode, ToolText("Tool.Help.NodeNumber"))->required()->type_name("NODE");
  open->add_option("output", openOutput, ToolText("Tool.Help.ShapeOutput"))->required()->type_name("FILE.stl|FILE.obj");
  open->add_flag("--force", force, ToolText("Tool.Help.Force"));
  OnRun(open, [] { Out().Document(RunMapOpen(openProduct, openNode, openOutput, force)); });

  static std::string exportProduct, exportFolder;
  CLI::App* exported = mapGroup->add_subcommand("export", ToolText("Tool.Help.MapExport"));
  exported->add_option("product", exportProduct, ToolText("Tool.Help.ProductRef"))->required()->type_name("PRODUCT");
  exported->add_option("folder", exportFolder, ToolText("Tool.Help.ExportFolder"))->required()->type_name("FOLDER");
  OnRun(exported, [] { Out().Document(RunMapExport(exportProduct, exportFolder)); });
}
