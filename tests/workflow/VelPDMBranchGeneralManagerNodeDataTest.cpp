// Node data and navigation: what a node stands for, the product behind it,
// opening the past state of a frozen node, and writing a node's new texts.
#include "WorkflowFixture.h"

#include "VelMsgCatalog.h"
#include "VelPDMBranchGeneralManager.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHString.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFaults.h"
#include "VelPLMFixture.h"
#include "VelString.h"
#include "VelTriangleMesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

VelPDMDHString MapBytes(const std::string& text) {
  return VelPDMDHString(text.data(), static_cast<unsigned int>(text.size()));
}

// The map text of a manager that the test builds itself.
std::string TextOf(VelPDMDHJsonManager& map) {
  const char* text = map.ToCharacterString();
  return text ? text : "";
}

// The text with the one occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "no " << from;
  if (at == std::string::npos) return text;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << "more than one " << from;
  return text.replace(at, from.size(), to);
}

// The message the user is given when the map could not be stored.
std::string CannotSave() {
  return VelMsgCatalog::BuildMessage(VelString("VelPLMNexavo"), VelString("CannotSaveProductMap"), nullptr, 0,
                                     VelUnicodeString())
      .ToUTF8();
}

class NodeDataTest : public WorkflowTest {
 protected:
  void TearDown() override {
    fixture.ResetClock();
    WorkflowTest::TearDown();
  }

  // A product with a 3D shape whose name (and title, when given) are given.
  WorkflowProduct MakeNamedProduct(const std::string& name, bool shown, const std::string& title = std::string()) {
    VelPLMNewProduct product;
    product.name = name;
    product.title = title;
    product.shape = VelTriangleMesh::LBracket(40, 30, 4, 20);
    const VelPLMProductIds ids = CreateProduct(product);
    if (shown) {
      EXPECT_EQ(fixture.ShowProduct(ids.product), S_OK) << fixture.LastError();
    }
    WorkflowProduct made = Identity(ids.product);
    made.shape = ids.shape;
    return made;
  }

  // The initial map of the product, as a new product's map starts.
  static std::string InitialMapOf(const WorkflowProduct& p) {
    VelPDMDHJsonManager map;
    map.SetToInitialString(MapBytes(p.title.ToUTF8()), MapBytes(p.repId.ToUTF8() + "_" + p.repTime.ToUTF8() + ".png"),
                           MapBytes(p.title.ToUTF8()), MapBytes(p.id.ToUTF8()), MapBytes(p.repId.ToUTF8()),
                           MapBytes(p.repTime.ToUTF8()), "");
    return TextOf(map);
  }

  // Attaches a map document holding text to the product, as another
  // session stored it.
  void AttachMap(const WorkflowProduct& p, const std::string& text) {
    CreateDocument("map " + p.product, "ConceptMap_" + p.product + ".txt", text, p.product);
  }

  // The product's map document as the database holds it: its file and stamp.
  struct StoredMap {
    std::string text;
    std::string stamp;
  };
  StoredMap Stored(const WorkflowProduct& p) {
    std::vector<std::string> documents;
    EXPECT_EQ(Store().ListDocuments(p.product, documents), S_OK);
    for (const std::string& id : documents) {
      StoredMap stored;
      std::string name;
      EXPECT_EQ(Store().GetDocumentState(id, name, stored.text, stored.stamp), S_OK);
      if (name.find("ConceptMap_") != std::string::npos) return stored;
    }
    ADD_FAILURE() << "no map document";
    return StoredMap();
  }

  std::string Stamp() {
    VelUnicodeString text, stamp;
    EXPECT_EQ(manager->GetCurrentMap(text, stamp), S_OK);
    return stamp.ToUTF8();
  }
};

