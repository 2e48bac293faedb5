#include "VelPDMDHJsonManager.h"

#include "ManagerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class VelPDMDHJsonManagerQueries : public ManagerTest {
 protected:
  // The five outputs of GetProduct, preset so that unreached ones show.
  struct Product {
    VelPDMDHString nodeId{"keep"}, productId{"keep"}, repId{"keep"}, repTime{"keep"}, vault{"keep"};
    std::string Joined() const {
      return Text(nodeId) + "|" + Text(productId) + "|" + Text(repId) + "|" + Text(repTime) + "|" +
             Text(vault);
    }
  };
  std::string GetProduct(unsigned int number) {
    Product p;
    map.GetProduct(number, p.nodeId, p.productId, p.repId, p.repTime, p.vault);
    return p.Joined();
  }
  // GetNodeData as one text, or the result code when it fails.
  std::string NodeData(const std::string& nodeId) {
    VelPDMDHString name("keep"), imageUrl("keep"), on("keep"), rmbMenu("keep"), type("keep"), desc("keep");
    const HRESULT hr = map.GetNodeData(Bytes(nodeId), name, imageUrl, on, rmbMenu, type, desc);
    return std::to_string(hr) + ":" + Text(name) + "|" + Text(imageUrl) + "|" + Text(on) + "|" +
           Text(rmbMenu) + "|" + Text(type) + "|" + Text(desc);
  }
  std::string NodeProperties(const std::string& nodeId) {
    VelPDMDHString productId("keep"), repId("keep"), repTime("keep"), vault("keep");
    const HRESULT hr = map.GetNodeProperties(Bytes(nodeId), productId, repId, repTime, vault);
    return std::to_string(hr) + ":" + Text(productId) + "|" + Text(repId) + "|" + Text(repTime) + "|" +
           Text(vault);
  }
  static std::string Ok(const std::string& values) { return std::to_string(S_OK) + ":" + values; }
  static std::string Failed() { return std::to_string(E_FAIL) + ":keep|keep|keep|keep|keep|keep"; }
  static std::string FailedProperties() { return std::to_string(E_FAIL) + ":keep|keep|keep|keep"; }
};

TEST_F(VelPDMDHJsonManagerQueries, NewMapHasOneLiveProduct) {
  EXPECT_EQ(map.GetNumNodes(), 1u);
  EXPECT_EQ(map.GetNumPeople(), 0u);
  EXPECT_EQ(map.GetNumProducts(), 1u);
  EXPECT_TRUE(map.IsLeafNodeID("1"));
  EXPECT_EQ(Text(map.GetNodeParentID("1")), "0");
  EXPECT_EQ(GetProduct(1), "1|" + args.productId + "|" + args.repId + "|" + args.repTime + "|normal");
  EXPECT_EQ(NodeData("1"), Ok(args.name + "|" + args.imageUrl + "|y|1|leaf|" + args.description));
  EXPECT_EQ(NodeProperties("1"), Ok(args.productId + "|" + args.repId + "|" + args.repTime + "|normal"));
  EXPECT_EQ(map.GetNodeIDAsInt(Bytes(args.productId), "none"), 1u);
}

TEST_F(VelPDMDHJsonManagerQueries, AfterOneDesignPointTheLiveProductIsNodeTwo) {
  ASSERT_EQ(map.AddDesignPoint("1", "Point A", "Frozen", "alice", "1000", "stamp-2", "stamp-3"), S_OK);
  EXPECT_EQ(map.GetNumNodes(), 2u);
  EXPECT_EQ(map.GetNumProducts(), 1u);
  EXPECT_EQ(GetProduct(1), "2|" + args.productId + "|" + args.repId + "|stamp-1|normal");
  EXPECT_EQ(GetProduct(2), "keep|keep|keep|keep|keep");
  EXPECT_EQ(Text(map.GetNodeParentID("2")), "1");
  EXPECT_FALSE(map.IsLeafNodeID("1"));
  EXPECT_TRUE(map.IsLeafNodeID("2"));
  // The frozen node shares the product id, but only leaves are found.
  EXPECT_EQ(map.GetNodeIDAsInt(Bytes(args.productId), Bytes(args.repId)), 2u);
  EXPECT_EQ(NodeProperties("1"), Ok(args.productId + "|" + args.repId + "|stamp-2|iteration"));
}

