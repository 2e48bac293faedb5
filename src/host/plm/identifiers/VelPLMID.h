// VelPLMID: the identifier of a PLM object by which it is opened and looked
// up. Ours are all simple: one physical object each.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIAdpPLMIdentificator.h"
#include "VelListVal.h"
#include "VelPLMID_Simple.h"

#include <string>

class DESIGNMAP_HOST_API VelPLMID {
 public:
  VelPLMID() = default;
  explicit VelPLMID(std::string physicalId) : physicalId_(std::move(physicalId)) {}

  // The identifier of the object that id names. S_OK; E_INVALIDARG for a
  // null id (plmId untouched).
  static HRESULT GetPLMIDFromAdpIdentificator(VelIAdpPLMIdentificator* id, VelPLMID& plmId);

  // S_OK with the simple form; S_FALSE for an empty identifier, which has
  // none (simple untouched).
  HRESULT IsSimple(VelPLMID_Simple& simple) const;

  const std::string& PhysicalId() const { return physicalId_; }
  bool IsEmpty() const { return physicalId_.empty(); }
  bool operator==(const VelPLMID& other) const { return physicalId_ == other.physicalId_; }
  bool operator!=(const VelPLMID& other) const { return !(*this == other); }
  bool operator<(const VelPLMID& other) const { return physicalId_ < other.physicalId_; }

 private:
  std::string physicalId_;
};

typedef VelListVal<VelPLMID> VelListValVelPLMID;
