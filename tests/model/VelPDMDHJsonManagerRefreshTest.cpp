/*
 * Checks how an existing design map is changed in place: refreshing one node's texts, refreshing
 * the live product, and setting a status flag. A test typically starts from a one-node map, or
 * from the two-node map left by a design point, makes its calls and compares the complete map
 * text, so a stray change to any other member fails as well. Expected text is assembled from Node
 * and Properties records filled from the fixture's args, which therefore have to be altered before
 * the map is loaded and the records are built. Records hold the stored, escaped form of a text,
 * while the calls take the raw form.
 */
#include "VelPDMDHJsonManager.h"

#include "VelPDMDHJsonManagerLog.h"

#include "ManagerFixture.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A node record with every member given.
struct Node {
  // Values are pasted into the JSON unchanged, so a test has to assign them already escaped. The
  // order here is also the order of the brace initialisers below.
  std::string id, name, imageUrl, rmbMenu, type, desc, createdBy, createdDate, modifiedBy, modifiedDate, status;
  // The comparison is on text, so the member order and the constant "on" value are part of what is
  // checked.
  std::string Record() const {
    return "{\"id\":\"" + id + "\",\"on\":\"y\",\"name\":\"" + name + "\",\"imageurl\":\"" + imageUrl +
           "\",\"rmbmenu\":\"" + rmbMenu + "\",\"type\":\"" + type + "\",\"desc\":\"" + desc +
           "\",\"createdby\":\"" + createdBy + "\",\"createddate\":\"" + createdDate + "\",\"modifiedby\":\"" +
           modifiedBy + "\",\"modifieddate\":\"" + modifiedDate + "\",\"status\":\"" + status + "\"}";
  }
};

// The properties entry that ties a node id to a product, a representation and a representation
// time. The vault value is "normal" for the live product and "iteration" for a frozen state.
struct Properties {
  std::string id, productId, repId, repTime, vault, saveTimeStamp;
  std::string Record() const { return PropertiesRecord(id, productId, repId, repTime, vault, saveTimeStamp); }
};

// Gives the tests two known states, one live node or a frozen node plus its new leaf, as records
// that a test copies, edits to the expected outcome and renders with OneNode or TwoNodes.
class VelPDMDHJsonManagerRefresh : public ManagerTest {
 protected:
  // Node "1" of the initial map and its properties.
  Node Live() const {
    // The four author and date members start out empty, so a refresh that fills one of them shows
    // up in the text.
    return {"1", args.name, args.imageUrl, "1", "leaf", args.description, "", "", "", "", "none"};
  }
  Properties LiveProperties() const { return {"1", args.productId, args.repId, args.repTime, "normal", ""}; }

  // After a design point on node "1" of the initial map: node "1" is frozen
  // with representation time "stamp-2", and node "2" carries on the live
  // product (time "stamp-1") with the same product and representation ids.
  void AddDesignPoint() {
    // A failed ASSERT leaves only this helper, not the calling test, which would then go on with a
    // one-node map and report follow-on mismatches.
    ASSERT_EQ(map.AddDesignPoint("1", "Point A", "Frozen", "alice", "1000", "stamp-2", ""), S_OK);
  }
  Node Frozen() const {
    // Node "1" keeps its id and image but takes the title, description, author and date of the
    // design point. It is now "nonleaf" with menu "2", since node "2" hangs below it.
    return {"1", "Point A", args.imageUrl, "2", "nonleaf", "Frozen", "alice", "1000", "", "", "none"};
  }
  // Shares both ids with the new leaf; only the time "stamp-2" and the vault tell the two entries
  // apart.
  Properties FrozenProperties() const { return {"1", args.productId, args.repId, "stamp-2", "iteration", ""}; }
  Node NewLeaf() const {
    // The original name and description move on to node "2", so a refresh aimed at the live
    // product has to land here and not on node "1".
    return {"2", args.name, args.imageUrl, "1", "leaf", args.description, "", "", "", "", "none"};
  }
  Properties NewLeafProperties() const { return {"2", args.productId, args.repId, args.repTime, "normal", ""}; }

  std::string OneNode(const Node& node, const Properties& properties) const {
    // The empty middle argument is the connections section: a single node has none.
    return Expected(node.Record(), "", properties.Record());
  }
  std::string TwoNodes(const Node& frozen, const Node& leaf, const Properties& frozenProperties,
                       const Properties& leafProperties) const {
    // The frozen node comes first in both lists, and connection "1" leads from node "1" to node
    // "2". Swapping the order would fail the comparison although the content is the same.
    return Expected(frozen.Record() + "," + leaf.Record(), ConnectionRecord("1", "1", "2", "iteration"),
                    frozenProperties.Record() + "," + leafProperties.Record());
  }
};

