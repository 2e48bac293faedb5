/*
 * Checks how a design map grows through AddDesignPoint and AddBranch, and how the save time stamp
 * of a node steers both. A design point freezes a leaf and continues in a new live leaf below it;
 * a branch hangs under the given node or beside it, depending on whether that leaf counts as
 * changed. Most tests start from the initial map with its single node "1", use a design point to
 * obtain node "2" with a parent, then run the operation under test. They compare the whole map
 * text with one assembled from node, connection and properties records, so an unwanted side effect
 * on another record fails the test too.
 */
#include "VelPDMDHJsonManager.h"

#include "VelPDMDHJsonManagerLog.h"

#include "ManagerFixture.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps the fixed arguments of the two growth operations next to the records they should produce.
// A value changed in DesignPoint or Branch must be changed in the matching record method as well.
class VelPDMDHJsonManagerGrowth : public ManagerTest {
 protected:
  // The two stamps end up in different nodes: repTime goes to the properties of the node being
  // frozen, saveTimeStamp to those of the new live node.
  HRESULT DesignPoint(const std::string& nodeId, const std::string& repTime,
                      const std::string& saveTimeStamp) {
    return map.AddDesignPoint(Bytes(nodeId), "Point A", "Frozen", "alice", "1000", Bytes(repTime),
                              Bytes(saveTimeStamp));
  }
  HRESULT Branch(const std::string& nodeId) {
    return map.AddBranch(Bytes(nodeId), "Branch", "branch.png", "Duplicate", "rt-b", "prod-b", "rep-b", "bob",
                         "2000");
  }

  // Records of the initial map's node "1" and of the live node that a design
  // point on it makes, as DesignPoint gives them.
  std::string FrozenNode1() const {
    // The frozen node takes its title, description and the last two values from the design point
    // but keeps its image. Menu "2" goes with type "nonleaf", as menu "1" goes with "leaf".
    return NodeRecord("1", "Point A", args.imageUrl, "2", "nonleaf", "Frozen", "alice", "1000");
  }
  // The live node carries on with the name, image and description that node "1" had before it was
  // frozen, and with empty last values. The defaults describe a leaf; pass "2" and "nonleaf" once
  // something hangs below it.
  std::string LiveNode2(const std::string& rmbMenu = "1", const std::string& type = "leaf") const {
    return NodeRecord("2", args.name, args.imageUrl, rmbMenu, type, args.description, "", "");
  }
  // The id "3" holds for a branch added to a map of two nodes, since a new id is the node count
  // plus one.
  std::string BranchNode3() const {
    return NodeRecord("3", "Branch", "branch.png", "1", "leaf", "Duplicate", "bob", "2000");
  }
  std::string BranchProperties3() const {
    // "rt-b" appears twice because a branch starts with its save time stamp equal to its
    // representation time. With a parent in place, it therefore counts as unchanged at first.
    return PropertiesRecord("3", "prod-b", "rep-b", "rt-b", "normal", "rt-b");
  }
};

