/*
 * Wraps a non-empty physical id for UUID decoding; a failure leaves any untouched.
 */
#include "VelPLMID_Simple.h"

HRESULT VelPLMID_Simple::GetPhysicalId(VelPLMID_Any& any) const {
  if (physicalId_.empty()) return E_FAIL;
  any = VelPLMID_Any(physicalId_);
  return S_OK;
}
