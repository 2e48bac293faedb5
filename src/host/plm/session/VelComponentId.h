// VelComponentId: the session's id of a component (its physical id), and
// the component's saved state in the session.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIPLMComponent.h"
#include "VelListVal.h"

#include <string>
#include <utility>

class DESIGNMAP_HOST_API VelComponentId {
 public:
  // Saved states answered by GetTodoStatus.
  static constexpr int kStatusUnknown = 0;  // no such object in the database (or no component)
  static constexpr int kStatusSaved = 1;    // in the database, no change since its last save
  static constexpr int kStatusDirty = 2;    // in the database, changed in the session since

  // The null id (no component).
  VelComponentId() = default;

  // The id of component: its physical id; the null id for a null component
  // or one that gives no identificator. Never fails.
  static VelComponentId Get(VelIPLMComponent* component);

  const std::string& PhysicalId() const { return physicalId_; }
  bool IsNull() const { return physicalId_.empty(); }
  bool operator==(const VelComponentId& other) const { return physicalId_ == other.physicalId_; }
  bool operator!=(const VelComponentId& other) const { return !(*this == other); }

  // The component's saved state: kStatusDirty when the session's dirty set
  // holds it and the database still has it, kStatusSaved when the database
  // has it and the session holds no change, kStatusUnknown otherwise (the
  // null id, an object the database does not have). The session keeps one
  // level of state: every level from 0 up answers the same.
  //
  // S_OK with status; E_INVALIDARG for a level below 0, E_FAIL without a
  // database; status untouched on failure. Fault injection name:
  // "GetTodoStatus".
  HRESULT GetTodoStatus(int level, int& status) const;

 private:
  explicit VelComponentId(std::string physicalId) : physicalId_(std::move(physicalId)) {}

  std::string physicalId_;
};

typedef VelListVal<VelComponentId> VelListValVelComponentId;
