/*
 * Resolves a representation id to its live object through the session, anew on each call.
 */
#include "VelPLMAggregatedRepInstance.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"

HRESULT VelPLMAggregatedRepInstance::GetRepReference(VelBaseUnknown*& reference) {
  reference = nullptr;
  VEL_PLM_FAULT_POINT(GetRepReference);
  VelIPLMComponent_var representation;
  if (FAILED(VelPLMSession::Get().Bind(representationId_, representation)) || !representation.Get()) return E_FAIL;
  // Detach leaves the caller owning the reference.
  reference = representation.Detach();
  return S_OK;
}
