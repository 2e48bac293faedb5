// The manager's look-ups against a plain scan written here, on a few hundred
// generated maps that hold duplicate ids, ids that are not numbers, missing
// sections, records without members or with members missing, connections
// whose ends name no node and several leaves showing the same product.
//
// The reference reads a map text into vectors of records and answers every
// look-up by scanning in document order and taking the first match, walking
// the node numbers 1 to N by their decimal text. After every change the
// manager's map text must reload to the same text, every query must answer as
// the reference does on that text, and, where the change ends by
// reclassifying the nodes, every record reached by a node number must carry
// the type, menu and vault that the leaf rule gives.
#include "VelPDMDHJsonManager.h"

#include "ManagerFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- Reference model --------------------------------------------------------

struct Record {
  std::vector<std::pair<std::string, std::string>> members;

  // A lookup matches a record when any of its members has the key and value.
  bool Has(const std::string& key, const std::string& value) const {
    for (const auto& m : members)
      if (m.first == key && m.second == value) return true;
    return false;
  }
  // Reading takes the first member with the key; a missing one reads empty.
  std::string Get(const std::string& key) const {
    for (const auto& m : members)
      if (m.first == key) return m.second;
    return std::string();
  }
};

struct Section {
  bool present = false;
  std::vector<Record> records;

  const Record* Find(const std::string& key, const std::string& value) const {
    for (const Record& r : records)
      if (r.Has(key, value)) return &r;
    return nullptr;
  }
  unsigned int Count() const { return static_cast<unsigned int>(records.size()); }
};

// A map text read with the datum parser, then looked up only by the scans
// below.
struct Reference {
  Section nodes, connections, properties, people, comments;
  std::vector<bool> leafNumber;

  explicit Reference(const std::string& text) {
    VelPDMDHDatum root("root", Bytes(text));
    root.Parse();
    Take(root, "nodes", nodes);
    Take(root, "connections", connections);
    Take(root, "nodeproperties", properties);
    Take(root, "people", people);
    Take(root, "comments", comments);
    // Whether each node number 1 to N is a leaf, by the scan of IsLeaf.
    leafNumber.assign(nodes.Count() + 1, false);
    for (unsigned int k = 1; k <= nodes.Count(); ++k) leafNumber[k] = IsLeaf(std::to_string(k));
  }

  static void Take(const VelPDMDHDatum& root, const std::string& name, Section& section) {
    for (unsigned int i = 0; i < root.GetNumChildren(); ++i) {
      const VelPDMDHDatum* child = root.GetChild(i);
      if (Text(child->GetKey()) != name) continue;
      section.present = true;
      for (unsigned int r = 0; r < child->GetNumChildren(); ++r) {
        const VelPDMDHDatum* record = child->GetChild(r);
        Record rec;
        for (unsigned int m = 0; m < record->GetNumChildren(); ++m)
          rec.members.emplace_back(Text(record->GetChild(m)->GetKey()), Text(record->GetChild(m)->GetValue()));
        section.records.push_back(std::move(rec));
      }
      return;  // the first section with the name
    }
  }

  bool IsLeaf(const std::string& id) const { return connections.present && !connections.Find("src", id); }

  std::string ParentID(const std::string& id) const {
    const Record* node = nodes.Find("id", id);
    if (!node) return "0";
    const Record* connection = connections.Find("trg", node->Get("id"));
    const std::string src = connection ? connection->Get("src") : std::string();
    const Record* parent = nodes.Find("id", src);
    return parent ? parent->Get("id") : "0";
  }

  unsigned int NumProducts() const {
    if (!connections.present) return 0;
    unsigned int count = 0;
    for (unsigned int k = 1; k <= nodes.Count(); ++k)
      if (leafNumber[k]) ++count;
    return count;
  }

  // The node number of the productNumber-th leaf, 0 when there is none.
  unsigned int ProductNode(unsigned int productNumber) const {
    unsigned int counter = 1;
    for (unsigned int k = 1; k <= nodes.Count(); ++k) {
      if (!leafNumber[k]) continue;
      if (counter == productNumber) return k;
      ++counter;
    }
    return 0;
  }