TEST_F(NodeDataTest, TheNodeOfANewMapIsTheLiveProduct) {
  WorkflowProduct p = MakeShapedProduct("bracket");
  WorkflowProduct other = MakeShapedProduct("hinge");
  ASSERT_EQ(Select(p), S_OK);

  VelUnicodeString productId, repId, repTime, imageName, vault;
  bool isLeaf = false;
  EXPECT_EQ(manager->GetNodeIdentification(1, productId, repId, isLeaf, repTime, imageName, vault), S_OK);
  EXPECT_EQ(productId, p.id);
  EXPECT_EQ(repId, p.repId);
  EXPECT_TRUE(isLeaf);
  EXPECT_EQ(repTime, p.repTime);
  EXPECT_EQ(imageName, p.repId + VelUnicodeString("_") + p.repTime + VelUnicodeString(".png"));
  EXPECT_EQ(vault, VelUnicodeString("normal"));

  VelUnicodeString name, image, description;
  bool on = false;
  int menu = 0;
  EXPECT_EQ(manager->GetNodeData(1, name, image, on, menu, description), S_OK);
  EXPECT_EQ(name, p.title);
  EXPECT_EQ(image, imageName);
  EXPECT_TRUE(on);
  EXPECT_EQ(menu, 1);
  EXPECT_EQ(description, p.title);

  EXPECT_EQ(manager->GetProductNodeNumber(p.id, VelUnicodeString()), 1);
  EXPECT_EQ(manager->GetProductNodeNumber(other.id, other.repId), 0);
  VelUnicodeString one("1"), time("kept");
  EXPECT_EQ(manager->GetRepDateTimeString(one, time), S_OK);
  EXPECT_EQ(time, p.repTime);

  // A node the map does not have: the query's failure, empty texts, and a
  // rep time left as the caller had it.
  EXPECT_EQ(manager->GetNodeIdentification(2, productId, repId, isLeaf, repTime, imageName, vault), E_FAIL);
  EXPECT_EQ(productId, VelUnicodeString(""));
  EXPECT_EQ(vault, VelUnicodeString(""));
  EXPECT_EQ(manager->GetNodeData(2, name, image, on, menu, description), E_FAIL);
  EXPECT_EQ(name, VelUnicodeString(""));
  EXPECT_FALSE(on);
  VelUnicodeString two("2");
  EXPECT_EQ(manager->GetRepDateTimeString(two, time), E_FAIL);
  EXPECT_EQ(time, p.repTime);
}

TEST_F(NodeDataTest, TextsOfTheMapTravelRaw) {
  // Guards against handing out the map's escaped form: a title with a
  // double quote or a backslash read back with more backslashes (and stored
  // with more again when the host writes it back), and a product whose name
  // holds a quote never found again in the PLM session.
  WorkflowProduct p = MakeNamedProduct("quote\"name", true, "Bracket \"B\" \\ 2");
  ASSERT_EQ(Select(p), S_OK);
  ASSERT_NE(MapText().find("\"productid\":\"DmProduct@@quote\\\"name@@A\""), std::string::npos) << "stored escaped";
  ASSERT_NE(MapText().find("\"name\":\"Bracket \\\"B\\\" \\\\ 2\""), std::string::npos) << "stored escaped";

  VelUnicodeString productId, repId, repTime, imageName, vault;
  bool isLeaf = false;
  EXPECT_EQ(manager->GetNodeIdentification(1, productId, repId, isLeaf, repTime, imageName, vault), S_OK);
  EXPECT_EQ(productId, p.id);
  EXPECT_EQ(repId, p.repId);
  VelUnicodeString name, image, description;
  bool on = false;
  int menu = 0;
  EXPECT_EQ(manager->GetNodeData(1, name, image, on, menu, description), S_OK);
  EXPECT_EQ(name, p.title);
  EXPECT_EQ(image, imageName);
  EXPECT_EQ(description, p.title);
  EXPECT_EQ(manager->GetProductNodeNumber(p.id, p.repId), 1);

  VelOmbLifeCycleRootsBag bag;
  VelIPLMComponent_var product;
  EXPECT_EQ(manager->GetOpenedProductFromNodeID(1, bag, product), S_OK);
  EXPECT_EQ(IdOf(product), p.product);

  VelUnicodeString message;
  EXPECT_EQ(manager->UpdateNodeData(p.id, p.repId, p.repTime, VelUnicodeString("say \"cheese\""), message,
                                    VelUnicodeString(), false),
            S_OK);
  EXPECT_NE(Stored(p).text.find("\"name\":\"say \\\"cheese\\\"\""), std::string::npos);
}

