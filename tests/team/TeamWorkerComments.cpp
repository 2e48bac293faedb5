/*
 * Selects one product in the branch manager and then adds comments to its map in a loop, printing
 * a line for the selection and one for each round. The identity strings are read before the
 * manager is fetched, because the selection call needs them. Trouble up to that point returns 2
 * through WorkerFail, while later results only go into the printed lines and the mode still
 * returns 0.
 */
#include "TeamWorkerComments.h"

#include "TeamWorkerOutput.h"
#include "WorkerReport.h"

#include "VelIPLMComponent.h"
#include "VelMsgCatalog.h"
#include "VelPDMBranchGeneralManager.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelString.h"
#include "VelUnicodeString.h"

#include <string>

int RunCommentsMode(const std::string& productId, int rounds) {
  VelPLMSession& session = VelPLMSession::Get();
  if (!session.Store()) return WorkerFail("no database: " + session.LastError());
  VelPLMFixture fixture;
  if (FAILED(fixture.ShowProduct(productId))) return WorkerFail("cannot show " + productId + ": " + fixture.LastError());
  VelIPLMComponent_var product;
  if (FAILED(session.Bind(productId, product))) return WorkerFail("cannot bind " + productId);

  // The product's identity as the panel hands it to the manager.
  VelUnicodeString id, stamp, title, repId, repTime, shapeTitle;
  if (FAILED(VelPDMDHUtils::GetDesignMapIDParams(product, id, stamp, title)) ||
      FAILED(VelPDMDHUtils::GetDesignMapProductRepRefIDParams(product, repId, repTime, shapeTitle))) {
    return WorkerFail("cannot read the identity of " + productId);
  }

  // Built once, so that a round can tell this refusal from another text by plain comparison.
  const VelUnicodeString cannotSave = VelMsgCatalog::BuildMessage(
      VelString("VelPLMNexavo"), VelString("CannotSaveProductMap"), nullptr, 0, VelUnicodeString());
  const std::string user = session.CurrentUser();
  VelPDMBranchGeneralManager* manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
  bool known = false, changed = false;
  VelUnicodeString message;
  // The result is printed and not tested: the rounds run even after a failed selection.
  WorkerLine("selected " + HexResult(manager->SetCurrentProduct(id, title, repId, repTime, known, changed, message)));
  for (int round = 1; round <= rounds; ++round) {
    // Emptied each round, or a text left by the round before could be reported as this one's.
    message = VelUnicodeString();
    const std::string text = user + " comment " + std::to_string(round);
    const HRESULT hr = manager->AddComment(1, VelUnicodeString(text.c_str()), message);
    const char* told = message.IsEmpty() ? "silent" : (message == cannotSave ? "told" : "other");
    WorkerLine("comment " + std::to_string(round) + " " + HexResult(hr) + " " + told);
  }
  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
  return 0;
}
