#include "MapGenerator.h"

#include <map>
#include <vector>

namespace {

void Member(std::string& out, const char* key, const std::string& value, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += key;
  out += "\":\"";
  out += value;
  out += '"';
}

}  // namespace

std::string GenerateMapText(unsigned int nodes) {
  std::vector<bool> hasChild(nodes + 1, false);
  for (unsigned int k = 2; k <= nodes; ++k) hasChild[k / 2] = true;

  std::string t;
  t.reserve(static_cast<std::size_t>(nodes) * 560 + 2048);
  t += "{\"settings\":{\"format\":\"2\",\"refresh\":\"full\",\"direction\":\"south\",\"treetype\":\"balanced\","
       "\"path\":\"file:///tmp/DesignMap\",\"error\":\"\",\"readonly\":\"false\"},\"nodes\":[";
  for (unsigned int k = 1; k <= nodes; ++k) {
    const std::string id = std::to_string(k);
    const bool leaf = !hasChild[k];
    if (k > 1) t += ',';
    t += '{';
    Member(t, "id", id, true);
    Member(t, "on", "y");
    Member(t, "name", leaf ? "Bracket housing, live state " + id : "Design point " + id);
    Member(t, "imageurl", "DmShape@@rep-" + id + "@@A_2026-12-22T10:00:00." + id + ".png");
    Member(t, "rmbmenu", leaf ? "1" : "2");
    Member(t, "type", leaf ? "leaf" : "nonleaf");
    Member(t, "desc", "Wall thickness raised to " + std::to_string(k % 9 + 1) + " mm after the drop test");
    Member(t, "createdby", "designer" + std::to_string(k % 5));
    Member(t, "createddate", std::to_string(1766400000 + k));
    Member(t, "modifiedby", "");
    Member(t, "modifieddate", "");
    Member(t, "status", "none");
    t += '}';
  }
  t += "],\"connections\":[";
  for (unsigned int k = 2; k <= nodes; ++k) {
    if (k > 2) t += ',';
    t += '{';
    Member(t, "id", std::to_string(k - 1), true);
    Member(t, "on", "y");
    Member(t, "src", std::to_string(k / 2));
    Member(t, "trg", std::to_string(k));
    Member(t, "type", k % 2 ? "branch" : "iteration");
    t += '}';
  }
  t += "],\"rmbmenuitems\":[{\"id\":\"0\",\"text\":\"Separator\",\"icon\":\"DovUiPDMViewReadOnly.png\"}],"
       "\"rmbmenu\":[{\"id\":\"1\",\"rmbitems\":[{\"item\":\"0\"}]},{\"id\":\"2\",\"rmbitems\":[{\"item\":\"0\"}]}],"
       "\"people\":[";
  for (int p = 1; p <= 5; ++p) {
    if (p > 1) t += ',';
    t += '{';
    Member(t, "id", std::to_string(p), true);
    Member(t, "login", "designer" + std::to_string(p));
    Member(t, "name", "Designer " + std::to_string(p));
    Member(t, "image", "");
    t += '}';
  }
  t += "],\"comments\":[";
  for (unsigned int c = 1; c <= nodes / 2; ++c) {
    if (c > 1) t += ',';
    t += '{';
    Member(t, "id", std::to_string(c), true);
    Member(t, "nodeid", std::to_string(c * 2 - 1));
    Member(t, "personid", std::to_string(c % 5 + 1));
    Member(t, "text", "Checked against the load case; fillet radius " + std::to_string(c % 7) + " mm");
    Member(t, "when", std::to_string(1766400000 + c));
    t += '}';
  }
  t += "],\"nodeproperties\":[";
  for (unsigned int k = 1; k <= nodes; ++k) {
    const std::string id = std::to_string(k);
    if (k > 1) t += ',';
    t += '{';
    Member(t, "id", id, true);
    Member(t, "productid", "DmProduct@@prd-" + id + "@@A");
    Member(t, "repid", "DmShape@@rep-" + id + "@@A");
    Member(t, "reptime", "2026-12-22T10:00:00." + id);
    Member(t, "vault", hasChild[k] ? "iteration" : "normal");
    Member(t, "savetimestampafterpreviousconceptpoint", hasChild[k] ? "" : "2026-12-21T09:00:00." + id);
    t += '}';
  }
  t += "]}";
  return t;
}

unsigned int NodesForTextSize(std::size_t targetBytes) {
  const std::size_t perNode = GenerateMapText(1000).size() / 1000;
  const std::size_t nodes = targetBytes / perNode;
  return nodes < 1 ? 1u : static_cast<unsigned int>(nodes);
}

const std::string& CachedMapOfNodes(unsigned int nodes) {
  static std::map<unsigned int, std::string> made;
  auto it = made.find(nodes);
  if (it == made.end()) it = made.emplace(nodes, GenerateMapText(nodes)).first;
  return it->second;
}

const std::string& CachedMapOfSize(std::size_t targetBytes) {
  static std::map<std::size_t, unsigned int> nodesOfSize;
  auto it = nodesOfSize.find(targetBytes);
  if (it == nodesOfSize.end()) it = nodesOfSize.emplace(targetBytes, NodesForTextSize(targetBytes)).first;
  return CachedMapOfNodes(it->second);
}

std::string LastLeafId(unsigned int nodes) { return std::to_string(nodes); }
