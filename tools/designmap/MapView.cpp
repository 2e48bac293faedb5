/*
 * Parses the text of a design map into nodes, people, comments and settings, and answers lookups
 * and JSON output from them. Read first collects the nodes with their properties, then lets the
 * connections set parents and children, and last derives leaf and branchStart, which need the
 * finished links. The lookups scan the vectors and return pointers into them, so such a pointer
 * must not be used after the next Read or once the map is gone. Ids and times stay strings until
 * they are put out.
 */
#include "MapView.h"

#include "ToolText.h"

#include "VelPDMDHDatum.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHString.h"

#include <cstdlib>
#include <ctime>
#include <set>

namespace {

// A stored value as the user gave it.
std::string Plain(std::string_view stored) {
  // Works on a copy, so the result outlives the parsed tree, which is local to Read. Control
  // characters are restored here, on the single value, after the parser has done its work.
  VelPDMDHString text(stored.data(), static_cast<unsigned int>(stored.size()));
  text.RestoreControlCharacters();
  return std::string(text.ToCharString(), text.Size());
}

// The members of a record, by key (the first of each key, as the map's
// lookups take it).
std::map<std::string, std::string> Members(const VelPDMDHDatum& record) {
  std::map<std::string, std::string> members;
  for (unsigned int i = 0; i < record.GetNumChildren(); ++i) {
    const VelPDMDHDatum* member = record.GetChild(i);
    members.emplace(std::string(member->KeyView()), Plain(member->ValueView()));
  }
  return members;
}

// The records of a section, each as its members.
std::vector<std::map<std::string, std::string>> Records(VelPDMDHDatum& root, const char* section) {
  std::vector<std::map<std::string, std::string>> records;
  const VelPDMDHDatum* datum = VelPDMDHDatum::FindChildOf(&root, section);
  // A section the text lacks gives an empty list, so the loops in Read have nothing to do and need
  // no check of their own.
  if (!datum) return records;
  for (unsigned int i = 0; i < datum->GetNumChildren(); ++i) records.push_back(Members(*datum->GetChild(i)));
  return records;
}

// A missing key and an empty value look alike to the callers, which is why they test with empty().
std::string Get(const std::map<std::string, std::string>& members, const char* key) {
  const auto found = members.find(key);
  return found == members.end() ? std::string() : found->second;
}

}  // namespace

