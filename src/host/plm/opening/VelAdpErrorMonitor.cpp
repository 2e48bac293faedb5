/*
 * Failures are appended in order and read back by a position counted from 1: with two recorded,
 * position 2 reads errors_[1] and 3 is refused.
 */
#include "VelAdpErrorMonitor.h"

void VelAdpErrorMonitor::Report(HRESULT result, const VelUnicodeString& message) {
  errors_.emplace_back(result, message);
}

HRESULT VelAdpErrorMonitor::GetError(int position, HRESULT& result, VelUnicodeString& message) const {
  if (position < 1 || position > ErrorCount()) return E_INVALIDARG;
  result = errors_[static_cast<std::size_t>(position - 1)].first;
  message = errors_[static_cast<std::size_t>(position - 1)].second;
  return S_OK;
}