  unsigned int NodeIDAsInt(const std::string& productId, const std::string& repId) const {
    for (unsigned int k = 1; k <= nodes.Count(); ++k) {
      if (!leafNumber[k]) continue;
      const Record* p = properties.Find("id", std::to_string(k));
      if ((p ? p->Get("productid") : "") == productId) return k;
      if ((p ? p->Get("repid") : "") == repId) return k;
    }
    return 0;
  }

  bool HasChanged(const std::string& id) const {
    if (ParentID(id) == "0") return true;
    const Record* p = properties.Find("id", id);
    const std::string repTime = p ? p->Get("reptime") : "";
    const std::string save = p ? p->Get("savetimestampafterpreviousconceptpoint") : "";
    return !(save.empty() || save == repTime);
  }

  // Every id, product id and representation id that the map holds.
  void CollectValues(std::set<std::string>& ids, std::set<std::string>& products,
                     std::set<std::string>& reps) const {
    for (const Section* s : {&nodes, &connections, &properties, &people, &comments})
      for (const Record& r : s->records)
        for (const auto& m : r.members) {
          if (m.first == "id" || m.first == "src" || m.first == "trg") ids.insert(m.second);
          if (m.first == "productid") products.insert(m.second);
          if (m.first == "repid") reps.insert(m.second);
        }
  }
};

