// What each subcommand does, callable from the command line and from the
// demo alike, so that the demo goes exactly the users' way. Each step
// prints its lines for people as it goes (nothing in JSON mode) and returns
// its result as a JSON document; it throws ToolFailure when it cannot do
// what was asked, having changed nothing the user would not expect.
#pragma once

#include "ShapeEdits.h"
#include "ShapeFiles.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// ---- Database (SetupCommands.cpp) ----
nlohmann::json RunInit();

// ---- People (PersonCommands.cpp) ----
nlohmann::json RunPersonAdd(const std::string& login, const std::string& name, const std::string& picture);
nlohmann::json RunPersonList();

// ---- Products (ProductCommands.cpp) ----
struct ProductAddRequest {
  std::string name;
  std::string revision = "A";
  std::string title;
  std::string description;
  std::string shapeFile;  // one of shapeFile and sample
  std::string sample;
  UpAxis up = UpAxis::Z;
};
nlohmann::json RunProductAdd(const ProductAddRequest& request);

struct ProductEditRequest {
  std::string product;
  std::string shapeFile;  // a new shape from a file, or
  UpAxis up = UpAxis::Z;
  std::optional<ShapeScale> scale;  // changes of the current (or new) shape
  std::string feature;
  std::optional<std::string> title;
  std::optional<std::string> description;
};
nlohmann::json RunProductEdit(const ProductEditRequest& request);
nlohmann::json RunProductList();

// ---- The map (MapCommands.cpp) ----
// raw: print the compact map text instead of the tree.
nlohmann::json RunMapShow(const std::string& product, bool raw);
nlohmann::json RunMapNode(const std::string& product, const std::string& node);
nlohmann::json RunMapOpen(const std::string& product, const std::string& node, const std::string& output,
                          bool replace);
nlohmann::json RunMapExport(const std::string& product, const std::string& folder);

// ---- Design points and branches (DesignCommands.cpp) ----
nlohmann::json RunPoint(const std::string& product, const std::string& title, const std::string& description);
// from: the node to branch from; empty for the product's current state.
nlohmann::json RunBranch(const std::string& product, const std::string& from, const std::string& name,
                         const std::string& description);

// ---- Comments (CommentCommands.cpp) ----
nlohmann::json RunCommentAdd(const std::string& product, const std::string& node, const std::string& text);
nlohmann::json RunCommentEdit(const std::string& product, const std::string& comment, const std::string& text);