TEST_F(VelPDMDHJsonManagerQueries, AnIdThatNamesNoNodeIsALeafWhileConnectionsExist) {
  EXPECT_TRUE(map.IsLeafNodeID("9"));
  EXPECT_TRUE(map.IsLeafNodeID(""));
  EXPECT_EQ(Text(map.GetNodeParentID("9")), "0");
}

TEST_F(VelPDMDHJsonManagerQueries, WithoutConnectionsNothingIsALeaf) {
  Load(WithoutSection(CompactInitialMapText(args), "connections"));
  EXPECT_EQ(map.GetNumNodes(), 1u);
  EXPECT_FALSE(map.IsLeafNodeID("1"));
  EXPECT_EQ(map.GetNumProducts(), 0u);
  EXPECT_EQ(GetProduct(1), "keep|keep|keep|keep|keep");
  EXPECT_EQ(map.GetNodeIDAsInt(Bytes(args.productId), Bytes(args.repId)), 0u);
  EXPECT_EQ(Text(map.GetNodeParentID("1")), "0");
  EXPECT_EQ(NodeData("1"), Ok(args.name + "|" + args.imageUrl + "|y|1|leaf|" + args.description));
}

TEST_F(VelPDMDHJsonManagerQueries, WithoutAMapOrSectionsEveryQueryAnswersNone) {
  VelPDMDHJsonManager empty;
  VelPDMDHJsonManager sectionless;
  sectionless.SetToString("{}", "", "");
  for (VelPDMDHJsonManager* m : {&empty, &sectionless}) {
    SCOPED_TRACE(m == &empty ? "no map" : "no sections");
    EXPECT_EQ(m->GetNumNodes(), 0u);
    EXPECT_EQ(m->GetNumPeople(), 0u);
    EXPECT_EQ(m->GetNumProducts(), 0u);
    EXPECT_FALSE(m->IsLeafNodeID("1"));
    EXPECT_EQ(Text(m->GetNodeParentID("1")), "0");
    EXPECT_EQ(m->GetNodeIDAsInt("", ""), 0u);
    EXPECT_EQ(Text(m->GetNodeID("", "")), "0");
    VelPDMDHString a("keep"), b("keep"), c("keep"), d("keep"), e("keep"), f("keep");
    EXPECT_EQ(m->GetNodeData("1", a, b, c, d, e, f), E_FAIL);
    EXPECT_EQ(m->GetNodeProperties("1", a, b, c, d), E_FAIL);
    m->GetProduct(1, a, b, c, d, e);
    EXPECT_EQ(Text(a) + Text(b) + Text(c) + Text(d) + Text(e) + Text(f), "keepkeepkeepkeepkeepkeep");
  }
}

TEST_F(VelPDMDHJsonManagerQueries, RecordLookupsTakeTheFirstMatchAndMissingMembersReadEmpty) {
  Load("{\"nodes\":[{\"id\":\"1\",\"name\":\"no on\",\"type\":\"leaf\"}," +
       NodeRecord("2", "first", "a.png", "1", "leaf", "d1", "", "") + "," +
       NodeRecord("2", "second", "b.png", "2", "nonleaf", "d2", "", "") +
       "],\"connections\":[],\"nodeproperties\":[" + PropertiesRecord("2", "p1", "r1", "t1", "normal", "") +
       "," + PropertiesRecord("2", "p2", "r2", "t2", "iteration", "") +
       ",{\"id\":\"3\"}],\"people\":[{},{}]}");
  EXPECT_EQ(NodeData("1"), Ok("no on||||leaf|"));
  EXPECT_EQ(NodeData("2"), Ok("first|a.png|y|1|leaf|d1"));
  EXPECT_EQ(NodeData("3"), Failed());
  EXPECT_EQ(NodeData(" 2"), Failed());  // ids are compared byte for byte
  EXPECT_EQ(NodeProperties("2"), Ok("p1|r1|t1|normal"));
  EXPECT_EQ(NodeProperties("3"), Ok("|||"));
  EXPECT_EQ(NodeProperties("1"), FailedProperties());
  EXPECT_EQ(map.GetNumPeople(), 2u);
}

