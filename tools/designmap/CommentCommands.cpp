// designmap comment add | edit: comments on the nodes of a design map, in
// the name of the current user.
#include "CommandSteps.h"
#include "Commands.h"
#include "CurrentProduct.h"
#include "MapTree.h"
#include "Terminal.h"
#include "ToolSession.h"
#include "ToolText.h"

namespace {

// Adds and edits comments on map nodes, for the command line and the demo alike. Both commands
// parse the number and refuse blank text before they open the session, then select the product,
// check the target against the loaded map and make sure no other user holds that map. After that
// the manager makes the change, and the map is read again to build the printed line and the JSON
// result. Text that is empty or consists of spaces, tabs and line breaks counts as blank.
void CheckText(const std::string& text) {
  bool blank = true;
  for (unsigned char c : text) blank = blank && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
  if (blank) FailUsage("EmptyComment");
}

}  // namespace

nlohmann::json RunCommentAdd(const std::string& reference, const std::string& number, const std::string& text) {
  const unsigned n = ParseNumber(number, "Node");
  CheckText(text);
  OpenSession(false);
  const VelPLMPersonInfo person = CurrentPerson();
  const CurrentProduct product = SelectProduct(reference);
  // The map takes a comment for any node number; one for a node that is not
  // there would hang on nothing.
  RequireNode(CurrentMap(), n, product);
  RequireMapNotHeldByOther(product);

  VelUnicodeString message;
  const HRESULT hr = Manager().AddComment(static_cast<int>(n), VelUnicodeString(text.c_str()), message);
  if (FAILED(hr)) {
    // The library's own message takes precedence; the HRESULT is shown in hex when there is none.
    if (!message.IsEmpty()) FailWithText("CannotSaveProductMap", message.ToUTF8());
    Fail("CommentFailed", {ProductLabel(product.info), HexResult(hr)}, "TryAgain");
  }
  // A MapView is parsed from the text at one moment, so the new comment shows up in a fresh one.
  // The code takes the last entry as the comment just added, which relies on the library appending
  // it. The reference points into map, which must therefore outlive it.
  const MapView map = CurrentMap();
  const MapComment& made = map.Comments().back();
  Out().Line(ToolText("Tool.Comment.Added", {Out().Bold("#" + made.id), "#" + std::to_string(n),
                                             Printable(map.AuthorOf(made))}));
  nlohmann::json result = map.CommentJson(made);
  result["product"] = ProductLabel(product.info);
  return result;
}

nlohmann::json RunCommentEdit(const std::string& reference, const std::string& number, const std::string& text) {
  const unsigned n = ParseNumber(number, "Comment");
  CheckText(text);
  OpenSession(false);
  const VelPLMPersonInfo person = CurrentPerson();
  const CurrentProduct product = SelectProduct(reference);
  const std::string label = ProductLabel(product.info);
  // This view has to stay alive to the end: comment points into it and still supplies the node
  // number for the printed line after the edit.
  const MapView before = CurrentMap();
  const MapComment* comment = before.FindComment(std::to_string(n));
  if (!comment) {
    Fail("UnknownComment", {std::to_string(n), label, std::to_string(before.Comments().size())}, "ShowMap", {label});
  }
  // A comment stays in its author's name: another user changing its text
  // would put words in the author's mouth.
  if (before.AuthorLoginOf(*comment) != person.login) {
    Fail("NotYourComment", {std::to_string(n), Printable(before.AuthorOf(*comment))});
  }
  RequireMapNotHeldByOther(product);

  bool changed = false, second = false;
  VelUnicodeString message;
  const HRESULT hr = Manager().EditComment(VelUnicodeString(std::to_string(n).c_str()),
                                           VelUnicodeString(text.c_str()), changed, second, message);
  if (FAILED(hr)) {
    if (!message.IsEmpty()) FailWithText("CannotSaveProductMap", message.ToUTF8());
    Fail("CommentFailed", {label, HexResult(hr)}, "TryAgain");
  }
  const MapView map = CurrentMap();
  const MapComment* edited = map.FindComment(std::to_string(n));
  Out().Line(ToolText("Tool.Comment.Edited", {Out().Bold("#" + std::to_string(n)), "#" + comment->node}));
  // If the comment is not found in the fresh map, the result starts as an empty object and carries
  // just the product.
  nlohmann::json result = edited ? map.CommentJson(*edited) : nlohmann::json::object();
  result["product"] = label;
  return result;
}

void AddCommentCommands(CLI::App& app) {
  CLI::App* comment = app.add_subcommand("comment", ToolText("Tool.Help.Comment"));
  comment->require_subcommand(1);

  // Static, because the options write into these strings during parsing and the action reads them
  // later, when this function has long returned.
  static std::string addProduct, addNode, addText;
  CLI::App* add = comment->add_subcommand("add", ToolText("Tool.Help.CommentAdd"));
  add->add_option("product", addProduct, ToolText("Tool.Help.ProductRef"))->required()->type_name("PRODUCT");
  add->add_option("node", addNode, ToolText("Tool.Help.NodeNumber"))->required()->type_name("NODE");
  add->add_option("text", addText, ToolText("Tool.Help.CommentText"))->required();
  OnRun(add, [] { Out().Document(RunCommentAdd(addProduct, addNode, addText)); });

  static std::string editProduct, editComment, editText;
  CLI::App* edit = comment->add_subcommand("edit", ToolText("Tool.Help.CommentEdit"));
  edit->add_option("product", editProduct, ToolText("Tool.Help.ProductRef"))->required()->type_name("PRODUCT");
  edit->add_option("comment", editComment, ToolText("Tool.Help.CommentNumber"))->required()->type_name("NUMBER");
  edit->add_option("text", editText, ToolText("Tool.Help.CommentText"))->required();
  OnRun(edit, [] { Out().Document(RunCommentEdit(editProduct, editComment, editText)); });
}