// ---- Generated maps ---------------------------------------------------------

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Uniform(1, 100) <= percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(Uniform(0, static_cast<int>(v.size()) - 1))];
  }

  // An id for the k-th record of a section of n: mostly k, sometimes another
  // record's id, a text that is no node number, or a number beyond n.
  std::string Id(int k, int n) {
    const int roll = Uniform(1, 100);
    if (roll <= 80) return std::to_string(k);
    if (roll <= 88) return std::to_string(Uniform(1, n > 0 ? n : 1));
    if (roll <= 95) return Pick(std::vector<std::string>{"", "x", "01", "-1", "0", " 2"});
    return std::to_string(n + Uniform(1, 3));
  }

  std::string MapText() {
    // Mostly small maps, where every shape comes up often; a few up to 40
    // nodes.
    const int size = Uniform(1, 100);
    const int n = size <= 80 ? Uniform(1, 10) : size <= 95 ? Uniform(11, 24) : Uniform(25, 40);
    products_ = Uniform(1, n / 3 + 1);
    std::vector<std::pair<std::string, std::string>> sections;
    sections.emplace_back("settings",
                          "{\"format\":\"2\",\"refresh\":\"full\",\"direction\":\"south\",\"treetype\":\"balanced\","
                          "\"path\":\"p\",\"error\":\"\",\"readonly\":\"\"}");
    sections.emplace_back("nodes", Nodes(n));
    sections.emplace_back("connections", Connections(n));
    sections.emplace_back("rmbmenuitems", "[{\"id\":\"0\",\"text\":\"Separator\",\"icon\":\"s.png\"}]");
    sections.emplace_back("rmbmenu",
                          "[{\"id\":\"1\",\"rmbitems\":[{\"item\":\"0\"}]},{\"id\":\"2\",\"rmbitems\":[{\"item\":\"0\"}]}]");
    sections.emplace_back("people", People());
    sections.emplace_back("comments", Comments(n));
    sections.emplace_back("nodeproperties", Properties(n));

    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& s : sections)
      if (!Chance(10)) kept.push_back(s);
    // The map text always writes a comma after "settings" and "rmbmenu", so
    // a map that ends with either is not one the manager writes.
    while (!kept.empty() && (kept.back().first == "settings" || kept.back().first == "rmbmenu")) kept.pop_back();

    std::string text = "{";
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (i) text += ',';
      text += "\"" + kept[i].first + "\":" + kept[i].second;
    }
    return text + "}";
  }

  std::string ProductId() { return "P" + std::to_string(Uniform(1, products_)); }
  std::string RepId() { return "R" + std::to_string(Uniform(1, products_)); }
  std::string Time() { return Pick(std::vector<std::string>{"", "t1", "t2", "t3"}); }

 private:
  // A record from its members in order: each member may be dropped, a record
  // may lose all of them, and the id may be written twice.
  std::string RecordText(std::vector<std::pair<std::string, std::string>> members) {
    if (Chance(4)) return "{}";
    std::string text = "{";
    bool first = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (Chance(5)) continue;
      if (!first) text += ',';
      first = false;
      text += "\"" + members[i].first + "\":\"" + members[i].second + "\"";
      if (i == 0 && Chance(3)) text += ",\"id\":\"" + std::to_string(Uniform(1, 5)) + "\"";
    }
    return text + "}";
  }

  std::string Array(const std::vector<std::string>& records) {
    std::string text = "[";
    for (std::size_t i = 0; i < records.size(); ++i) text += (i ? "," : "") + records[i];
    return text + "]";
  }

  std::string Nodes(int n) {
    std::vector<std::string> records;
    for (int k = 1; k <= n; ++k) {
      const std::string id = Id(k, n);
      const bool marked = Chance(50);
      records.push_back(RecordText({{"id", id},
                                    {"on", "y"},
                                    {"name", Chance(10) ? "N\\\"" + id : "N" + id},
                                    {"imageurl", "i" + id},
                                    {"rmbmenu", marked ? "1" : "2"},
                                    {"type", marked ? "leaf" : "nonleaf"},
                                    {"desc", "d"},
                                    {"createdby", "a"},
                                    {"createddate", "c"},
                                    {"modifiedby", ""},
                                    {"modifieddate", ""},
                                    {"status", Chance(80) ? "none" : "deleted"}}));
    }
    return Array(records);
  }

  std::string Connections(int n) {
    std::vector<std::string> records;
    for (int k = 2; k <= n; ++k) {
      std::string src = std::to_string(Uniform(1, k - 1));
      if (Chance(8)) src = Pick(std::vector<std::string>{"99", "y", "", "0"});
      std::string trg = Chance(92) ? std::to_string(k) : Pick(std::vector<std::string>{"98", "", "z"});
      records.push_back(RecordText({{"id", Id(k - 1, n)},
                                    {"on", "y"},
                                    {"src", src},
                                    {"trg", trg},
                                    {"type", Chance(50) ? "iteration" : "branch"}}));
      if (Chance(5))  // a second parent for the same node
        records.push_back(RecordText({{"id", Id(k, n)}, {"src", std::to_string(Uniform(1, k))}, {"trg", trg}}));
    }
    return Array(records);
  }

  std::string Properties(int n) {
    std::vector<std::string> records;
    for (int k = 1; k <= n; ++k) {
      if (Chance(8)) continue;
      const std::string repTime = Pick(std::vector<std::string>{"t1", "t2", "t3"});
      const std::string save = Pick(std::vector<std::string>{"", repTime, "t0"});
      records.push_back(RecordText({{"id", Id(k, n)},
                                    {"productid", ProductId()},
                                    {"repid", Chance(80) ? RepId() : ""},
                                    {"reptime", repTime},
                                    {"vault", Chance(50) ? "normal" : "iteration"},
                                    {"savetimestampafterpreviousconceptpoint", save}}));
    }
    return Array(records);
  }

  std::string People() {
    std::vector<std::string> records;
    const int count = Uniform(0, 4);
    for (int p = 1; p <= count; ++p)
      records.push_back(RecordText({{"id", Id(p, count)},
                                    {"on", "y"},
                                    {"login", "u" + std::to_string(Uniform(1, 3))},
                                    {"name", "Name" + std::to_string(p)},
                                    {"image", "img" + std::to_string(p)}}));
    return Array(records);
  }

  std::string Comments(int n) {
    std::vector<std::string> records;
    const int count = Uniform(0, 5);
    for (int c = 1; c <= count; ++c)
      records.push_back(RecordText({{"id", Id(c, count)},
                                    {"on", "y"},
                                    {"who", std::to_string(Uniform(1, 3))},
                                    {"when", "w"},
                                    {"node", std::to_string(Uniform(1, n))},
                                    {"text", "text"},
                                    {"editeddate", ""}}));
    return Array(records);
  }

  std::mt19937 rng_;
  int products_ = 1;
};

