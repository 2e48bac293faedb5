// A design map text read for showing: its nodes with their properties and
// places in the tree, its people and comments. The text is read with the
// library's own map tree; values come back as the user gave them (the
// escapes the map stores them with undone). Reading never changes a map.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

struct MapComment {
  std::string id;
  std::string who;  // person id
  std::string when;
  std::string node;
  std::string text;
  std::string edited;
};

struct MapPerson {
  std::string id;
  std::string login;
  std::string name;
  std::string image;
};

struct MapNode {
  // The node record.
  std::string id;
  std::string name;
  std::string imageUrl;
  std::string type;  // "leaf" or "nonleaf"
  std::string description;
  std::string createdBy;
  std::string createdDate;
  std::string modifiedBy;
  std::string modifiedDate;
  std::string status;
  // Its node-properties record.
  std::string productId;
  std::string repId;
  std::string repTime;
  std::string vault;
  // Its place: the parent ("" for a root) and the connection to it, and the
  // children in the order they were added.
  std::string parent;
  std::string connectionType;
  std::vector<std::string> children;
  bool leaf = false;
  // The node starts a design branch: its product is another than its
  // parent's.
  bool branchStart = false;
};

class MapView {
 public:
  // Reads text; false when it is no design map text.
  bool Read(const std::string& text);

  const std::vector<MapNode>& Nodes() const { return nodes_; }
  const std::vector<MapComment>& Comments() const { return comments_; }
  const std::map<std::string, std::string>& Settings() const { return settings_; }
  // The nodes that no connection leads to, in document order.
  std::vector<const MapNode*> Roots() const;
  // None when absent.
  const MapNode* FindNode(const std::string& id) const;
  const MapComment* FindComment(const std::string& id) const;
  const MapPerson* FindPerson(const std::string& id) const;
  // The comments on node id, in the order they were made.
  std::vector<const MapComment*> CommentsOn(const std::string& id) const;
  // The display name of a comment's author (its login when it has no name).
  std::string AuthorOf(const MapComment& comment) const;
  std::string AuthorLoginOf(const MapComment& comment) const;

  nlohmann::json NodeJson(const MapNode& node) const;
  nlohmann::json CommentJson(const MapComment& comment) const;
  // Every node and comment, and the settings.
  nlohmann::json Json() const;

 private:
  std::vector<MapNode> nodes_;
  std::vector<MapPerson> people_;
  std::vector<MapComment> comments_;
  std::map<std::string, std::string> settings_;
};

// The name of the product a design-history id names ("DmProduct@@pump@@A"
// gives "pump", "pump@B" for another revision than "A").
std::string ProductOfHistoryId(const std::string& id);
// The library's time text (seconds since 1970, UTC) as a local date and
// time "2024-05-01 14:03"; the text itself when it is no number.
std::string TimeText(const std::string& seconds);
// The kind of a node for people: "live", "design point".
std::string NodeKind(const MapNode& node);
