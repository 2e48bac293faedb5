/*
 * Turns a parsed map into lines of terminal text. MapTreeLines walks depth first from the roots,
 * then from whatever those walks did not reach, and both passes share one set of visited ids so
 * that loops come to an end. NodeLine and CommentLine supply the text and know nothing of
 * indentation, which is why the node command can use them for single lines.
 */
#include "MapTree.h"

#include "Terminal.h"
#include "ToolText.h"

#include <set>

namespace {

void AddNode(const MapView& map, const MapNode& node, const std::string& lead, const std::string& branchMark,
             const std::string& childLead, std::set<std::string>& seen, std::vector<std::string>& lines) {
  lines.push_back(lead + branchMark + NodeLine(map, node));
  if (!seen.insert(node.id).second) return;  // a map text that loops is shown once round
  std::vector<const MapNode*> children;
  for (const std::string& id : node.children) {
    if (const MapNode* child = map.FindNode(id)) children.push_back(child);
  }
  const std::string below = lead + childLead;
  for (const MapComment* comment : map.CommentsOn(node.id)) {
    // When children follow, the bar runs down past the comments to meet their branch marks.
    lines.push_back(below + (children.empty() ? "    " : "\u2502   ") + CommentLine(map, *comment));
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    // Of children 2 and 3, 2 gets the tee and a bar under it, 3 the corner and blanks. Mark and
    // lead are both three columns wide, which keeps the levels aligned.
    const bool last = i + 1 == children.size();
    AddNode(map, *children[i], below, last ? "\u2514\u2500 " : "\u251c\u2500 ", last ? "   " : "\u2502  ", seen,
            lines);
  }
}

}  // namespace

std::string NodeLine(const MapView& map, const MapNode& node) {
  (void)map;
  const Terminal& out = Out();
  std::string line = out.Bold("#" + node.id) + " " + out.Bold(Printable(node.name));
  const std::string kind = NodeKind(node);
  line += "  " + (node.leaf ? out.Green("[" + kind + "]") : out.Cyan("[" + kind + "]"));
  if (node.branchStart) {
    line += " " + out.Yellow(ToolText("Tool.Tree.Branch", {Printable(ProductOfHistoryId(node.productId))}));
  }
  // An empty status and the word "none" both mean there is nothing to show.
  if (!node.status.empty() && node.status != "none") line += " " + out.Red("[" + Printable(node.status) + "]");
  if (!node.createdBy.empty()) {
    line += "  " + out.Dim(ToolText("Tool.Tree.Created", {Printable(node.createdBy), TimeText(node.createdDate)}));
  } else if (!node.createdDate.empty()) {
    line += "  " + out.Dim(ToolText("Tool.Tree.CreatedOn", {TimeText(node.createdDate)}));
  }
  if (!node.modifiedBy.empty()) {
    line += out.Dim(", " + ToolText("Tool.Tree.Changed", {Printable(node.modifiedBy), TimeText(node.modifiedDate)}));
  } else if (!node.modifiedDate.empty()) {
    line += out.Dim(", " + ToolText("Tool.Tree.ChangedOn", {TimeText(node.modifiedDate)}));
  }
  return line;
}

std::string CommentLine(const MapView& map, const MapComment& comment) {
  const Terminal& out = Out();
  std::string line = out.Blue(ToolText("Tool.Tree.Comment", {comment.id, Printable(map.AuthorOf(comment))}));
  line += " " + Printable(comment.text);
  if (!comment.edited.empty()) line += " " + out.Dim(ToolText("Tool.Tree.Edited", {TimeText(comment.edited)}));
  return line;
}

std::vector<std::string> MapTreeLines(const MapView& map) {
  std::vector<std::string> lines;
  std::set<std::string> seen;
  for (const MapNode* root : map.Roots()) AddNode(map, *root, "", "", "", seen, lines);
  // Nodes that only a loop reaches.
  for (const MapNode& node : map.Nodes()) {
    if (!seen.count(node.id)) AddNode(map, node, "", "", "", seen, lines);
  }
  return lines;
}
