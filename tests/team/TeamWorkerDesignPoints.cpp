#include "TeamWorkerDesignPoints.h"

#include "VelIPLMComponent.h"
#include "VelMsgCatalog.h"
#include "VelPDMBranchGeneralManager.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelString.h"
#include "VelTriangleMesh.h"
#include "VelUnicodeString.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// One line on the standard output in one write, so that a reader never
// sees half a line.
void Line(const std::string& text) {
  const std::string line = text + "\n";
  for (std::size_t written = 0; written < line.size();) {
    const ssize_t step = write(STDOUT_FILENO, line.data() + written, line.size() - written);
    if (step <= 0) return;
    written += static_cast<std::size_t>(step);
  }
}

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hr));
  return text;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "team_worker: %s\n", why.c_str());
  return 2;
}

}  // namespace

int RunDesignPointsMode(const std::string& productId, int rounds) {
  VelPLMSession& session = VelPLMSession::Get();
  if (!session.Store()) return Fail("no database: " + session.LastError());
  VelPLMFixture fixture;
  if (FAILED(fixture.ShowProduct(productId))) return Fail("cannot show " + productId + ": " + fixture.LastError());
  VelIPLMComponent_var product;
  if (FAILED(session.Bind(productId, product))) return Fail("cannot bind " + productId);

  const VelUnicodeString cannotSave = VelMsgCatalog::BuildMessage(
      VelString("VelPLMNexavo"), VelString("CannotSaveProductMap"), nullptr, 0, VelUnicodeString());
  const std::string user = session.CurrentUser();
  // Each user's shapes differ from the other's, and from round to round.
  const float size = 1.0f + static_cast<float>(std::hash<std::string>()(user) % 7);
  VelPDMBranchGeneralManager* manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
  manager->LoginDataOfCurrentUser();
  for (int round = 1; round <= rounds; ++round) {
    std::string saved;
    if (FAILED(fixture.SaveProductShape(productId, VelTriangleMesh::Box(size, static_cast<float>(round), 1), saved))) {
      return Fail("cannot save the shape: " + fixture.LastError());
    }
    // The product's identity as the panel hands it to the manager.
    VelUnicodeString id, stamp, title, repId, repTime, shapeTitle;
    if (FAILED(VelPDMDHUtils::GetDesignMapIDParams(product, id, stamp, title)) ||
        FAILED(VelPDMDHUtils::GetDesignMapProductRepRefIDParams(product, repId, repTime, shapeTitle))) {
      return Fail("cannot read the identity of " + productId);
    }
    bool known = false, changed = false;
    VelUnicodeString message;
    Line("selected " + std::to_string(round) + " " +
         Hex(manager->SetCurrentProduct(id, title, repId, repTime, known, changed, message)));

    const std::string name = user + " point " + std::to_string(round);
    VelUnicodeString pointTitle(name.c_str()), description("at once"), error;
    bool created = false, mapChanged = false, second = false, unchanged = false, isLeaf = false;
    const HRESULT hr = manager->CreateDesignPoint(id, pointTitle, true, repId, repTime, description, created,
                                                  mapChanged, second, unchanged, isLeaf, error);
    const char* outcome = created ? "created" : (unchanged ? "unchanged" : "none");
    const char* told = error.IsEmpty() ? "silent" : (error == cannotSave ? "told" : "other");
    Line("point " + std::to_string(round) + " " + Hex(hr) + " " + outcome + " " + told);
  }
  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
  return 0;
}