// ---- Comparison ---------------------------------------------------------------

const std::string kUnset = "<unset>";

// What an assertion was about, written only when it fails.
struct Where {
  const char* what;
  std::string value;
  const char* what2 = nullptr;
  std::string value2 = std::string();
};

std::ostream& operator<<(std::ostream& out, const Where& w) {
  out << w.what << " \"" << w.value << "\"";
  if (w.what2) out << ", " << w.what2 << " \"" << w.value2 << "\"";
  return out;
}

// The ids asked about: the node numbers 0 to N + 1, every id the map holds
// and a few that it cannot hold.
std::vector<std::string> QueryIds(const Reference& ref) {
  std::set<std::string> ids, products, reps;
  ref.CollectValues(ids, products, reps);
  for (unsigned int k = 0; k <= ref.nodes.Count() + 1; ++k) ids.insert(std::to_string(k));
  ids.insert("");
  ids.insert("nothing");
  return std::vector<std::string>(ids.begin(), ids.end());
}

void ExpectQueriesAsReference(VelPDMDHJsonManager& m, const Reference& ref) {
  ASSERT_EQ(m.GetNumNodes(), ref.nodes.Count());
  ASSERT_EQ(m.GetNumPeople(), ref.people.Count());
  ASSERT_EQ(m.GetNumProducts(), ref.NumProducts());

  for (const std::string& id : QueryIds(ref)) {
    const Where at{"id", id};
    const VelPDMDHString key = Bytes(id);
    ASSERT_EQ(m.IsLeafNodeID(key), ref.IsLeaf(id)) << at;
    ASSERT_EQ(Text(m.GetNodeParentID(key)), ref.ParentID(id)) << at;
    ASSERT_EQ(m.HasProductChangedAfterPreviousConceptPoint(key), ref.HasChanged(id)) << at;

    VelPDMDHString name = Bytes(kUnset), image = Bytes(kUnset), on = Bytes(kUnset), menu = Bytes(kUnset),
                   type = Bytes(kUnset), desc = Bytes(kUnset);
    const Record* node = ref.nodes.Find("id", id);
    ASSERT_EQ(m.GetNodeData(key, name, image, on, menu, type, desc), node ? S_OK : E_FAIL) << at;
    ASSERT_EQ(Text(name), node ? node->Get("name") : kUnset) << at;
    ASSERT_EQ(Text(image), node ? node->Get("imageurl") : kUnset) << at;
    ASSERT_EQ(Text(on), node ? node->Get("on") : kUnset) << at;
    ASSERT_EQ(Text(menu), node ? node->Get("rmbmenu") : kUnset) << at;
    ASSERT_EQ(Text(type), node ? node->Get("type") : kUnset) << at;
    ASSERT_EQ(Text(desc), node ? node->Get("desc") : kUnset) << at;

    VelPDMDHString product = Bytes(kUnset), rep = Bytes(kUnset), time = Bytes(kUnset), vault = Bytes(kUnset);
    const Record* props = ref.properties.Find("id", id);
    ASSERT_EQ(m.GetNodeProperties(key, product, rep, time, vault), props ? S_OK : E_FAIL) << at;
    ASSERT_EQ(Text(product), props ? props->Get("productid") : kUnset) << at;
    ASSERT_EQ(Text(rep), props ? props->Get("repid") : kUnset) << at;
    ASSERT_EQ(Text(time), props ? props->Get("reptime") : kUnset) << at;
    ASSERT_EQ(Text(vault), props ? props->Get("vault") : kUnset) << at;

    VelPDMDHString save = Bytes(kUnset);
    ASSERT_EQ(m.GetSaveTimeStampAfterPreviousConceptPoint(key, save), props ? S_OK : E_FAIL) << at;
    ASSERT_EQ(Text(save), props ? props->Get("savetimestampafterpreviousconceptpoint") : "") << at;

    VelPDMDHString login = Bytes(kUnset), personName = Bytes(kUnset), picture = Bytes(kUnset);
    const Record* person = ref.people.Find("id", id);
    ASSERT_EQ(m.GetPersonInfoByID(key, login, personName, picture), person ? S_OK : E_FAIL) << at;
    ASSERT_EQ(Text(login), person ? person->Get("login") : kUnset) << at;
    ASSERT_EQ(Text(personName), person ? person->Get("name") : kUnset) << at;
    ASSERT_EQ(Text(picture), person ? person->Get("image") : kUnset) << at;
  }

  for (unsigned int p = 0; p <= ref.NumProducts() + 1; ++p) {
    const Where at{"product number", std::to_string(p)};
    VelPDMDHString nodeId = Bytes(kUnset), product = Bytes(kUnset), rep = Bytes(kUnset), time = Bytes(kUnset),
                   vault = Bytes(kUnset);
    m.GetProduct(p, nodeId, product, rep, time, vault);
    const unsigned int k = ref.ProductNode(p);
    const Record* props = k ? ref.properties.Find("id", std::to_string(k)) : nullptr;
    ASSERT_EQ(Text(nodeId), k ? std::to_string(k) : kUnset) << at;
    ASSERT_EQ(Text(product), props ? props->Get("productid") : kUnset) << at;
    ASSERT_EQ(Text(rep), props ? props->Get("repid") : kUnset) << at;
    ASSERT_EQ(Text(time), props ? props->Get("reptime") : kUnset) << at;
    ASSERT_EQ(Text(vault), props ? props->Get("vault") : kUnset) << at;
  }

  // Every product id and every representation id alone, the pairs that
  // node-properties records hold, and the empty and absent identifiers.
  std::set<std::string> ids, products, reps;
  ref.CollectValues(ids, products, reps);
  std::set<std::pair<std::string, std::string>> pairs = {{"", ""}, {"", "absent"}, {"absent", ""}, {"absent", "absent"}};
  for (const std::string& q : products) pairs.emplace(q, "absent");
  for (const std::string& r : reps) pairs.emplace("absent", r);
  for (const Record& r : ref.properties.records) pairs.emplace(r.Get("productid"), r.Get("repid"));
  for (const auto& pair : pairs) {
    const Where at{"product id", pair.first, "representation id", pair.second};
    const unsigned int k = ref.NodeIDAsInt(pair.first, pair.second);
    ASSERT_EQ(m.GetNodeIDAsInt(Bytes(pair.first), Bytes(pair.second)), k) << at;
    ASSERT_EQ(Text(m.GetNodeID(Bytes(pair.first), Bytes(pair.second))), std::to_string(k)) << at;
  }
}

