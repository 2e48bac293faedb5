/*
 * Turns a session listing made at construction into an id map bit by bit: Find resumes reading
 * where the last look-up stopped, and asks for the window status anew each time.
 */
#include "VelPDMDHSessionProducts.h"

#include "VelPDMDHUtils.h"

#include "VelLists.h"
#include "VelPLMComponentInterfacesServices.h"
#include "VelPLMUIManagementServices.h"

VelPDMDHSessionProducts::VelPDMDHSessionProducts() {
  VelListValVelBaseUnknown_var inSession;
  VelPLMComponentInterfacesServices::GetPLMComponentsInSession(inSession);
  for (const VelBaseUnknown_var& entry : inSession) {
    VelIPLMComponent_var candidate(entry);
    // Entries that give no component handle are dropped, so Find reads ids from non-empty handles
    // only.
    if (candidate.Get() != nullptr) components_.push_back(candidate);
  }
}

HRESULT VelPDMDHSessionProducts::Find(const VelUnicodeString& id, VelIPLMComponent_var& component) {
  component = nullptr;
  auto found = byId_.find(id.Bytes());
  while (found == byId_.end() && read_ < components_.size()) {
    // The index moves on before the read, so a component with a failed or empty id is not tried
    // again.
    const VelIPLMComponent_var& candidate = components_[read_++];
    VelUnicodeString candidateId, stamp, title;
    if (FAILED(VelPDMDHUtils::GetDesignMapIDParams(candidate, candidateId, stamp, title)) || candidateId.IsEmpty()) {
      continue;
    }
    // emplace leaves an existing entry alone, so a repeated id keeps its earliest component.
    const auto placed = byId_.emplace(candidateId.Bytes(), candidate);
    if (candidateId == id) found = placed.first;
  }
  if (found == byId_.end()) return E_FAIL;

  // Only a component shown in an editor window counts; the meaning of the
  // other statuses is the host's.
  int status = 0;
  const HRESULT hr = VelPLMUIManagementServices::CheckObjectWindow(found->second, status);
  if (status != VelPLMUIManagementServices::kShown) return E_FAIL;
  component = found->second;
  return hr;
}