// A node is picked by product id, representation id and representation time together. The
// remaining arguments are name, description, modifier and modification date.
TEST_F(VelPDMDHJsonManagerRefresh, RefreshNodeDataUpdatesTheNodeOfTheExactProductState) {
  EXPECT_EQ(map.RefreshNodeData(Bytes(args.productId), Bytes(args.repId), Bytes(args.repTime), "Bracket v2",
                                "Second state", "alice", "1700"),
            S_OK);
  Node node = Live();
  node.name = "Bracket v2";
  node.desc = "Second state";
  node.modifiedBy = "alice";
  node.modifiedDate = "1700";
  EXPECT_EQ(MapText(map), OneNode(node, LiveProperties()));
}

TEST_F(VelPDMDHJsonManagerRefresh, RefreshNodeDataWithoutAMatchChangesNothing) {
  // Node record "2" beside a properties entry for id "1": the three identifiers match, but the id
  // they lead to has no node record.
  Node numberTwo = Live();
  numberTwo.id = "2";
  const std::string nodeRecordMissing = Expected(numberTwo.Record(), "", LiveProperties().Record());
  struct Case {
    const char* what;
    std::string map;
    std::string productId, repId, repTime;
  };
  // The first three cases each change one of the three identifiers and leave the other two valid,
  // which proves that every one of them takes part in the match.
  const std::vector<Case> cases = {
      {"another representation time", CompactInitialMapText(args), args.productId, args.repId, "stamp-0"},
      {"another product", CompactInitialMapText(args), "DmProduct@@prd-9@@A", args.repId, args.repTime},
      {"another representation", CompactInitialMapText(args), args.productId, "DmShape@@rep-9@@A", args.repTime},
      {"no node record with the matching id", nodeRecordMissing, args.productId, args.repId, args.repTime},
      {"no nodes", WithSection(CompactInitialMapText(args), "nodes", ""), args.productId, args.repId,
       args.repTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.map);
    // Taken from the loaded manager rather than from c.map, so the check is about the refresh
    // alone and not about how loading renders the text.
    const std::string before = MapText(map);
    EXPECT_EQ(map.RefreshNodeData(Bytes(c.productId), Bytes(c.repId), Bytes(c.repTime), "New", "New", "bob", "9"),
              E_FAIL);
    EXPECT_EQ(MapText(map), before);
  }
  // A manager that was given no map at all has to fail in the same way.
  VelPDMDHJsonManager empty;
  EXPECT_EQ(empty.RefreshNodeData(Bytes(args.productId), Bytes(args.repId), Bytes(args.repTime), "New", "", "", ""),
            E_FAIL);
}

TEST_F(VelPDMDHJsonManagerRefresh, RefreshNodeDataReclassifiesOnlyWhenItChangedSomething) {
  // A node left unclassified shows whether the classification ran.
  Node unclassified = Live();
  // Menu "2" and type "special" are not what a lone node gets, so both return to "1" and "leaf"
  // once the classification runs.
  unclassified.rmbMenu = "2";
  unclassified.type = "special";
  Load(OneNode(unclassified, LiveProperties()));
  const std::string before = MapText(map);

  // The name equals the stored one and the empty arguments mean "leave as is", so nothing changes.
  // That still counts as success, and "special" survives.
  EXPECT_EQ(map.RefreshNodeData(Bytes(args.productId), Bytes(args.repId), Bytes(args.repTime), Bytes(args.name),
                                "", "", ""),
            S_OK);
  EXPECT_EQ(MapText(map), before);

  // An empty name does not erase the stored name. The new description is a real change, so this
  // time the node is classified again.
  EXPECT_EQ(map.RefreshNodeData(Bytes(args.productId), Bytes(args.repId), Bytes(args.repTime), "", "Second", "", ""),
            S_OK);
  Node classified = Live();
  classified.desc = "Second";
  EXPECT_EQ(MapText(map), OneNode(classified, LiveProperties()));
}

