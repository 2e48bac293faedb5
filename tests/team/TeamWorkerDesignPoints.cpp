/*
 * Makes a design point per round from a freshly saved shape: save, read the new identity, select
 * the product with it, create the point. The order matters, since the selection and the creation
 * both take the representation strings read after the save. A shape that cannot be saved or an
 * identity that cannot be read ends the mode with 2, while the manager's own results are printed
 * and the loop goes on.
 */
#include "TeamWorkerDesignPoints.h"

#include "TeamWorkerOutput.h"
#include "WorkerReport.h"

#include "VelIPLMComponent.h"
#include "VelMsgCatalog.h"
#include "VelPDMBranchGeneralManager.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelString.h"
#include "VelTriangleMesh.h"
#include "VelUnicodeString.h"

#include <functional>
#include <string>

int RunDesignPointsMode(const std::string& productId, int rounds) {
  VelPLMSession& session = VelPLMSession::Get();
  if (!session.Store()) return WorkerFail("no database: " + session.LastError());
  VelPLMFixture fixture;
  if (FAILED(fixture.ShowProduct(productId))) return WorkerFail("cannot show " + productId + ": " + fixture.LastError());
  VelIPLMComponent_var product;
  if (FAILED(session.Bind(productId, product))) return WorkerFail("cannot bind " + productId);

  const VelUnicodeString cannotSave = VelMsgCatalog::BuildMessage(
      VelString("VelPLMNexavo"), VelString("CannotSaveProductMap"), nullptr, 0, VelUnicodeString());
  const std::string user = session.CurrentUser();
  // Each user's shapes differ from the other's, and from round to round.
  const float size = 1.0f + static_cast<float>(std::hash<std::string>()(user) % 7);
  VelPDMBranchGeneralManager* manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
  manager->LoginDataOfCurrentUser();
  for (int round = 1; round <= rounds; ++round) {
    std::string saved;
    // The round number is the second size of the box, so the user's content changes each time
    // while size stays put, between 1 and 7.
    if (FAILED(fixture.SaveProductShape(productId, VelTriangleMesh::Box(size, static_cast<float>(round), 1), saved))) {
      return WorkerFail("cannot save the shape: " + fixture.LastError());
    }
    // The product's identity as the panel hands it to the manager.
    VelUnicodeString id, stamp, title, repId, repTime, shapeTitle;
    // Read again in each round: strings kept from the round before would describe the shape as it
    // was before this save.
    if (FAILED(VelPDMDHUtils::GetDesignMapIDParams(product, id, stamp, title)) ||
        FAILED(VelPDMDHUtils::GetDesignMapProductRepRefIDParams(product, repId, repTime, shapeTitle))) {
      return WorkerFail("cannot read the identity of " + productId);
    }
    bool known = false, changed = false;
    VelUnicodeString message;
    WorkerLine("selected " + std::to_string(round) + " " +
         HexResult(manager->SetCurrentProduct(id, title, repId, repTime, known, changed, message)));

    const std::string name = user + " point " + std::to_string(round);
    VelUnicodeString pointTitle(name.c_str()), description("at once"), error;
    // The flags start false, so a call that fails without setting them is printed as "none".
    bool created = false, mapChanged = false, second = false, unchanged = false, isLeaf = false;
    const HRESULT hr = manager->CreateDesignPoint(id, pointTitle, true, repId, repTime, description, created,
                                                  mapChanged, second, unchanged, isLeaf, error);
    // The created flag wins over the unchanged flag; the HRESULT is printed beside the word and
    // does not influence it.
    const char* outcome = created ? "created" : (unchanged ? "unchanged" : "none");
    const char* told = error.IsEmpty() ? "silent" : (error == cannotSave ? "told" : "other");
    WorkerLine("point " + std::to_string(round) + " " + HexResult(hr) + " " + outcome + " " + told);
  }
  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
  return 0;
}