// After a reclassification: every record reached by a node number 1 to N
// carries the type and menu of the last number that reaches it (each number
// overwrites them), and every node-properties record reached carries "normal"
// when any number that reaches it is a leaf, else "iteration".
void ExpectClassified(const Reference& ref) {
  std::map<const Record*, bool> nodeLeaf, propsLeaf;
  for (unsigned int k = 1; k <= ref.nodes.Count(); ++k) {
    const std::string id = std::to_string(k);
    const bool leaf = ref.IsLeaf(id);
    if (const Record* node = ref.nodes.Find("id", id)) nodeLeaf[node] = leaf;
    if (const Record* props = ref.properties.Find("id", id)) propsLeaf[props] = propsLeaf[props] || leaf;
  }
  for (const auto& entry : nodeLeaf) {
    const Where at{"node record with id", entry.first->Get("id")};
    ASSERT_EQ(entry.first->Get("type"), entry.second ? "leaf" : "nonleaf") << at;
    ASSERT_EQ(entry.first->Get("rmbmenu"), entry.second ? "1" : "2") << at;
  }
  for (const auto& entry : propsLeaf) {
    const Where at{"node-properties record with id", entry.first->Get("id")};
    ASSERT_EQ(entry.first->Get("vault"), entry.second ? "normal" : "iteration") << at;
  }
}