TEST_F(VelPDMDHJsonManagerRefresh, RefreshNodeDataStoresTextsEscapedAndTheMapLoadsBack) {
  // Guards against titles stored raw: a double quote in a product title broke
  // the stored map text, and the product's map was lost at the next load.
  const std::string title = "Bracket \"B\" \\ rev\n2";
  const std::string description = "tab\there";
  const std::string author = "dom\\alice";
  ASSERT_EQ(map.RefreshNodeData(Bytes(args.productId), Bytes(args.repId), Bytes(args.repTime), Bytes(title),
                                Bytes(description), Bytes(author), "1700"),
            S_OK);
  Node node = Live();
  // After C++ unescaping, each quote is stored as backslash and quote, the backslash as two
  // backslashes, and the line feed as a backslash followed by the letter n.
  node.name = "Bracket \\\"B\\\" \\\\ rev\\n2";
  node.desc = "tab\\there";
  node.modifiedBy = "dom\\\\alice";
  node.modifiedDate = "1700";
  const std::string expected = OneNode(node, LiveProperties());
  ASSERT_EQ(MapText(map), expected);

  // A second manager reads the stored text, which shows that the escaped title does not end its
  // JSON string early.
  VelPDMDHJsonManager reloaded;
  reloaded.SetToString(Bytes(expected), VelPDMDHString(), VelPDMDHString());
  EXPECT_EQ(MapText(reloaded), expected);
  VelPDMDHString name, imageUrl, on, rmbMenu, type, desc;
  ASSERT_EQ(reloaded.GetNodeData("1", name, imageUrl, on, rmbMenu, type, desc), S_OK);
  // GetNodeData hands the name out in its stored form, so it has to be unescaped before it can
  // equal the raw title.
  name.RestoreControlCharacters();
  EXPECT_EQ(Text(name), title);

  // The same texts again compare equal to the stored ones: nothing is set and
  // the unclassified node stays as it is.
  node.rmbMenu = "2";
  node.type = "special";
  // Uses the same probe as the reclassification test: had the raw texts been compared with the
  // escaped ones, they would differ, the node would be rewritten and "special" would turn into
  // "leaf".
  Load(OneNode(node, LiveProperties()));
  EXPECT_EQ(map.RefreshNodeData(Bytes(args.productId), Bytes(args.repId), Bytes(args.repTime), Bytes(title),
                                Bytes(description), Bytes(author), "1700"),
            S_OK);
  EXPECT_EQ(MapText(map), OneNode(node, LiveProperties()));
}

// Both nodes carry the same product and representation ids after a design point, so the time
// "stamp-2" alone directs the refresh to node "1".
TEST_F(VelPDMDHJsonManagerRefresh, RefreshNodeDataReachesFrozenNodes) {
  AddDesignPoint();
  ASSERT_EQ(map.RefreshNodeData(Bytes(args.productId), Bytes(args.repId), "stamp-2", "Point A2", "", "", ""), S_OK);
  Node frozen = Frozen();
  frozen.name = "Point A2";
  EXPECT_EQ(MapText(map), TwoNodes(frozen, NewLeaf(), FrozenProperties(), NewLeafProperties()));
}

TEST_F(VelPDMDHJsonManagerRefresh, RefreshProductInfoUpdatesTheLeafAndSetStatusFlagMarksBoth) {
  AddDesignPoint();
  // No node has the time "stamp-3" yet. Here the time is a new value to store and not part of the
  // look-up; the live leaf is found by its ids, and the frozen node with the same ids stays
  // untouched.
  map.RefreshProductInfo(Bytes(args.productId), Bytes(args.repId), "stamp-3", "rep_stamp-3.png", "Bracket B");
  Node frozen = Frozen();
  Node leaf = NewLeaf();
  leaf.name = "Bracket B";
  leaf.imageUrl = "rep_stamp-3.png";
  Properties leafProperties = NewLeafProperties();
  leafProperties.repTime = "stamp-3";
  EXPECT_EQ(MapText(map), TwoNodes(frozen, leaf, FrozenProperties(), leafProperties));

  // An empty representation time leaves the time out of the match, so both nodes showing the
  // product are marked.
  EXPECT_EQ(map.SetStatusFlag(Bytes(args.productId), Bytes(args.repId), "deleted", ""), S_OK);
  frozen.status = "deleted";
  leaf.status = "deleted";
  EXPECT_EQ(MapText(map), TwoNodes(frozen, leaf, FrozenProperties(), leafProperties));
}