TEST_F(NodeDataTest, GetOpenedProductFromNodeIDFindsOrOpensTheNodesProduct) {
  struct Case {
    const char* what;
    bool shown;
    int number;
    HRESULT result;
  };
  const Case cases[] = {{"shown in an editor window", true, 1, S_OK},
                        {"not shown: opened", false, 1, S_OK},
                        {"number 0", true, 0, E_FAIL},
                        {"a node the map lacks", true, 2, E_FAIL}};
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkflowProduct p = MakeNamedProduct("product" + std::to_string(++made), c.shown);
    ASSERT_EQ(Select(p), S_OK);
    VelOmbLifeCycleRootsBag bag;
    VelIPLMComponent_var product;
    EXPECT_EQ(manager->GetOpenedProductFromNodeID(c.number, bag, product), c.result);
    EXPECT_EQ(IdOf(product), SUCCEEDED(c.result) ? p.product : std::string());
  }
}

TEST_F(NodeDataTest, OpenNonLeafNodeOpensThePastStateThatAFrozenNodeRecords) {
  WorkflowProduct p = MakeShapedProduct("bracket");
  // The shape saved twice more: its first two states are kept as
  // iterations.
  const std::string first = p.repTime.ToUTF8();
  std::string second, current;
  ASSERT_EQ(Store().SaveRepresentationAgain(p.shape, second), S_OK);
  ASSERT_EQ(Store().SaveRepresentationAgain(p.shape, current), S_OK);
  // Nodes 1 and 2 are design points of those states, node 3 is the live
  // product; node 1 is switched off.
  VelPDMDHJsonManager map;
  map.SetToString(MapBytes(InitialMapOf(p)), "", "");
  ASSERT_EQ(map.AddDesignPoint("1", "first \"point\"", "desc", "ada", "1", MapBytes(first), "changed"), S_OK);
  ASSERT_EQ(map.AddDesignPoint("2", "second", "", "ada", "2", MapBytes(second), "changed"), S_OK);
  AttachMap(p, Replaced(TextOf(map), "\"nodes\":[{\"id\":\"1\",\"on\":\"y\"", "\"nodes\":[{\"id\":\"1\",\"on\":\"n\""));
  ASSERT_EQ(Select(p), S_OK);

  VelUnicodeString name, image, description;
  bool on = true;
  int menu = 0;
  EXPECT_EQ(manager->GetNodeData(1, name, image, on, menu, description), S_OK);
  EXPECT_EQ(name, VelUnicodeString("first \"point\""));
  EXPECT_FALSE(on);
  EXPECT_EQ(menu, 2);

  struct Case {
    const char* id;
    HRESULT result;
    int openings;  // calls of the iteration opening
  };
  const Case cases[] = {{"1", S_OK, 1}, {"2", S_OK, 1}, {"3", S_FALSE, 0}, {"4", E_FAIL, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    VelPLMFaults::Clear();
    VelUnicodeString id(c.id);
    EXPECT_EQ(manager->OpenNonLeafNode(id), c.result);
    EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::OpenIteration), c.openings);
  }

  // The opening's own failure comes back as it is.
  const HRESULT refused = static_cast<HRESULT>(0x80041001u);
  VelPLMFaults::Arm(VelPLMFaultPoint::OpenIteration, refused);
  VelUnicodeString one("1");
  EXPECT_EQ(manager->OpenNonLeafNode(one), refused);

  VelPLMFaults::Clear();
  VelUnicodeString state(first.c_str()), unknown("no-such-state");
  EXPECT_EQ(manager->OpenNonLeafNodeByDateTime(state), S_OK);
  EXPECT_EQ(manager->OpenNonLeafNodeByDateTime(unknown), E_INVALIDARG);
}

