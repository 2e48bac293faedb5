#include "TeamWorkerComments.h"

#include "VelIPLMComponent.h"
#include "VelMsgCatalog.h"
#include "VelPDMBranchGeneralManager.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelString.h"
#include "VelUnicodeString.h"

#include <unistd.h>

#include <cstdio>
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

int RunCommentsMode(const std::string& productId, int rounds) {
  VelPLMSession& session = VelPLMSession::Get();
  if (!session.Store()) return Fail("no database: " + session.LastError());
  VelPLMFixture fixture;
  if (FAILED(fixture.ShowProduct(productId))) return Fail("cannot show " + productId + ": " + fixture.LastError());
  VelIPLMComponent_var product;
  if (FAILED(session.Bind(productId, product))) return Fail("cannot bind " + productId);

  // The product's identity as the panel hands it to the manager.
  VelUnicodeString id, stamp, title, repId, repTime, shapeTitle;
  if (FAILED(VelPDMDHUtils::GetDesignMapIDParams(product, id, stamp, title)) ||
      FAILED(VelPDMDHUtils::GetDesignMapProductRepRefIDParams(product, repId, repTime, shapeTitle))) {
    return Fail("cannot read the identity of " + productId);
  }

  const VelUnicodeString cannotSave = VelMsgCatalog::BuildMessage(
      VelString("VelPLMNexavo"), VelString("CannotSaveProductMap"), nullptr, 0, VelUnicodeString());
  const std::string user = session.CurrentUser();
  VelPDMBranchGeneralManager* manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
  bool known = false, changed = false;
  VelUnicodeString message;
  Line("selected " + Hex(manager->SetCurrentProduct(id, title, repId, repTime, known, changed, message)));
  for (int round = 1; round <= rounds; ++round) {
    message = VelUnicodeString();
    const std::string text = user + " comment " + std::to_string(round);
    const HRESULT hr = manager->AddComment(1, VelUnicodeString(text.c_str()), message);
    const char* told = message.IsEmpty() ? "silent" : (message == cannotSave ? "told" : "other");
    Line("comment " + std::to_string(round) + " " + Hex(hr) + " " + told);
  }
  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
  return 0;
}
