// Damaged and unusual map texts through load, every query and every change:
// nothing may crash or read outside memory, and the operations answer as they
// do for missing sections and records.
#include "VelPDMDHJsonManager.h"

#include "ManagerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One map text with the counts the loader must arrive at, whatever it could make of the text.
struct Damaged {
  const char* what;
  std::string text;
  unsigned int nodes;     // GetNumNodes after the load
  unsigned int products;  // GetNumProducts after the load
};

// Products are counted over the node numbers 1 to N, not over the ids in the records: a number
// counts when no connection has it as "src". With duplicate ids there are three nodes and "1" is
// the only source, so 2 and 3 count, though no record has id "3". Without a connections section
// the count is 0, as in the text cut inside the nodes.
std::vector<Damaged> DamagedMaps() {
  const std::string initial = CompactInitialMapText(InitialMapArgs());
  return {
      {"empty text", "", 0, 0},
      {"truncated in the node properties", initial.substr(0, initial.size() - 40), 1, 1},
      {"truncated in the nodes", initial.substr(0, 200), 1, 0},  // the cut record stays
      {"sections missing", "{\"nodes\":[{\"id\":\"1\"},{\"id\":\"2\"}]}", 2, 0},
      {"records without members",
       "{\"nodes\":[{},{},{}],\"connections\":[{},{}],\"nodeproperties\":[{}],\"people\":[{}],\"comments\":[{}]}", 3,
       3},
      {"ids that are not numbers",
       "{\"nodes\":[{\"id\":\"x\"},{\"id\":\"-1\"},{\"id\":\"99999999999\"}],\"connections\":[{\"src\":\"x\","
       "\"trg\":\"-1\"}],\"nodeproperties\":[{\"id\":\"x\"}]}",
       3, 3},
      {"duplicate ids",
       "{\"nodes\":[{\"id\":\"1\"},{\"id\":\"1\"},{\"id\":\"2\"}],\"connections\":[{\"id\":\"1\",\"src\":\"1\","
       "\"trg\":\"2\"},{\"id\":\"1\",\"src\":\"1\",\"trg\":\"1\"}],\"nodeproperties\":[{\"id\":\"1\"},{\"id\":\"1\"}]}",
       3, 2},
      {"sections of the wrong kind", "{\"settings\":[\"a\"],\"nodes\":\"text\",\"connections\":{\"a\":\"b\"}}", 0, 0},
      {"a scalar map", "\"just a text\"", 0, 0},
  };
}

// Results are ignored, since the point is to get through each call unharmed. The queries run
// first, while the map is still as damaged as it was loaded; the changes then pile up from id to
// id.
void RunEveryOperation(VelPDMDHJsonManager& m) {
  // The last id is one past the last node number, for example "4" for three nodes.
  const std::vector<VelPDMDHString> ids = {"", "0", "1", "2", "3", "x", "-1", VelPDMDHString(m.GetNumNodes() + 1)};
  for (const VelPDMDHString& id : ids) {
    VelPDMDHString a, b, c, d, e, f;
    m.GetNodeData(id, a, b, c, d, e, f);
    m.GetNodeProperties(id, a, b, c, d);
    m.GetNodeParentID(id);
    m.IsLeafNodeID(id);
    m.HasProductChangedAfterPreviousConceptPoint(id);
    m.GetSaveTimeStampAfterPreviousConceptPoint(id, a);
    m.GetNodeIDAsInt(id, id);
    m.GetNodeID(VelPDMDHString(), id);
    m.GetPersonInfoByID(id, a, b, c);
  }
  // Product numbers start at 1, so the loop also asks for one below and one above the range.
  for (unsigned int p = 0; p <= m.GetNumProducts() + 1; ++p) {
    VelPDMDHString id, a, b, c, d;
    m.GetProduct(p, id, a, b, c, d);
  }
  m.GetNumPeople();
  for (const VelPDMDHString& id : ids) {
    m.AddDesignPoint(id, "point", "desc", "me", "1", "t1", "t2");
    m.AddBranch(id, "branch", "img", "desc", "t3", "P", "R", "me", "2");
    m.SetSaveTimeStampAfterPreviousConceptPoint(id, "t4");
    m.AddComment(id, "login", "Name", "pic", "3", "text");
    m.EditComment(id, "edited", "4");
    // The calls are chained through their times: RefreshNodeData asks for the "t3" given to
    // AddBranch, and SetStatusFlag for the "t5" given to RefreshProductInfo.
    m.RefreshNodeData("P", "R", "t3", "new name", "new desc", "me", "5");
    m.RefreshProductInfo("P", "R", "t5", "img2", "renamed");
    m.SetStatusFlag("P", "R", "deleted", "t5");
  }
  m.AddRMBMenuItem("Extra", "extra.png", "cmd-1", true, true, 1);
  m.SetError("damaged \"map\"");
}

TEST(VelPDMDHJsonManagerDamagedMap, EveryOperationCopesAndTheResultLoadsAgain) {
  for (const Damaged& d : DamagedMaps()) {
    SCOPED_TRACE(d.what);
    VelPDMDHJsonManager m;
    m.SetToString(Bytes(d.text), "path", "true");
    // Both counts are checked before the operations run, because added points and branches would
    // change them.
    EXPECT_EQ(m.GetNumNodes(), d.nodes);
    EXPECT_EQ(m.GetNumProducts(), d.products);
    RunEveryOperation(m);

    const std::string written = MapText(m);
    VelPDMDHJsonManager reloaded;
    reloaded.SetToString(Bytes(written), VelPDMDHString(), VelPDMDHString());
    EXPECT_EQ(reloaded.GetNumNodes(), m.GetNumNodes());
    // Once written by the manager, a map text is stable.
    const std::string again = MapText(reloaded);
    // The first written text need only reload with the same number of nodes. Equality is asked
    // from the second writing on, which is why the third manager is compared with "again" and not
    // with "written".
    VelPDMDHJsonManager third;
    third.SetToString(Bytes(again), VelPDMDHString(), VelPDMDHString());
    EXPECT_EQ(MapText(third), again);
  }
}

}  // namespace
