// A program of another project that uses the installed designmap library.
#include <VelPDMBranchGeneralManager.h>
#include <VelPDMDHDatum.h>
#include <VelPDMDHUtils.h>
#include <VelPDMDesignMapModule.h>

#include <cstdio>

int main() {
  VelPDMDHDatum root("root", "{\"settings\":{\"path\":\"p\"},\"nodes\":[{\"id\":\"1\"}]}");
  root.Parse();
  // Lookups chain through an absent section and answer none.
  bool writable = false;
  const bool ok = VelPDMDesignMapModule() == 1 &&
                  VelPDMDHUtils::IsCurrentCollabSpaceWriteable(writable) == S_OK && writable &&
                  root.FindChild("nodes")->FindElement("id", "1") != nullptr &&
                  root.FindChild("people")->FindChild("x")->FindElement("id", "1") == nullptr &&
                  root.FindChild("comments")->FindElement("id", "1") == nullptr;
  // The workflow's manager: one per process, empty until a product is chosen.
  VelPDMBranchGeneralManager* manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
  int nodes = -1;
  const bool managed = manager == VelPDMBranchGeneralManager::GetBranchGeneralManager() &&
                       manager->GetTotalNumNodes(nodes) == S_OK && nodes == 0;
  VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
  std::puts(ok && managed ? "consumer: ok" : "consumer: FAILED");
  return ok && managed ? 0 : 1;
}
