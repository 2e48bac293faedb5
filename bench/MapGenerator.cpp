/*
 * Builds the JSON text of a synthetic design map by appending section after section to one string,
 * with values that depend only on the node count, so equal counts give equal texts. A tree rule,
 * node k under node k/2, decides the connections and which nodes are leaves, and the node and
 * property records both follow from it. Requests by size are first turned into a node count and
 * then served from the same cache as requests by count.
 */
#include "MapGenerator.h"

#include <map>
#include <vector>

// Nothing is escaped, so a quote or backslash in key or value would break the JSON.
void AppendMapMember(std::string& out, const char* key, const std::string& value, bool first) {
  if (!first) out += ',';
  out += '"';
  out += key;
  out += "\":\"";
  out += value;
  out += '"';
}

void AppendMenusAndPeople(std::string& out) {
  out += "\"rmbmenuitems\":[{\"id\":\"0\",\"text\":\"Separator\",\"icon\":\"DovUiPDMViewReadOnly.png\"}],"
         "\"rmbmenu\":[{\"id\":\"1\",\"rmbitems\":[{\"item\":\"0\"}]},{\"id\":\"2\",\"rmbitems\":[{\"item\":\"0\"}]}],"
         "\"people\":[";
  for (int p = 1; p <= 5; ++p) {
    if (p > 1) out += ',';
    out += '{';
    AppendMapMember(out, "id", std::to_string(p), true);
    AppendMapMember(out, "login", "designer" + std::to_string(p));
    AppendMapMember(out, "name", "Designer " + std::to_string(p));
    AppendMapMember(out, "image", "");
    out += '}';
  }
  out += ']';
}

void AppendComment(std::string& out, std::size_t number, std::size_t nodeId) {
  if (number > 1) out += ',';
  out += '{';
  AppendMapMember(out, "id", std::to_string(number), true);
  AppendMapMember(out, "nodeid", std::to_string(nodeId));
  // Gives 1 to 5, the ids AppendMenusAndPeople writes: comment 4 goes to person 5, comment 5 to
  // person 1.
  AppendMapMember(out, "personid", std::to_string(number % 5 + 1));
  AppendMapMember(out, "text", "Checked against the load case; fillet radius " + std::to_string(number % 7) + " mm");
  AppendMapMember(out, "when", std::to_string(1766400000 + number));
  out += '}';
}

std::string GenerateMapText(unsigned int nodes) {
  // Slot 0 stays unused because ids start at 1. With 5 nodes the loop marks 1 and 2, leaving 3, 4
  // and 5 as leaves.
  std::vector<bool> hasChild(nodes + 1, false);
  for (unsigned int k = 2; k <= nodes; ++k) hasChild[k / 2] = true;

  std::string t;
  // Widened before multiplying so that a large node count cannot wrap; a low estimate only costs a
  // reallocation.
  t.reserve(static_cast<std::size_t>(nodes) * 560 + 2048);
  t += "{\"settings\":{\"format\":\"2\",\"refresh\":\"full\",\"direction\":\"south\",\"treetype\":\"balanced\","
       "\"path\":\"file:///tmp/DesignMap\",\"error\":\"\",\"readonly\":\"false\"},\"nodes\":[";
  for (unsigned int k = 1; k <= nodes; ++k) {
    const std::string id = std::to_string(k);
    const bool leaf = !hasChild[k];
    if (k > 1) t += ',';
    t += '{';
    AppendMapMember(t, "id", id, true);
    AppendMapMember(t, "on", "y");
    AppendMapMember(t, "name", leaf ? "Bracket housing, live state " + id : "Design point " + id);
    // Joins the repid and reptime written for the same node under nodeproperties, so the three
    // must change together.
    AppendMapMember(t, "imageurl", "DmShape@@rep-" + id + "@@A_2026-12-22T10:00:00." + id + ".png");
    AppendMapMember(t, "rmbmenu", leaf ? "1" : "2");
    AppendMapMember(t, "type", leaf ? "leaf" : "nonleaf");
    AppendMapMember(t, "desc", "Wall thickness raised to " + std::to_string(k % 9 + 1) + " mm after the drop test");
    AppendMapMember(t, "createdby", "designer" + std::to_string(k % 5));
    AppendMapMember(t, "createddate", std::to_string(1766400000 + k));
    AppendMapMember(t, "modifiedby", "");
    AppendMapMember(t, "modifieddate", "");
    AppendMapMember(t, "status", "none");
    t += '}';
  }
  t += "],\"connections\":[";
  for (unsigned int k = 2; k <= nodes; ++k) {
    if (k > 2) t += ',';
    t += '{';
    // One connection per node except the root: node 5 gives id 4 from 2 to 5, a branch, while its
    // even sibling 4 is an iteration.
    AppendMapMember(t, "id", std::to_string(k - 1), true);
    AppendMapMember(t, "on", "y");
    AppendMapMember(t, "src", std::to_string(k / 2));
    AppendMapMember(t, "trg", std::to_string(k));
    AppendMapMember(t, "type", k % 2 ? "branch" : "iteration");
    t += '}';
  }
  t += "],";
  AppendMenusAndPeople(t);
  t += ",\"comments\":[";
  // Comments sit on odd nodes: 5 nodes give two, on nodes 1 and 3.
  for (unsigned int c = 1; c <= nodes / 2; ++c) AppendComment(t, c, c * 2 - 1);
  t += "],\"nodeproperties\":[";
  for (unsigned int k = 1; k <= nodes; ++k) {
    const std::string id = std::to_string(k);
    if (k > 1) t += ',';
    t += '{';
    AppendMapMember(t, "id", id, true);
    AppendMapMember(t, "productid", "DmProduct@@prd-" + id + "@@A");
    AppendMapMember(t, "repid", "DmShape@@rep-" + id + "@@A");
    AppendMapMember(t, "reptime", "2026-12-22T10:00:00." + id);
    AppendMapMember(t, "vault", hasChild[k] ? "iteration" : "normal");
    // A leaf's time is a day before its reptime; a node with children has none.
    AppendMapMember(t, "savetimestampafterpreviousconceptpoint", hasChild[k] ? "" : "2026-12-21T09:00:00." + id);
    t += '}';
  }
  t += "]}";
  return t;
}

unsigned int NodesForTextSize(std::size_t targetBytes) {
  // The fixed sections are spread over the sample's 1000 nodes, and longer ids in larger maps add
  // bytes, so the target is only approximated.
  const std::size_t perNode = GenerateMapText(1000).size() / 1000;
  const std::size_t nodes = targetBytes / perNode;
  return nodes < 1 ? 1u : static_cast<unsigned int>(nodes);
}

// Inserting into a std::map moves no other element, so references returned earlier stay valid.
const std::string& CachedMapOfNodes(unsigned int nodes) {
  static std::map<unsigned int, std::string> made;
  auto it = made.find(nodes);
  if (it == made.end()) it = made.emplace(nodes, GenerateMapText(nodes)).first;
  return it->second;
}

// Remembers the count per size because NodesForTextSize generates a whole sample map on each call.
const std::string& CachedMapOfSize(std::size_t targetBytes) {
  static std::map<std::size_t, unsigned int> nodesOfSize;
  auto it = nodesOfSize.find(targetBytes);
  if (it == nodesOfSize.end()) it = nodesOfSize.emplace(targetBytes, NodesForTextSize(targetBytes)).first;
  return CachedMapOfNodes(it->second);
}

std::string LastLeafId(unsigned int nodes) { return std::to_string(nodes); }