// The manager's text reloads to itself; returns it.
std::string ExpectStableText(VelPDMDHJsonManager& m) {
  const std::string text = MapText(m);
  VelPDMDHJsonManager reloaded;
  reloaded.SetToString(Bytes(text), VelPDMDHString(), VelPDMDHString());
  EXPECT_EQ(MapText(reloaded), text);
  return text;
}

// ---- Changes ------------------------------------------------------------------

// Applies one random change and checks its result against the reference of
// the text before it. Returns true when the change ends by reclassifying the
// nodes.
bool ApplyChange(Generator& g, VelPDMDHJsonManager& m, const Reference& before, const std::vector<std::string>& ids,
                 std::string& what) {
  const std::string id = g.Pick(ids);
  const VelPDMDHString key = Bytes(id);
  const std::string name = g.Chance(20) ? "q\"n" : "n";
  switch (g.Uniform(0, 7)) {
    case 0: {
      what = "AddDesignPoint(\"" + id + "\")";
      const HRESULT expected = !before.IsLeaf(id) ? E_FAIL : before.HasChanged(id) ? S_OK : S_FALSE;
      const HRESULT result = m.AddDesignPoint(key, Bytes(name), "dp", "me", "c1", Bytes(g.Time()), Bytes(g.Time()));
      EXPECT_EQ(result, expected) << what;
      return result == S_OK;
    }
    case 1: {
      what = "AddBranch(\"" + id + "\")";
      EXPECT_EQ(m.AddBranch(key, Bytes(name), "img", "bd", Bytes(g.Time()), Bytes(g.ProductId()), Bytes(g.RepId()),
                            "me", "c2"),
                S_OK)
          << what;
      return true;
    }
    case 2:
      what = "AddComment(\"" + id + "\")";
      m.AddComment(key, Bytes("u" + std::to_string(g.Uniform(1, 4))), Bytes(name), "pic", "w", "t\\x");
      return false;
    case 3: {
      what = "EditComment(\"" + id + "\")";
      const bool exists = before.comments.Find("id", id) != nullptr;
      const HRESULT result = m.EditComment(key, g.Chance(50) ? Bytes(name) : VelPDMDHString(),
                                           g.Chance(50) ? VelPDMDHString("e1") : VelPDMDHString());
      EXPECT_EQ(result, exists ? S_OK : E_FAIL) << what;
      return result == S_OK;
    }
    case 4: {
      // Mostly the identifiers of an existing node-properties record.
      std::string product = g.ProductId(), rep = g.RepId(), time = g.Time();
      if (!before.properties.records.empty() && g.Chance(70)) {
        const Record& r = g.Pick(before.properties.records);
        product = r.Get("productid");
        rep = r.Get("repid");
        time = r.Get("reptime");
      }
      const std::string newName = g.Chance(30) ? "" : "rn", newDesc = g.Chance(50) ? "" : "rd";
      what = "RefreshNodeData(\"" + product + "\", \"" + rep + "\", \"" + time + "\", \"" + newName + "\", \"" +
             newDesc + "\")";
      unsigned int k = 0;
      for (unsigned int j = 1; j <= before.nodes.Count() && !k; ++j) {
        const Record* p = before.properties.Find("id", std::to_string(j));
        if (p && p->Get("productid") == product && p->Get("repid") == rep && p->Get("reptime") == time) k = j;
      }
      const Record* node = k ? before.nodes.Find("id", std::to_string(k)) : nullptr;
      const bool changes = node && ((!newName.empty() && node->Get("name") != newName) ||
                                    (!newDesc.empty() && node->Get("desc") != newDesc) ||
                                    node->Get("modifiedby") != "mb" || node->Get("modifieddate") != "md");
      const HRESULT result = m.RefreshNodeData(Bytes(product), Bytes(rep), Bytes(time), Bytes(newName),
                                               Bytes(newDesc), "mb", "md");
      EXPECT_EQ(result, node ? S_OK : E_FAIL) << what;
      return changes;
    }
    case 5: {
      const std::string product = g.Chance(80) ? g.ProductId() : "absent";
      const std::string rep = g.Chance(50) ? g.RepId() : "absent";
      what = "RefreshProductInfo(\"" + product + "\", \"" + rep + "\")";
      bool found = false;
      for (unsigned int k = 1; k <= before.nodes.Count() && !found; ++k) {
        const std::string kid = std::to_string(k);
        if (!before.IsLeaf(kid)) continue;
        const Record* p = before.properties.Find("id", kid);
        found = (p ? p->Get("productid") : "") == product || (p ? p->Get("repid") : "") == rep;
      }
      m.RefreshProductInfo(Bytes(product), Bytes(rep), Bytes(g.Time()), "newimg", g.Chance(50) ? "pn" : "");
      return found;
    }
    case 6: {
      std::string product = g.ProductId(), rep = g.RepId();
      if (!before.properties.records.empty() && g.Chance(70)) {
        const Record& r = g.Pick(before.properties.records);
        product = r.Get("productid");
        rep = r.Get("repid");
      }
      const std::string status = g.Pick(std::vector<std::string>{"", "none", "deleted"});
      const std::string time = g.Time();
      what = "SetStatusFlag(\"" + product + "\", \"" + rep + "\", \"" + status + "\", \"" + time + "\")";
      bool matched = false, changes = false;
      for (unsigned int k = 1; k <= before.nodes.Count(); ++k) {
        const std::string kid = std::to_string(k);
        const Record* p = before.properties.Find("id", kid);
        if (!p || p->Get("productid") != product || p->Get("repid") != rep) continue;
        if (!time.empty() && p->Get("reptime") != time) continue;
        matched = true;
        const Record* node = before.nodes.Find("id", kid);
        if (node && !status.empty() && node->Get("status") != status) changes = true;
      }
      EXPECT_EQ(m.SetStatusFlag(Bytes(product), Bytes(rep), Bytes(status), Bytes(time)), matched ? S_OK : E_FAIL)
          << what;
      return changes;
    }
    default: {
      what = "SetSaveTimeStampAfterPreviousConceptPoint(\"" + id + "\")";
      const bool possible = before.IsLeaf(id) && before.properties.Find("id", id);
      EXPECT_EQ(m.SetSaveTimeStampAfterPreviousConceptPoint(key, Bytes(g.Time())), possible ? S_OK : E_FAIL) << what;
      return false;
    }
  }
}

TEST(VelPDMDHJsonManagerDifferential, LookUpsAndChangesAnswerAsAPlainScan) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    Generator g(seed);
    const std::string text = g.MapText();
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + text);

    VelPDMDHJsonManager m;
    m.SetToString(Bytes(text), VelPDMDHString(), VelPDMDHString());
    // The loaded map answers as the generated text read by the reference.
    ExpectQueriesAsReference(m, Reference(text));
    if (::testing::Test::HasFatalFailure()) return;

    std::string current = ExpectStableText(m);
    Reference before(current);
    const int changes = g.Uniform(1, 4);
    for (int step = 0; step < changes; ++step) {
      std::string what;
      const bool reclassified = ApplyChange(g, m, before, QueryIds(before), what);
      SCOPED_TRACE("after " + what + " on " + current);
      current = ExpectStableText(m);
      Reference after(current);
      if (reclassified) ExpectClassified(after);
      ExpectQueriesAsReference(m, after);
      if (::testing::Test::HasFailure()) return;
      before = std::move(after);
    }
  }
}

}  // namespace