TEST_F(VelPDMDHJsonManagerQueries, ParentIsTheSourceOfTheFirstConnectionIntoTheNode) {
  Load("{\"nodes\":[" + NodeRecord("1", "", "", "", "", "", "", "") + "," +
       NodeRecord("2", "", "", "", "", "", "", "") + "," + NodeRecord("3", "", "", "", "", "", "", "") + "," +
       NodeRecord("4", "", "", "", "", "", "", "") + "," + NodeRecord("5", "", "", "", "", "", "", "") +
       "],\"connections\":[" + ConnectionRecord("1", "1", "2", "iteration") + "," +
       ConnectionRecord("2", "0", "3", "iteration") + "," + ConnectionRecord("3", "2", "4", "iteration") +
       "," + ConnectionRecord("4", "1", "4", "branch") + "]}");
  struct Case {
    std::string nodeId;
    std::string parentId;
  };
  const std::vector<Case> cases = {
      {"1", "0"},  // no connection into it
      {"2", "1"},  // its only connection
      {"3", "0"},  // its source names no node
      {"4", "2"},  // the first of two connections into it
      {"5", "0"},  // no connection into it
      {"9", "0"},  // no such node
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodeId);
    EXPECT_EQ(Text(map.GetNodeParentID(Bytes(c.nodeId))), c.parentId);
  }
}

TEST_F(VelPDMDHJsonManagerQueries, ProductsAreTheLeavesInAscendingNodeNumber) {
  // Leaves 2, 4 and 5; node 4 has no properties, so GetProduct gives only
  // its id.
  Load(
      "{\"nodes\":[{\"id\":\"1\"},{\"id\":\"2\"},{\"id\":\"3\"},{\"id\":\"4\"},{\"id\":\"5\"}],"
      "\"connections\":[" +
      ConnectionRecord("1", "1", "2", "iteration") + "," + ConnectionRecord("2", "1", "3", "branch") + "," +
      ConnectionRecord("3", "3", "4", "iteration") + "," + ConnectionRecord("4", "3", "5", "branch") +
      "],\"nodeproperties\":[" + PropertiesRecord("5", "p5", "r5", "t5", "normal", "") + "," +
      PropertiesRecord("2", "p2", "r2", "t2", "normal", "") + "]}");
  EXPECT_EQ(map.GetNumProducts(), 3u);
  struct Case {
    unsigned int number;
    std::string product;
  };
  const std::vector<Case> cases = {
      {0, "keep|keep|keep|keep|keep"},  // product numbers start at 1
      {1, "2|p2|r2|t2|normal"},         // properties found out of document order
      {2, "4|keep|keep|keep|keep"},     // no properties record
      {3, "5|p5|r5|t5|normal"},         // the last leaf
      {4, "keep|keep|keep|keep|keep"},  // beyond the last leaf
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(GetProduct(c.number), c.product);
  }
}

