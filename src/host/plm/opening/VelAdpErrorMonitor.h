// VelAdpErrorMonitor: collects the failures of the openings it is given to
// (VelAdpProtectedOpener), so that a caller can tell why an opening failed.
// Counted: made by VelAdpErrorMonitorFactory::CreateErrorMonitor with one
// reference for the caller, who releases it; an opener holds one more while
// it lives.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelUnicodeString.h"
#include "VelUuid.h"

#include <utility>
#include <vector>

class DESIGNMAP_HOST_API VelAdpErrorMonitor : public VelBaseUnknown {
 public:
  // The identifier the monitor was made with (nil by default).
  const VelUuid& Id() const { return id_; }

  // Records one failure: its result (a failure code) and a readable text.
  void Report(HRESULT result, const VelUnicodeString& message);

  // Number of failures recorded.
  int ErrorCount() const { return static_cast<int>(errors_.size()); }
  // Failure number position (1..ErrorCount(), in the order recorded). S_OK;
  // E_INVALIDARG for another position (outputs untouched).
  HRESULT GetError(int position, HRESULT& result, VelUnicodeString& message) const;

 private:
  friend class VelAdpErrorMonitorFactory;
  explicit VelAdpErrorMonitor(const VelUuid& id) : id_(id) {}
  ~VelAdpErrorMonitor() override = default;

  VelUuid id_;
  std::vector<std::pair<HRESULT, VelUnicodeString>> errors_;
};
VEL_DECLARE_VAR(VelAdpErrorMonitor);