TEST_F(VelPDMDHJsonManagerGrowth, DesignPointOnANewMapFreezesNodeOneAndContinuesInNodeTwo) {
  struct Case {
    std::string repTime;
    std::string frozenRepTime;
  };
  // An empty representation time leaves the frozen node's own.
  const std::vector<Case> cases = {{"stamp-2", "stamp-2"}, {"", "stamp-1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repTime);
    Load(CompactInitialMapText(args));
    EXPECT_EQ(DesignPoint("1", c.repTime, "stamp-3"), S_OK);
    // Node "2" gets "stamp-1", the representation time node "1" had before this call, even when
    // node "1" itself moves to "stamp-2". The old value must be taken before it is overwritten.
    EXPECT_EQ(
        MapText(map),
        Expected(FrozenNode1() + "," + LiveNode2(), ConnectionRecord("1", "1", "2", "iteration"),
                 PropertiesRecord("1", args.productId, args.repId, c.frozenRepTime, "iteration", "") + "," +
                     PropertiesRecord("2", args.productId, args.repId, "stamp-1", "normal", "stamp-3")));
  }
}

TEST_F(VelPDMDHJsonManagerGrowth, DesignPointOnAnUnchangedLeafReturnsSFalseAndOnlyClearsTheError) {
  struct Case {
    const char* why;
    std::string saveTimeStamp;  // of node "2", whose "reptime" is "stamp-1"
  };
  // Each case is the stamp given to node "2" when it is made. Node "2" inherits "stamp-1" as its
  // representation time, so neither an empty stamp nor "stamp-1" marks a change.
  const std::vector<Case> cases = {{"empty save time stamp", ""},
                                   {"save time stamp equals reptime", "stamp-1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Load(CompactInitialMapText(args));
    ASSERT_EQ(DesignPoint("1", "", c.saveTimeStamp), S_OK);
    const std::string before = MapText(map);
    // The text was taken before the error was set, so equality below proves both that the error
    // was emptied and that nothing else was touched.
    map.SetError("boom");
    EXPECT_EQ(DesignPoint("2", "stamp-9", "stamp-10"), S_FALSE);
    EXPECT_EQ(MapText(map), before);
  }
}

TEST_F(VelPDMDHJsonManagerGrowth, DesignPointOnAChangedLeafWithAParentAddsTheNextNode) {
  ASSERT_EQ(DesignPoint("1", "", "stamp-3"), S_OK);
  // Node "2" was saved at "stamp-3" against a representation time of "stamp-1", so it counts as
  // changed and may be frozen. It then receives "stamp-4" and loses its save stamp, while node "3"
  // inherits the older "stamp-1" and gets "stamp-5".
  EXPECT_EQ(map.AddDesignPoint("2", "Point B", "Second", "carol", "3000", "stamp-4", "stamp-5"), S_OK);
  EXPECT_EQ(
      MapText(map),
      Expected(
          FrozenNode1() + "," +
              NodeRecord("2", "Point B", args.imageUrl, "2", "nonleaf", "Second", "carol", "3000") + "," +
              NodeRecord("3", args.name, args.imageUrl, "1", "leaf", args.description, "", ""),
          ConnectionRecord("1", "1", "2", "iteration") + "," + ConnectionRecord("2", "2", "3", "iteration"),
          PropertiesRecord("1", args.productId, args.repId, "stamp-1", "iteration", "") + "," +
              PropertiesRecord("2", args.productId, args.repId, "stamp-4", "iteration", "") + "," +
              PropertiesRecord("3", args.productId, args.repId, "stamp-1", "normal", "stamp-5")));
}

TEST_F(VelPDMDHJsonManagerGrowth, DesignPointFailsOnANonLeafOrAMapWithoutConnections) {
  ASSERT_EQ(DesignPoint("1", "", "stamp-3"), S_OK);
  const std::string grown = MapText(map);
  // Even a refused design point empties the error, which is why the text has to match the one
  // taken before this line.
  map.SetError("boom");
  EXPECT_EQ(DesignPoint("1", "", "stamp-3"), E_FAIL);
  EXPECT_EQ(MapText(map), grown);

  const std::string withoutConnections = WithoutSection(CompactInitialMapText(args), "connections");
  // Without "connections" no node counts as a leaf, so the design point is refused and the map
  // text stays as loaded.
  Load(withoutConnections);
  EXPECT_EQ(DesignPoint("1", "", "stamp-3"), E_FAIL);
  EXPECT_EQ(MapText(map), withoutConnections);

  VelPDMDHJsonManager empty;
  EXPECT_EQ(empty.AddDesignPoint("1", "n", "d", "a", "c", "t", "s"), E_FAIL);
  EXPECT_EQ(MapText(empty), "<no map>");
}

TEST_F(VelPDMDHJsonManagerGrowth, QueriesAfterGrowthAnswerAsOnTheMapLoadedAfresh) {
  // Lookups made before a growth step take its records in: every answer
  // must be the one a manager that loads the grown map gives.
  const auto answers = [](VelPDMDHJsonManager& m) {
    std::string all = std::to_string(m.GetNumNodes()) + "/" + std::to_string(m.GetNumProducts()) + ":";
    // The range takes in id 0 and one id past the node count, so that answers for ids without a
    // node are compared as well. The result codes are part of the text for the same reason.
    for (unsigned int number = 0; number <= m.GetNumNodes() + 1; ++number) {
      const VelPDMDHString id(number);
      VelPDMDHString productId, repId, repTime, vault;
      const HRESULT hr = m.GetNodeProperties(id, productId, repId, repTime, vault);
      all += std::to_string(number) + (m.IsLeafNodeID(id) ? "L" : "N") + std::to_string(hr) + Text(productId) +
             Text(repId) + Text(repTime) + Text(vault) + Text(m.GetNodeParentID(id)) + ";";
    }
    // Products are numbered from 1. Each one is also looked up in reverse, from its product and
    // representation ids back to a node id.
    for (unsigned int p = 1; p <= m.GetNumProducts(); ++p) {
      VelPDMDHString nodeId, productId, repId, repTime, vault;
      m.GetProduct(p, nodeId, productId, repId, repTime, vault);
      all += Text(nodeId) + "=" + Text(m.GetNodeID(productId, repId)) + ",";
    }
    all += std::to_string(m.GetNodeIDAsInt("prod-b", "rep-b"));
    return all;
  };
  // The ids follow from the order of the steps. The first makes node "2" and the second node "3";
  // the third adds nothing, as node "3" is still unchanged; the fourth makes node "4" beside the
  // changed node "2"; and the fifth hangs node "5" under node "4".
  const std::vector<std::function<HRESULT()>> steps = {
      [&] { return DesignPoint("1", "", "stamp-3"); }, [&] { return Branch("1"); },
      [&] { return DesignPoint("3", "rt-c", "rt-d"); }, [&] { return Branch("2"); },
      [&] { return Branch("4"); },
  };
  for (const auto& step : steps) {
    // The answers are dropped on purpose. Without this call the lookups might first be made after
    // the step, and one that missed the new records would go unnoticed.
    answers(map);  // makes the lookups
    // SUCCEEDED also accepts S_FALSE, which the third step returns.
    ASSERT_TRUE(SUCCEEDED(step()));
    const std::string grown = answers(map);
    VelPDMDHJsonManager fresh;
    fresh.SetToString(Bytes(MapText(map)), VelPDMDHString(), VelPDMDHString());
    EXPECT_EQ(grown, answers(fresh));
  }
}

TEST_F(VelPDMDHJsonManagerGrowth, BranchBelowANonLeafHangsUnderIt) {
  ASSERT_EQ(DesignPoint("1", "", "stamp-3"), S_OK);
  // Node "1" already leads to node "2" by an "iteration" connection, so this second connection
  // from it is a "branch". Node "2" stays a live leaf.
  EXPECT_EQ(Branch("1"), S_OK);
  EXPECT_EQ(
      MapText(map),
      Expected(FrozenNode1() + "," + LiveNode2() + "," + BranchNode3(),
               ConnectionRecord("1", "1", "2", "iteration") + "," + ConnectionRecord("2", "1", "3", "branch"),
               PropertiesRecord("1", args.productId, args.repId, "stamp-1", "iteration", "") + "," +
                   PropertiesRecord("2", args.productId, args.repId, "stamp-1", "normal", "stamp-3") + "," +
                   BranchProperties3()));
}

TEST_F(VelPDMDHJsonManagerGrowth, BranchOfAChangedLeafHangsBesideItUnderItsParent) {
  ASSERT_EQ(DesignPoint("1", "", "stamp-3"), S_OK);  // node "2": reptime stamp-1, saved stamp-3
  // "stamp-3" differs from "stamp-1", so node "2" has changed and must stay a live leaf. The
  // branch goes to its parent "1" instead, which gives the same map as branching from node "1"
  // directly.
  EXPECT_EQ(Branch("2"), S_OK);
  EXPECT_EQ(
      MapText(map),
      Expected(FrozenNode1() + "," + LiveNode2() + "," + BranchNode3(),
               ConnectionRecord("1", "1", "2", "iteration") + "," + ConnectionRecord("2", "1", "3", "branch"),
               PropertiesRecord("1", args.productId, args.repId, "stamp-1", "iteration", "") + "," +
                   PropertiesRecord("2", args.productId, args.repId, "stamp-1", "normal", "stamp-3") + "," +
                   BranchProperties3()));
}

TEST_F(VelPDMDHJsonManagerGrowth, BranchOfAnUnchangedLeafHangsUnderItAndFreezesIt) {
  ASSERT_EQ(DesignPoint("1", "", "stamp-1"), S_OK);  // node "2": saved stamp equals its reptime
  // The connection is the first one leaving node "2" and is therefore an "iteration", not a
  // "branch". Node "2" becomes a non-leaf, and its save time stamp is emptied as it is by a design
  // point.
  EXPECT_EQ(Branch("2"), S_OK);
  EXPECT_EQ(MapText(map),
            Expected(FrozenNode1() + "," + LiveNode2("2", "nonleaf") + "," + BranchNode3(),
                     ConnectionRecord("1", "1", "2", "iteration") + "," +
                         ConnectionRecord("2", "2", "3", "iteration"),
                     PropertiesRecord("1", args.productId, args.repId, "stamp-1", "iteration", "") + "," +
                         PropertiesRecord("2", args.productId, args.repId, "stamp-1", "iteration", "") + "," +
                         BranchProperties3()));
}

// A leaf without parent counts as changed, so its branch hangs under the
// parent id "0", which names no node, and the leaf stays a leaf.
TEST_F(VelPDMDHJsonManagerGrowth, BranchOfALeafWithoutParentHangsUnderIdZero) {
  // The expected map has no error text, so this also shows that AddBranch empties a stored error.
  map.SetError("boom");
  EXPECT_EQ(Branch("1"), S_OK);
  EXPECT_EQ(MapText(map),
            Expected(NodeRecord("1", args.name, args.imageUrl, "1", "leaf", args.description, "", "") + "," +
                         NodeRecord("2", "Branch", "branch.png", "1", "leaf", "Duplicate", "bob", "2000"),
                     ConnectionRecord("1", "0", "2", "iteration"),
                     PropertiesRecord("1", args.productId, args.repId, args.repTime, "normal", "") + "," +
                         PropertiesRecord("2", "prod-b", "rep-b", "rt-b", "normal", "rt-b")));
}

TEST_F(VelPDMDHJsonManagerGrowth, BranchOnAMapWithoutConnectionsMakesEveryNodeANonLeaf) {
  // With the section gone no node is recognised as a leaf and the new connection has nowhere to
  // go. The branch is still added and S_OK returned, unlike a design point on such a map, which
  // fails.
  Load(WithoutSection(CompactInitialMapText(args), "connections"));
  EXPECT_EQ(Branch("1"), S_OK);
  EXPECT_EQ(
      MapText(map),
      WithoutSection(
          Expected(NodeRecord("1", args.name, args.imageUrl, "2", "nonleaf", args.description, "", "") + "," +
                       NodeRecord("2", "Branch", "branch.png", "2", "nonleaf", "Duplicate", "bob", "2000"),
                   "",
                   PropertiesRecord("1", args.productId, args.repId, args.repTime, "iteration", "") + "," +
                       PropertiesRecord("2", "prod-b", "rep-b", "rt-b", "iteration", "rt-b")),
          "connections"));
}

TEST_F(VelPDMDHJsonManagerGrowth, BranchWithoutAMapChangesNothing) {
  VelPDMDHJsonManager empty;
  // AddBranch reports S_OK without a map, whereas AddDesignPoint returns E_FAIL, so its result
  // does not tell a caller that a node was added.
  EXPECT_EQ(empty.AddBranch("1", "n", "i", "d", "t", "p", "r", "a", "c"), S_OK);
  EXPECT_EQ(MapText(empty), "<no map>");
  EXPECT_EQ(empty.GetNumNodes(), 0u);
}

// Titles from users reach the map text; unescaped, a quote would end the
// value and the stored map would no longer parse.
TEST_F(VelPDMDHJsonManagerGrowth, TextsAreStoredEscapedAndTheMapSurvivesAReload) {
  // Holds a quote, a backslash and a line break, three characters that JSON does not allow
  // unescaped in a string.
  const std::string raw = "say \"hi\" \\ now\nthen";
  const std::string escaped = "say \\\"hi\\\" \\\\ now\\nthen";
  ASSERT_EQ(
      map.AddDesignPoint("1", Bytes(raw), Bytes("d" + raw), Bytes("a" + raw), "1000", "stamp-2", "stamp-3"),
      S_OK);
  // Each argument has its own leading letter, so two arguments stored in each other's place would
  // be noticed. The one starting with "t" is expected twice, as representation time and as save
  // time stamp.
  ASSERT_EQ(map.AddBranch("1", Bytes(raw), Bytes("i" + raw), Bytes("d" + raw), Bytes("t" + raw),
                          Bytes("p" + raw), Bytes("r" + raw), Bytes("a" + raw), Bytes("c" + raw)),
            S_OK);
  const std::string expected = Expected(
      NodeRecord("1", escaped, args.imageUrl, "2", "nonleaf", "d" + escaped, "a" + escaped, "1000") + "," +
          LiveNode2() + "," +
          NodeRecord("3", escaped, "i" + escaped, "1", "leaf", "d" + escaped, "a" + escaped, "c" + escaped),
      ConnectionRecord("1", "1", "2", "iteration") + "," + ConnectionRecord("2", "1", "3", "branch"),
      PropertiesRecord("1", args.productId, args.repId, "stamp-2", "iteration", "") + "," +
          PropertiesRecord("2", args.productId, args.repId, "stamp-1", "normal", "stamp-3") + "," +
          PropertiesRecord("3", "p" + escaped, "r" + escaped, "t" + escaped, "normal", "t" + escaped));
  EXPECT_EQ(MapText(map), expected);

  VelPDMDHJsonManager reloaded;
  reloaded.SetToString(map.ToCharacterString(), "", "");
  EXPECT_EQ(MapText(reloaded), expected);
  EXPECT_EQ(reloaded.GetNumNodes(), 3u);
}

// A map whose node count is below its highest id hands out an id that exists
// already; lookups and the classification then reach the first record only.
TEST_F(VelPDMDHJsonManagerGrowth, DuplicateIdsReachTheFirstRecordOnly) {
  // Two nodes with ids "1" and "3": the next id is the count plus one, which is 3 and already
  // taken.
  Load("{\"nodes\":[" + NodeRecord("1", "one", "1.png", "2", "nonleaf", "", "", "") + "," +
       NodeRecord("3", "three", "3.png", "1", "leaf", "", "", "") + "],\"connections\":[" +
       ConnectionRecord("1", "1", "3", "iteration") + "],\"nodeproperties\":[" +
       PropertiesRecord("1", "p1", "r1", "t1", "iteration", "") + "," +
       PropertiesRecord("3", "p3", "r3", "t3", "normal", "") + "]}");
  // Node "3" has a parent and no save time stamp: unchanged, so the branch
  // hangs under it and receives the id "3" again.
  EXPECT_EQ(Branch("3"), S_OK);
  // The added node record shows menu "2" and type "special", which it is created with. In the
  // other tests the classification replaces them, but here the id leads it to the older record
  // "3". The new connection runs from "3" to "3" for the same reason.
  EXPECT_EQ(MapText(map),
            "{\"nodes\":[" + NodeRecord("1", "one", "1.png", "2", "nonleaf", "", "", "") + "," +
                NodeRecord("3", "three", "3.png", "2", "nonleaf", "", "", "") + "," +
                NodeRecord("3", "Branch", "branch.png", "2", "special", "Duplicate", "bob", "2000") +
                "],\"connections\":[" + ConnectionRecord("1", "1", "3", "iteration") + "," +
                ConnectionRecord("2", "3", "3", "iteration") + "],\"nodeproperties\":[" +
                PropertiesRecord("1", "p1", "r1", "t1", "iteration", "") + "," +
                PropertiesRecord("3", "p3", "r3", "t3", "iteration", "") + "," +
                PropertiesRecord("3", "prod-b", "rep-b", "rt-b", "normal", "rt-b") + "]}");
}

// A design point on an id that names no node: the id counts as a leaf
// without parent, and the new node inherits empty data.
TEST_F(VelPDMDHJsonManagerGrowth, DesignPointOnAnUnknownIdAddsAnEmptyLiveNode) {
  // There is no properties record "9" to take "stamp-2", so that value is stored nowhere. The new
  // node gets id "2" from the count of one, and the connection from "9" is written although no
  // such node exists.
  EXPECT_EQ(DesignPoint("9", "stamp-2", "stamp-3"), S_OK);
  EXPECT_EQ(MapText(map),
            Expected(NodeRecord("1", args.name, args.imageUrl, "1", "leaf", args.description, "", "") + "," +
                         NodeRecord("2", "", "", "1", "leaf", "", "", ""),
                     ConnectionRecord("1", "9", "2", "iteration"),
                     PropertiesRecord("1", args.productId, args.repId, args.repTime, "normal", "") + "," +
                         PropertiesRecord("2", "", "", "", "normal", "stamp-3")));
}

TEST_F(VelPDMDHJsonManagerGrowth, HasProductChangedAfterPreviousConceptPoint) {
  struct Case {
    std::string saveTimeStamp;  // of node "2" after a design point; its reptime is "stamp-1"
    bool changed;
  };
  // The stamp is compared with "stamp-1", the representation time node "2" inherits. An empty
  // stamp means that nothing was saved since the last design point, so it counts as unchanged.
  const std::vector<Case> cases = {{"", false}, {"stamp-1", false}, {"stamp-3", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saveTimeStamp);
    Load(CompactInitialMapText(args));
    ASSERT_EQ(DesignPoint("1", "", c.saveTimeStamp), S_OK);
    EXPECT_EQ(map.HasProductChangedAfterPreviousConceptPoint("2"), c.changed);
    // Node "1" has no save time stamp, yet counts as changed because it has no parent. This is
    // what lets the first design point on a new map go through instead of returning S_FALSE.
    EXPECT_TRUE(map.HasProductChangedAfterPreviousConceptPoint("1"));  // no parent
    EXPECT_TRUE(map.HasProductChangedAfterPreviousConceptPoint("9"));  // no node
  }
}

TEST_F(VelPDMDHJsonManagerGrowth, GetSaveTimeStampEmptiesItsOutputFirst) {
  ASSERT_EQ(DesignPoint("1", "", "stamp-3"), S_OK);
  struct Case {
    std::string nodeId;
    HRESULT hr;
    std::string timeStamp;
  };
  // Node "1" was frozen and has an empty stamp, which is still a successful answer. Id "9" has no
  // properties record, so the call fails, and callers need the result code to tell the two apart.
  const std::vector<Case> cases = {{"2", S_OK, "stamp-3"}, {"1", S_OK, ""}, {"9", E_FAIL, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodeId);
    // Starts with a value of its own, so an output that the call left alone would be noticed in
    // the failing case too.
    VelPDMDHString timeStamp("stale");
    EXPECT_EQ(map.GetSaveTimeStampAfterPreviousConceptPoint(Bytes(c.nodeId), timeStamp), c.hr);
    EXPECT_EQ(Text(timeStamp), c.timeStamp);
  }

  VelPDMDHJsonManager empty;
  VelPDMDHString timeStamp("stale");
  EXPECT_EQ(empty.GetSaveTimeStampAfterPreviousConceptPoint("1", timeStamp), E_FAIL);
  EXPECT_EQ(Text(timeStamp), "");

  // A record without the member reads as an empty stamp.
  Load("{\"connections\":[],\"nodeproperties\":[{\"id\":\"1\",\"productid\":\"p\"}]}");
  timeStamp = "stale";
  EXPECT_EQ(map.GetSaveTimeStampAfterPreviousConceptPoint("1", timeStamp), S_OK);
  EXPECT_EQ(Text(timeStamp), "");
}

TEST_F(VelPDMDHJsonManagerGrowth, SetSaveTimeStampOnlyOnALeafWithProperties) {
  // The quote is stored escaped, and the getter below hands out that stored form with its
  // backslash rather than the raw text passed in here.
  EXPECT_EQ(map.SetSaveTimeStampAfterPreviousConceptPoint("1", "t\"1"), S_OK);
  EXPECT_EQ(MapText(map),
            Expected(NodeRecord("1", args.name, args.imageUrl, "1", "leaf", args.description, "", ""), "",
                     PropertiesRecord("1", args.productId, args.repId, args.repTime, "normal", "t\\\"1")));
  VelPDMDHString timeStamp;
  EXPECT_EQ(map.GetSaveTimeStampAfterPreviousConceptPoint("1", timeStamp), S_OK);
  EXPECT_EQ(Text(timeStamp), "t\\\"1");

  // Node "1" is now frozen and node "2" is the leaf, so a stamp for node "1" must be refused and
  // leave the map text as it is.
  ASSERT_EQ(DesignPoint("1", "", "stamp-3"), S_OK);
  const std::string grown = MapText(map);
  EXPECT_EQ(map.SetSaveTimeStampAfterPreviousConceptPoint("1", "t2"), E_FAIL);  // not a leaf
  EXPECT_EQ(map.SetSaveTimeStampAfterPreviousConceptPoint("9", "t2"), E_FAIL);  // no properties
  EXPECT_EQ(MapText(map), grown);

  const std::string withoutConnections = WithoutSection(CompactInitialMapText(args), "connections");
  Load(withoutConnections);
  EXPECT_EQ(map.SetSaveTimeStampAfterPreviousConceptPoint("1", "t2"), E_FAIL);
  EXPECT_EQ(MapText(map), withoutConnections);

  VelPDMDHJsonManager empty;
  EXPECT_EQ(empty.SetSaveTimeStampAfterPreviousConceptPoint("1", "t2"), E_FAIL);
}

// The state log shows the map before each change and after each change
// made; an operation that stops early writes no end entry.
TEST_F(VelPDMDHJsonManagerGrowth, StateLogHoldsTheMapAtStartAndEndOfEachChange) {
  TempDir driveRoot;
  // Declared after the temporary folder, so it is destroyed before it and the variable does not
  // outlive the folder it points to.
  ScopedEnv setting("DESIGNMAP_DRIVE_ROOT", driveRoot.Path().c_str());
  VelPDMDHJsonManagerLog* log = VelPDMDHJsonManagerLog::Singleton();
  // The log object is shared by the whole process, so its state is remembered here and put back
  // below for the tests that follow.
  const bool wasActive = log->IsActive();
  log->SetActive(true);

  auto block = [](const std::string& operation, const std::string& when, const std::string& state) {
    return "\n Log of state with comment Logging state at " + when + " of VelPDMDHJsonManager::" + operation +
           ":\n" + state + "\n\n";
  };
  const std::string initial = MapText(map);
  // Results are collected in variables and checked after the log is switched back. An ASSERT in
  // this stretch would return early and leave the log active.
  const HRESULT point = DesignPoint("1", "", "stamp-1");
  const std::string pointed = MapText(map);
  // Node "2" has a save time stamp equal to its representation time, so this call stops with
  // S_FALSE. The next one stops with E_FAIL, because node "1" is no longer a leaf. Each leaves a
  // start entry without an end entry.
  const HRESULT unchanged = DesignPoint("2", "", "stamp-1");
  const HRESULT frozen = DesignPoint("1", "", "stamp-1");
  const HRESULT branch = Branch("2");
  const std::string branched = MapText(map);
  // The calls on the manager without a map and the stamp set on node "3" appear nowhere in the
  // expected log, not even with a start entry.
  VelPDMDHJsonManager empty;
  empty.AddBranch("1", "n", "i", "d", "t", "p", "r", "a", "c");
  empty.AddDesignPoint("1", "n", "d", "a", "c", "t", "s");
  map.SetSaveTimeStampAfterPreviousConceptPoint("3", "t");
  log->SetActive(wasActive);

  EXPECT_EQ(point, S_OK);
  EXPECT_EQ(unchanged, S_FALSE);
  EXPECT_EQ(frozen, E_FAIL);
  EXPECT_EQ(branch, S_OK);
  // The refused design points changed nothing, so both their start entries and the start entry of
  // the branch show the same text, the map after the first design point.
  EXPECT_EQ(driveRoot.Read("VelPDMDHJsonManagerLog.txt"),
            block("AddDesignPoint", "start", initial) + block("AddDesignPoint", "end", pointed) +
                block("AddDesignPoint", "start", pointed) + block("AddDesignPoint", "start", pointed) +
                block("AddBranch", "start", pointed) + block("AddBranch", "end", branched));
}

}  // namespace