TEST_F(VelPDMDHJsonManagerRefresh, IdentifiersHoldingQuotesAndBackslashesAreFoundRefreshedAndMarked) {
  // Guards against identifiers compared as given: the map stores them
  // escaped, so a product whose identifier held a double quote or a
  // backslash was never found, refreshed or marked.
  const std::string productId = "DmProduct@@prd \"1\" \\ x@@A";
  // The raw id holds a backslash followed by a quote. Escaping turns these two characters into
  // four, which is the form given to args below.
  const std::string repId = "DmShape@@rep\\\"1@@A";
  const std::string repTime = "stamp \"1\"";
  // As the map stores them.
  args.productId = "DmProduct@@prd \\\"1\\\" \\\\ x@@A";
  args.repId = "DmShape@@rep\\\\\\\"1@@A";
  args.repTime = "stamp \\\"1\\\"";
  // The map is loaded again because args changed after the fixture was set up; the record helpers
  // read the same escaped args from here on.
  Load(CompactInitialMapText(args));
  AddDesignPoint();

  // Node "1" has the same ids, but the look-up answers with the live leaf, node "2". The next two
  // checks show that one matching id is enough.
  EXPECT_EQ(map.GetNodeIDAsInt(Bytes(productId), Bytes(repId)), 2u);
  EXPECT_EQ(map.GetNodeIDAsInt(Bytes(productId), "none"), 2u);
  EXPECT_EQ(map.GetNodeIDAsInt("none", Bytes(repId)), 2u);
  EXPECT_EQ(Text(map.GetNodeID(Bytes(productId), Bytes(repId))), "2");
  // Both ids are given in stored form, as a single match would already find node "2". The result 0
  // stands for not found.
  EXPECT_EQ(map.GetNodeIDAsInt(Bytes(args.productId), Bytes(args.repId)), 0u);  // the stored form is not raw

  // Handed out raw, so that they go back in as they came out.
  VelPDMDHString nodeId, product, rep, time, vault;
  // The first argument is not a node id: 1 yields the entry of node "2" here, as the returned
  // nodeId shows. GetNodeProperties below does take a node id.
  map.GetProduct(1, nodeId, product, rep, time, vault);
  EXPECT_EQ(Text(nodeId) + "|" + Text(product) + "|" + Text(rep) + "|" + Text(time) + "|" + Text(vault),
            "2|" + productId + "|" + repId + "|" + repTime + "|normal");
  ASSERT_EQ(map.GetNodeProperties("1", product, rep, time, vault), S_OK);
  EXPECT_EQ(Text(product) + "|" + Text(rep) + "|" + Text(time) + "|" + Text(vault),
            productId + "|" + repId + "|stamp-2|iteration");

  // The two calls differ in the time: "stamp-2" reaches the frozen node, and the raw live time
  // reaches the leaf.
  EXPECT_EQ(map.RefreshNodeData(Bytes(productId), Bytes(repId), "stamp-2", "Point A2", "", "", ""), S_OK);
  EXPECT_EQ(map.RefreshNodeData(Bytes(productId), Bytes(repId), Bytes(repTime), "", "Live", "", ""), S_OK);
  // Replaces the leaf's time, and with it the image. The product is therefore read again on the
  // next line, since the time held from before no longer matches any node.
  map.RefreshProductInfo(Bytes(productId), Bytes(repId), "stamp \"3\"", "rep \"3\".png", "");
  map.GetProduct(1, nodeId, product, rep, time, vault);
  // The first call has no time and marks both nodes. The second passes the leaf's new time and
  // sets just that node back to "none", so only the frozen node ends up deleted.
  EXPECT_EQ(map.SetStatusFlag(product, rep, "deleted", ""), S_OK);
  EXPECT_EQ(map.SetStatusFlag(product, rep, "none", time), S_OK);

  Node frozen = Frozen();
  frozen.name = "Point A2";
  frozen.status = "deleted";
  Node leaf = NewLeaf();
  leaf.desc = "Live";
  leaf.imageUrl = "rep \\\"3\\\".png";
  Properties leafProperties = NewLeafProperties();
  leafProperties.repTime = "stamp \\\"3\\\"";
  const std::string expected = TwoNodes(frozen, leaf, FrozenProperties(), leafProperties);
  EXPECT_EQ(MapText(map), expected);

  // Text with escaped quotes inside its identifiers must still be recognised as a design map, and
  // then load and be searchable by raw id.
  EXPECT_TRUE(VelPDMDHJsonManager::IsDesignMapText(Bytes(expected)));
  VelPDMDHJsonManager reloaded;
  reloaded.SetToString(Bytes(expected), VelPDMDHString(), VelPDMDHString());
  EXPECT_EQ(MapText(reloaded), expected);
  EXPECT_EQ(reloaded.GetNodeIDAsInt(Bytes(productId), Bytes(repId)), 2u);
}

