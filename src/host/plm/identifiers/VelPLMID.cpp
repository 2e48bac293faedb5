/*
 * Carries a physical id unchanged from an identificator to the simple form.
 */
#include "VelPLMID.h"

HRESULT VelPLMID::GetPLMIDFromAdpIdentificator(VelIAdpPLMIdentificator* id, VelPLMID& plmId) {
  if (!id) return E_INVALIDARG;
  plmId = VelPLMID(id->PhysicalId());
  return S_OK;
}

HRESULT VelPLMID::IsSimple(VelPLMID_Simple& simple) const {
  // S_FALSE passes SUCCEEDED, so callers must compare with S_OK.
  if (physicalId_.empty()) return S_FALSE;
  simple = VelPLMID_Simple(physicalId_);
  return S_OK;
}