bool MapView::Read(const std::string& text) {
  const VelPDMDHString mapText(text.data(), static_cast<unsigned int>(text.size()));
  // This check comes before any member is changed, so a text that is refused leaves the earlier
  // contents in place.
  if (!VelPDMDHJsonManager::IsDesignMapText(mapText)) return false;
  VelPDMDHString compact(mapText);
  compact.RemoveJsonWhitespace();
  VelPDMDHDatum root(VelPDMDHString("root"), VelPDMDHString());
  // The root takes the compacted text as its value, and Parse works on that value, so the swap has
  // to come first.
  root.GetValue().Swap(compact);
  root.Parse();

  nodes_.clear();
  people_.clear();
  comments_.clear();
  settings_.clear();
  if (const VelPDMDHDatum* settings = VelPDMDHDatum::FindChildOf(&root, "settings")) settings_ = Members(*settings);

  std::map<std::string, std::map<std::string, std::string>> properties;
  // Get returns a string of its own and std::move is just a cast, so the id is read before emplace
  // can take the record. When an id is repeated, the first properties stay.
  for (auto& record : Records(root, "nodeproperties")) properties.emplace(Get(record, "id"), std::move(record));
  // Holds positions in nodes_, not pointers, because push_back may move the nodes to new storage.
  std::map<std::string, std::size_t> index;
  for (const auto& record : Records(root, "nodes")) {
    MapNode node;
    node.id = Get(record, "id");
    if (index.count(node.id)) continue;  // the first record of an id is the one every lookup finds
    node.name = Get(record, "name");
    node.imageUrl = Get(record, "imageurl");
    node.type = Get(record, "type");
    node.description = Get(record, "desc");
    node.createdBy = Get(record, "createdby");
    node.createdDate = Get(record, "createddate");
    node.modifiedBy = Get(record, "modifiedby");
    node.modifiedDate = Get(record, "modifieddate");
    node.status = Get(record, "status");
    const auto found = properties.find(node.id);
    // A node without a properties record keeps these four fields empty.
    if (found != properties.end()) {
      node.productId = Get(found->second, "productid");
      node.repId = Get(found->second, "repid");
      node.repTime = Get(found->second, "reptime");
      node.vault = Get(found->second, "vault");
    }
    index.emplace(node.id, nodes_.size());
    nodes_.push_back(std::move(node));
  }

  // A node's parent is the source of the first connection that leads to
  // it; a node is a leaf when it is the source of none.
  std::set<std::string> sources;
  for (const auto& record : Records(root, "connections")) {
    const std::string source = Get(record, "src");
    const std::string target = Get(record, "trg");
    // Noted before the checks below, so a skipped connection still makes its source a non-leaf.
    // With the connections 1 to 2, 1 to 3 and 2 to 3, node 3 keeps parent 1, and node 2 has no
    // children but is no leaf either.
    sources.insert(source);
    const auto child = index.find(target);
    if (child == index.end() || !nodes_[child->second].parent.empty()) continue;
    nodes_[child->second].parent = source;
    nodes_[child->second].connectionType = Get(record, "type");
    const auto parent = index.find(source);
    if (parent != index.end()) nodes_[parent->second].children.push_back(target);
  }
  for (MapNode& node : nodes_) {
    node.leaf = sources.count(node.id) == 0;
    const MapNode* parent = FindNode(node.parent);
    // A branch starts where a node's product differs from its parent's; a node without a parent in
    // the map starts none.
    node.branchStart = parent != nullptr && parent->productId != node.productId;
  }

  for (const auto& record : Records(root, "people")) {
    people_.push_back({Get(record, "id"), Get(record, "login"), Get(record, "name"), Get(record, "image")});
  }
  for (const auto& record : Records(root, "comments")) {
    comments_.push_back({Get(record, "id"), Get(record, "who"), Get(record, "when"), Get(record, "node"),
                         Get(record, "text"), Get(record, "editeddate")});
  }
  return true;
}

std::vector<const MapNode*> MapView::Roots() const {
  std::vector<const MapNode*> roots;
  for (const MapNode& node : nodes_) {
    // Looks the parent up instead of testing for an empty id, so a node whose parent is not in the
    // map still counts as a root and gets shown.
    if (FindNode(node.parent) == nullptr) roots.push_back(&node);
  }
  return roots;
}

const MapNode* MapView::FindNode(const std::string& id) const {
  for (const MapNode& node : nodes_) {
    if (node.id == id) return &node;
  }
  return nullptr;
}

const MapComment* MapView::FindComment(const std::string& id) const {
  for (const MapComment& comment : comments_) {
    if (comment.id == id) return &comment;
  }
  return nullptr;
}

const MapPerson* MapView::FindPerson(const std::string& id) const {
  for (const MapPerson& person : people_) {
    if (person.id == id) return &person;
  }
  return nullptr;
}

std::vector<const MapComment*> MapView::CommentsOn(const std::string& id) const {
  std::vector<const MapComment*> on;
  for (const MapComment& comment : comments_) {
    if (comment.node == id) on.push_back(&comment);
  }
  return on;
}

std::string MapView::AuthorOf(const MapComment& comment) const {
  const MapPerson* person = FindPerson(comment.who);
  // A comment by someone the people section does not list still gets a visible author; a listed
  // person without a name goes by the login.
  if (!person) return "?";
  return person->name.empty() ? person->login : person->name;
}

std::string MapView::AuthorLoginOf(const MapComment& comment) const {
  const MapPerson* person = FindPerson(comment.who);
  return person ? person->login : std::string();
}