TEST_F(NodeDataTest, UpdateNodeDataWritesTheNodeAndStoresTheMap) {
  ASSERT_EQ(fixture.AddPerson("ada", "Ada Lovelace"), S_OK);
  ASSERT_EQ(fixture.SetClock(1700000000, 2), S_OK);
  const std::string time = "1699992800";
  struct Case {
    const char* what;
    bool markModified;
    bool identityAsked;  // the user's identity was asked before
    std::string modifiedBy, modifiedDate;
  };
  const Case cases[] = {{"not marked", false, true, "", ""},
                        {"marked, identity never asked", true, false, "", time},
                        {"marked", true, true, "Ada Lovelace", time}};
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
    manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
    WorkflowProduct p = MakeShapedProduct("product" + std::to_string(++made));
    AttachMap(p, InitialMapOf(p));
    ASSERT_EQ(Select(p), S_OK);
    if (c.identityAsked) manager->LoginDataOfCurrentUser();
    const std::string before = MapText();

    VelUnicodeString message("untouched");
    EXPECT_EQ(manager->UpdateNodeData(p.id, p.repId, p.repTime, VelUnicodeString("New \"name\""), message,
                                      VelUnicodeString("line\nbreak"), c.markModified),
              S_OK);
    EXPECT_EQ(message, VelUnicodeString("untouched"));
    const std::string title = p.title.ToUTF8();
    std::string expected = Replaced(before, "\"name\":\"" + title + "\"", "\"name\":\"New \\\"name\\\"\"");
    expected = Replaced(expected, "\"desc\":\"" + title + "\"", "\"desc\":\"line\\nbreak\"");
    expected = Replaced(expected, "\"modifiedby\":\"\",\"modifieddate\":\"\"",
                        "\"modifiedby\":\"" + c.modifiedBy + "\",\"modifieddate\":\"" + c.modifiedDate + "\"");
    const StoredMap stored = Stored(p);
    EXPECT_EQ(stored.text, expected);
    EXPECT_EQ(MapText(), expected);
    EXPECT_EQ(Stamp(), stored.stamp);
  }
}

TEST_F(NodeDataTest, UpdateNodeDataReportsWhatKeptTheNodeFromBeingStored) {
  // Guards against a change the user was told was not recorded staying in
  // the map held, shown and stored by the next command.
  WorkflowProduct p = MakeShapedProduct("bracket");
  AttachMap(p, InitialMapOf(p));
  ASSERT_EQ(Select(p), S_OK);
  const StoredMap first = Stored(p);
  const std::string before = MapText();

  // A product the database does not know: nothing tried, nothing told.
  VelUnicodeString message;
  EXPECT_EQ(manager->UpdateNodeData(VelUnicodeString("DmProduct@@nothing@@A"), VelUnicodeString("DmShape@@nothing@@A"),
                                    p.repTime, VelUnicodeString("lost"), message, VelUnicodeString(), false),
            E_FAIL);
  EXPECT_EQ(message, VelUnicodeString(""));

  // A save that fails: the user is told, and the map held is the map stored.
  const HRESULT refused = static_cast<HRESULT>(0x80041002u);
  VelPLMFaults::Arm(VelPLMFaultPoint::PutBackFileBytes, refused);
  EXPECT_EQ(manager->UpdateNodeData(p.id, p.repId, p.repTime, VelUnicodeString("lost"), message, VelUnicodeString(),
                                    false),
            refused);
  EXPECT_EQ(message.ToUTF8(), CannotSave());
  EXPECT_EQ(MapText(), before);
  EXPECT_EQ(Stored(p).text, first.text);
  EXPECT_EQ(Stored(p).stamp, first.stamp);
}

}  // namespace