TEST_F(VelPDMDHJsonManagerRefresh, IdentifiersHoldingOtherControlBytesAreFoundToo) {
  // Guards against a look-up that escaped fewer bytes than the map stores
  // escaped: a control byte other than the named ones is stored as \u00XX.
  const std::string productId = std::string("DmProduct@@prd\x01x@@A");
  // A hex escape runs until the first character that is not a hex digit; the "@" ends it here, so
  // the id holds the single byte 0x1F.
  const std::string repId = std::string("DmShape@@rep\x1f@@A");
  args.productId = "DmProduct@@prd\\u0001x@@A";
  args.repId = "DmShape@@rep\\u001f@@A";
  Load(CompactInitialMapText(args));
  AddDesignPoint();

  EXPECT_EQ(map.GetNodeIDAsInt(Bytes(productId), Bytes(repId)), 2u);
  VelPDMDHString nodeId, product, rep, time, vault;
  map.GetProduct(1, nodeId, product, rep, time, vault);
  EXPECT_EQ(Text(product) + "|" + Text(rep), productId + "|" + repId);
  // The ids go back in exactly as GetProduct returned them, raw control bytes included, so a
  // mismatch in either direction of the conversion would make this fail.
  EXPECT_EQ(map.SetStatusFlag(product, rep, "deleted", ""), S_OK);
  EXPECT_NE(MapText(map).find("\"status\":\"deleted\""), std::string::npos);
  map.RefreshProductInfo(product, rep, "stamp-3", "new.png", "");
  EXPECT_NE(MapText(map).find("\"reptime\":\"stamp-3\""), std::string::npos);
}