TEST_F(VelPDMDHJsonManagerQueries, NodeIdOfAProductIsTheLowestLeafMatchingEitherIdentifier) {
  // Node 1 is frozen; leaves 2 to 5; node 4 has an empty product id,
  // node 5 no properties record, and node 2 a second one that lookups never
  // reach.
  Load(
      "{\"nodes\":[{\"id\":\"1\"},{\"id\":\"2\"},{\"id\":\"3\"},{\"id\":\"4\"},{\"id\":\"5\"}],"
      "\"connections\":[" +
      ConnectionRecord("1", "1", "2", "iteration") + "],\"nodeproperties\":[" +
      PropertiesRecord("1", "P1", "R1", "t", "iteration", "") + "," +
      PropertiesRecord("2", "P2", "R2", "t", "normal", "") + "," +
      PropertiesRecord("3", "P2", "R3", "t", "normal", "") + "," +
      PropertiesRecord("4", "", "R4", "t", "normal", "") + "," +
      PropertiesRecord("2", "Q", "RQ", "t", "normal", "") + "]}");
  struct Case {
    std::string productId;
    std::string repId;
    unsigned int node;
  };
  const std::vector<Case> cases = {
      {"P1", "R1", 0},  // frozen nodes are never found
      {"P2", "x", 2},   // two leaves with the product id: the lower
      {"P2", "R3", 2},  // node 3 matches both, node 2 only one
      {"x", "R3", 3},   // the representation id alone is enough
      {"", "x", 4},     // empty product id
      {"x", "", 5},     // a missing record reads as empty identifiers
      {"Q", "RQ", 0},   // only the first record of an id counts
      {"x", "x", 0},    // nothing matches
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.productId + "/" + c.repId);
    EXPECT_EQ(map.GetNodeIDAsInt(Bytes(c.productId), Bytes(c.repId)), c.node);
    EXPECT_EQ(Text(map.GetNodeID(Bytes(c.productId), Bytes(c.repId))), std::to_string(c.node));
  }
}

// The walks over node numbers must classify exactly as IsLeafNodeID does,
// which finds a connection by any of its "src" members.
TEST_F(VelPDMDHJsonManagerQueries, WalksAgreeWithIsLeafOnAConnectionWithTwoSources) {
  Load(
      "{\"nodes\":[{\"id\":\"1\"},{\"id\":\"2\"},{\"id\":\"3\"}],"
      "\"connections\":[{\"id\":\"1\",\"src\":\"1\",\"src\":\"2\",\"trg\":\"3\"}],\"nodeproperties\":[]}");
  EXPECT_FALSE(map.IsLeafNodeID("1"));
  EXPECT_FALSE(map.IsLeafNodeID("2"));
  EXPECT_TRUE(map.IsLeafNodeID("3"));
  EXPECT_EQ(map.GetNumProducts(), 1u);
  EXPECT_EQ(GetProduct(1), "3|keep|keep|keep|keep");
  EXPECT_EQ(map.GetNodeIDAsInt("", ""), 3u);
}

// GetLiveNode answers in one look what GetNodeIDAsInt, GetNodeData and
// GetNodeProperties give for the product's live node.
TEST_F(VelPDMDHJsonManagerQueries, TheLiveNodeIsWhatTheQueriesGiveForIt) {
  const std::string nodes = "\"nodes\":[{\"id\":\"1\",\"name\":\"a \\\"b\\\"\"},{\"id\":\"2\",\"name\":\"live\"}],";
  const std::string past = "\"connections\":[{\"id\":\"1\",\"src\":\"1\",\"trg\":\"2\"}],";
  const std::vector<std::string> maps = {
      // A live node with both records; an escaped stamp.
      "{" + nodes + past + "\"nodeproperties\":[" + PropertiesRecord("1", "p", "r", "t1", "", "") + "," +
          PropertiesRecord("2", "p", "r", "t\\\\2", "", "") + "]}",
      // The live node has no properties record.
      "{" + nodes + past + "\"nodeproperties\":[" + PropertiesRecord("1", "p", "r", "t1", "", "") + "]}",
      // No node record for the live number.
      "{\"nodes\":[{\"id\":\"1\"}]," + past + "\"nodeproperties\":[" + PropertiesRecord("2", "p", "r", "t2", "", "") + "]}",
      // The product has no live node: number 0, which a record may carry.
      "{\"nodes\":[{\"id\":\"0\",\"name\":\"zero\"}],\"connections\":[],\"nodeproperties\":[" +
          PropertiesRecord("0", "q", "s", "t0", "", "") + "]}",
  };
  for (const std::string& text : maps) {
    SCOPED_TRACE(text);
    Load(text);
    const VelPDMDHJsonManager::LiveNode live = map.GetLiveNode("p", "r");
    const std::string number = std::to_string(map.GetNodeIDAsInt("p", "r"));
    EXPECT_EQ(std::to_string(live.number), number);
    const std::string data = NodeData(number);
    EXPECT_EQ(live.hasNode, data != Failed());
    if (live.hasNode) {
      EXPECT_EQ(data.substr(0, data.find('|')), Ok(std::string(live.name)));
    }
    VelPDMDHString productId, repId, repTime, vault;
    EXPECT_EQ(live.hasProperties, SUCCEEDED(map.GetNodeProperties(Bytes(number), productId, repId, repTime, vault)));
    VelPDMDHString raw(live.repTime.data(), static_cast<unsigned int>(live.repTime.size()));
    raw.RestoreControlCharacters();
    EXPECT_EQ(Text(raw), Text(repTime));
  }
}

