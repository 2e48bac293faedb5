// Two users' processes on one database, each naming its user as the tool's
// --user does (through the authoring fixture): each works as its own user,
// whatever the other named.
#include "TeamDatabase.h"
#include "WorkerReport.h"

#include "VelIPLMComponent.h"
#include "VelIPLMDmtDocument.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelZebNavConnectionServices.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

class SeatsTest : public TeamDatabaseTest {
 protected:
  // A process that names its user bob (while its DESIGNMAP_USER says
  // carol), reserves the map document and puts bytes back; its lines.
  std::vector<std::string> RunBob(const std::string& name) {
    auto bob = StartWorker(name, "carol", {"seat", "bob", mapDocumentId, dir.File(name + ".txt")});
    ExpectCleanEnd(*bob, 60);
    return bob->Lines();
  }

  std::string CurrentUserId() {
    VelUnicodeString login;
    EXPECT_EQ(VelZebNavConnectionServices::GetCurrentUserId(login), S_OK);
    return login.ToUTF8();
  }

  VelIPLMDmtDocument_var MapDocument() {
    VelIPLMComponent_var component;
    EXPECT_EQ(VelPLMSession::Get().Bind(mapDocumentId, component), S_OK);
    return VelIPLMDmtDocument_var(component);
  }
};

TEST_F(SeatsTest, EachProcessWorksAsTheUserItNamed) {
  // Guards against the current user kept in the shared database: the
  // process that named its user last turned every other one into that
  // user, which then took another's reservation for its own and put its
  // map back into it.
  VelPLMFixture fixture;
  ASSERT_EQ(fixture.SetUser("ann"), S_OK) << fixture.LastError();
  VelIPLMDmtDocument_var document = MapDocument();
  ASSERT_NE(document.Get(), nullptr);
  const std::string local = dir.File("ann.txt");
  ASSERT_EQ(document->ReserveAndCopyFileTo(local.c_str(), true, false, false), S_OK);

  // While ann holds the map, bob is refused both ways, as bob.
  EXPECT_EQ(RunBob("bob-1"), (std::vector<std::string>{"user bob", "login bob",
                                                       "reserve " + HexResult(VEL_E_PLM_RESERVED_BY_OTHER),
                                                       "putback " + HexResult(VEL_E_PLM_NOT_HOLDER)}));
  EXPECT_EQ(VelPLMSession::Get().CurrentUser(), "ann");
  EXPECT_EQ(CurrentUserId(), "ann");
  { std::ofstream(local, std::ios::binary | std::ios::trunc) << "put back by ann"; }
  ASSERT_EQ(document->PutBackFileFrom(local.c_str(), true), S_OK);
  EXPECT_EQ(StoredMap(), "put back by ann");

  // Once it is free bob takes it and keeps it; ann cannot put back into
  // bob's reservation.
  EXPECT_EQ(RunBob("bob-2"), (std::vector<std::string>{"user bob", "login bob", "reserve " + HexResult(S_OK),
                                                       "putback " + HexResult(S_OK)}));
  EXPECT_EQ(Holder(), "bob");
  EXPECT_EQ(VelPLMSession::Get().CurrentUser(), "ann");
  EXPECT_EQ(CurrentUserId(), "ann");
  EXPECT_EQ(document->PutBackFileFrom(local.c_str(), false), VEL_E_PLM_NOT_HOLDER);
  EXPECT_EQ(StoredMap(), "put back by bob");
}

}  // namespace