// Ids go out as numbers through atoi, which gives 0 for text that does not start with one. The
// parent is null when the map has no such node, so a reader can tell a root from a child.
nlohmann::json MapView::NodeJson(const MapNode& node) const {
  nlohmann::json comments = nlohmann::json::array();
  for (const MapComment* comment : CommentsOn(node.id)) comments.push_back(CommentJson(*comment));
  return {{"number", std::atoi(node.id.c_str())},
          {"title", node.name},
          {"kind", NodeKind(node)},
          {"leaf", node.leaf},
          {"branchStart", node.branchStart},
          {"status", node.status},
          {"description", node.description},
          {"createdBy", node.createdBy},
          {"createdDate", node.createdDate},
          {"modifiedBy", node.modifiedBy},
          {"modifiedDate", node.modifiedDate},
          {"product", ProductOfHistoryId(node.productId)},
          {"productId", node.productId},
          {"repId", node.repId},
          {"repTime", node.repTime},
          {"vault", node.vault},
          {"imageUrl", node.imageUrl},
          {"parent", FindNode(node.parent) ? nlohmann::json(std::atoi(node.parent.c_str())) : nlohmann::json()},
          {"connection", node.connectionType},
          {"children", [&] {
             // The lambda is called on the spot, which lets the array be built inside the
             // initializer.
             nlohmann::json children = nlohmann::json::array();
             for (const std::string& child : node.children) children.push_back(std::atoi(child.c_str()));
             return children;
           }()},
          {"comments", comments}};
}

nlohmann::json MapView::CommentJson(const MapComment& comment) const {
  return {{"number", std::atoi(comment.id.c_str())},
          {"node", std::atoi(comment.node.c_str())},
          {"author", AuthorOf(comment)},
          {"login", AuthorLoginOf(comment)},
          {"when", comment.when},
          {"text", comment.text},
          {"edited", comment.edited}};
}

// Comments have no list of their own here: NodeJson puts them under their node, with author and
// login already looked up, so the people's ids can be left out.
nlohmann::json MapView::Json() const {
  nlohmann::json nodes = nlohmann::json::array();
  for (const MapNode& node : nodes_) nodes.push_back(NodeJson(node));
  nlohmann::json people = nlohmann::json::array();
  for (const MapPerson& person : people_) {
    people.push_back({{"login", person.login}, {"name", person.name}, {"image", person.image}});
  }
  return {{"nodes", nodes}, {"people", people}, {"settings", settings_}};
}

std::string ProductOfHistoryId(const std::string& id) {
  const std::size_t first = id.find("@@");
  if (first == std::string::npos) return id;
  const std::size_t second = id.find("@@", first + 2);
  if (second == std::string::npos) return id.substr(first + 2);
  // For "X@@Bracket@@B", first is 1 and second is 10, so the name takes 10 - 1 - 2 = 7 characters,
  // and the result is "Bracket@B". With revision "A" it is plain "Bracket".
  const std::string name = id.substr(first + 2, second - first - 2);
  const std::string revision = id.substr(second + 2);
  return revision == "A" ? name : name + "@" + revision;
}

// Gives seconds since the epoch as local time to the minute. Whatever cannot be converted comes
// back unchanged, so the user still sees the stored value.
std::string TimeText(const std::string& seconds) {
  if (seconds.empty()) return seconds;
  char* end = nullptr;
  const long long value = std::strtoll(seconds.c_str(), &end, 10);
  // The whole string has to be a number: "12x" stops at the x and is returned as it is.
  if (end == nullptr || *end != '\0') return seconds;
  const std::time_t time = static_cast<std::time_t>(value);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return seconds;
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0) return seconds;
  return text;
}

std::string NodeKind(const MapNode& node) {
  return ToolText(node.leaf ? "Tool.Word.Live" : "Tool.Word.DesignPoint");
}