TEST_F(VelPDMDHJsonManagerQueries, PastStatesAreWhatAskingEveryNodeNumberGives) {
  const std::string escaped = PropertiesRecord("1", "p\\\"q", "r\\\\1", "t1", "iteration", "");
  const std::vector<std::string> maps = {
      // Two past states and a leaf; an escaped identifier comes out raw.
      "{\"nodes\":[{\"id\":\"1\"},{\"id\":\"2\"},{\"id\":\"3\"}],"
      "\"connections\":[{\"id\":\"1\",\"src\":\"1\",\"trg\":\"2\"},{\"id\":\"2\",\"src\":\"2\","
      "\"trg\":\"3\"}],\"nodeproperties\":[" + escaped + "," + PropertiesRecord("2", "p", "r", "t2", "", "") +
          "," + PropertiesRecord("3", "p", "r", "t3", "", "") + "]}",
      // A past state without properties, a record found twice (the first
      // counts), one whose id is no number.
      "{\"nodes\":[{\"id\":\"1\"},{\"id\":\"2\"},{\"id\":\"3\"}],"
      "\"connections\":[{\"id\":\"1\",\"src\":\"1\",\"trg\":\"3\"},{\"id\":\"2\",\"src\":\"2\","
      "\"trg\":\"3\"}],\"nodeproperties\":[" + PropertiesRecord("2", "a", "b", "c", "", "") + "," +
          PropertiesRecord("2", "x", "y", "z", "", "") + "," + PropertiesRecord("x", "n", "n", "n", "", "") + "]}",
      // Without connections no node is a leaf.
      "{\"nodes\":[{\"id\":\"1\"},{\"id\":\"2\"}],\"nodeproperties\":[" +
          PropertiesRecord("2", "p", "r", "t", "", "") + "]}",
  };
  for (const std::string& text : maps) {
    SCOPED_TRACE(text);
    Load(text);
    std::vector<std::string> asked;
    for (unsigned int number = 1; number <= map.GetNumNodes(); ++number) {
      const VelPDMDHString id(number);
      VelPDMDHString productId, repId, repTime, vault;
      if (map.IsLeafNodeID(id) || FAILED(map.GetNodeProperties(id, productId, repId, repTime, vault))) continue;
      asked.push_back(Text(productId) + "|" + Text(repId) + "|" + Text(repTime));
    }
    std::vector<VelPDMDHJsonManager::PastState> states;
    map.GetPastStates(states);
    std::vector<std::string> walked;
    for (const auto& state : states) {
      walked.push_back(std::string(state.productId) + "|" + std::string(state.repId) + "|" +
                       std::string(state.repTime));
    }
    EXPECT_EQ(walked, asked);
    EXPECT_FALSE(walked.empty());
  }
}

}  // namespace