// Covers which arguments take effect. The image is stored only along with a time that differs from
// the stored one, while a non-empty name is stored in either case.
TEST_F(VelPDMDHJsonManagerRefresh, RefreshProductInfo) {
  struct Case {
    const char* what;
    std::string productId, repId, repTime, imageUrl, name;
    bool found;
    std::string storedName, storedImageUrl, storedRepTime;
  };
  // Matches neither id of the map, so combining it with one valid id tests the look-up by the
  // other id alone.
  const std::string other = "Dm@@other@@A";
  const std::vector<Case> cases = {
      {"an empty time changes only the name", args.productId, args.repId, "", "new.png", "Renamed", true, "Renamed",
       args.imageUrl, args.repTime},
      {"the stored time changes only the name", args.productId, args.repId, args.repTime, "new.png", "Renamed", true,
       "Renamed", args.imageUrl, args.repTime},
      {"a new time brings the new image", args.productId, args.repId, "stamp-2", "new.png", "", true, args.name,
       "new.png", "stamp-2"},
      {"a new time without an image keeps the image", args.productId, args.repId, "stamp-2", "", "", true, args.name,
       args.imageUrl, "stamp-2"},
      {"the representation id alone finds the leaf", other, args.repId, "stamp-2", "new.png", "Renamed", true,
       "Renamed", "new.png", "stamp-2"},
      {"the product id alone finds the leaf", args.productId, other, "", "", "Renamed", true, "Renamed",
       args.imageUrl, args.repTime},
      {"texts are stored escaped", args.productId, args.repId, "stamp \"2\"", "C:\\new.png", "A \"B\"\n", true,
       "A \\\"B\\\"\\n", "C:\\\\new.png", "stamp \\\"2\\\""},
      {"no live node shows the product", other, other, "stamp-2", "new.png", "Renamed", false, args.name,
       args.imageUrl, args.repTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(CompactInitialMapText(args));
    // Plants an error so that the two outcomes can be told apart: the call returns nothing, and a
    // successful update clears the error while a miss leaves "boom" in the map.
    map.SetError("boom");
    map.RefreshProductInfo(Bytes(c.productId), Bytes(c.repId), Bytes(c.repTime), Bytes(c.imageUrl), Bytes(c.name));
    Node node = Live();
    node.name = c.storedName;
    node.imageUrl = c.storedImageUrl;
    Properties properties = LiveProperties();
    properties.repTime = c.storedRepTime;
    // The error is cleared only when a node was updated.
    EXPECT_EQ(MapText(map), WithError(OneNode(node, properties), c.found ? "" : "boom"));
  }
}

// Expects one entry with the whole map text at the start of a call and one at its end, with a
// different end message when no live node matches.
TEST_F(VelPDMDHJsonManagerRefresh, RefreshProductInfoLogsItsOutcome) {
  TempDir dir;
  ScopedEnv driveRoot("DESIGNMAP_DRIVE_ROOT", dir.Path().c_str());
  VelPDMDHJsonManagerLog* log = VelPDMDHJsonManagerLog::Singleton();
  // The log is shared by the whole process, so its state is remembered and put back before the
  // comparison.
  const bool wasActive = log->IsActive();
  const std::string entry = "\n Log of state with comment Logging state at ";

  // Read while the log has not yet been switched on by this test; the text is what the first start
  // entry has to contain.
  const std::string before = MapText(map);
  log->SetActive(true);
  map.RefreshProductInfo(Bytes(args.productId), Bytes(args.repId), "", "", "Renamed");
  map.RefreshProductInfo("Dm@@other@@A", "Dm@@other@@A", "", "", "Other");
  VelPDMDHJsonManager empty;
  // A manager without a map writes no entry, which is why the expected file holds four entries for
  // three calls.
  empty.RefreshProductInfo(Bytes(args.productId), Bytes(args.repId), "", "", "Renamed");
  log->SetActive(wasActive);

  Node node = Live();
  node.name = "Renamed";
  const std::string after = OneNode(node, LiveProperties());
  // The second call finds nothing, so its start and end entries both repeat the map as the first
  // call left it.
  EXPECT_EQ(dir.Read("VelPDMDHJsonManagerLog.txt"),
            entry + "start of VelPDMDHJsonManager::RefreshProductInfo:\n" + before + "\n\n" + entry +
                "end of VelPDMDHJsonManager::RefreshProductInfo:\n" + after + "\n\n" + entry +
                "start of VelPDMDHJsonManager::RefreshProductInfo:\n" + after + "\n\n" + entry +
                "end of VelPDMDHJsonManager::RefreshProductInfo - after being unable to find requested "
                "Product/Rep:\n" +
                after + "\n\n");
}

// Unlike RefreshProductInfo, which accepts either id, this call requires both to match, and a
// given time narrows the match to one of the two nodes.
TEST_F(VelPDMDHJsonManagerRefresh, SetStatusFlag) {
  struct Case {
    const char* what;
    std::string productId, repId, status, repTime;
    HRESULT hr;
    std::string frozenStatus, leafStatus;
  };
  // An empty or already stored status returns S_OK without a change; E_FAIL is kept for the cases
  // where no node matches.
  const std::vector<Case> cases = {
      {"a representation time picks the frozen node", args.productId, args.repId, "deleted", "stamp-2", S_OK,
       "deleted", "none"},
      {"a representation time picks the leaf", args.productId, args.repId, "deleted", args.repTime, S_OK, "none",
       "deleted"},
      {"an empty status changes nothing", args.productId, args.repId, "", "", S_OK, "none", "none"},
      {"the status already set changes nothing", args.productId, args.repId, "none", "", S_OK, "none", "none"},
      {"the status is stored escaped", args.productId, args.repId, "gone \"x\"", "", S_OK, "gone \\\"x\\\"",
       "gone \\\"x\\\""},
      {"an unknown representation time", args.productId, args.repId, "deleted", "stamp-9", E_FAIL, "none", "none"},
      {"an unknown representation", args.productId, "DmShape@@rep-9@@A", "deleted", "", E_FAIL, "none", "none"},
      {"both identifiers must match", "DmProduct@@prd-9@@A", args.repId, "deleted", "", E_FAIL, "none", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh two-node map, so a status set by an earlier case cannot carry
    // over.
    Load(CompactInitialMapText(args));
    AddDesignPoint();
    EXPECT_EQ(map.SetStatusFlag(Bytes(c.productId), Bytes(c.repId), Bytes(c.status), Bytes(c.repTime)), c.hr);
    Node frozen = Frozen();
    frozen.status = c.frozenStatus;
    Node leaf = NewLeaf();
    leaf.status = c.leafStatus;
    EXPECT_EQ(MapText(map), TwoNodes(frozen, leaf, FrozenProperties(), NewLeafProperties()));
  }

  // The properties still match here, but the nodes section is empty, so there is no record to mark
  // and the call fails.
  Load(WithSection(CompactInitialMapText(args), "nodes", ""));
  EXPECT_EQ(map.SetStatusFlag(Bytes(args.productId), Bytes(args.repId), "deleted", ""), E_FAIL);
  VelPDMDHJsonManager empty;
  EXPECT_EQ(empty.SetStatusFlag(Bytes(args.productId), Bytes(args.repId), "deleted", ""), E_FAIL);
}

}  // namespace
