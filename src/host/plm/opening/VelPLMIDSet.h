// VelPLMIDSet: a set of PLM identifiers, in the order they were first added
// (an identifier given twice is kept once). The input of an opening
// (VelAdpProtectedOpener::AddElements).
#pragma once

#include "VelHostExport.h"
#include "VelPLMID.h"

#include <vector>

class DESIGNMAP_HOST_API VelPLMIDSet {
 public:
  VelPLMIDSet() = default;
  // The identifiers of ids, in list order, each once.
  explicit VelPLMIDSet(const VelListValVelPLMID& ids);

  // Adds id after the others. true when added; false when the set had it.
  bool Add(const VelPLMID& id);
  bool Contains(const VelPLMID& id) const;
  int Size() const { return static_cast<int>(ids_.size()); }

  // Iteration in the order of addition.
  std::vector<VelPLMID>::const_iterator begin() const { return ids_.begin(); }
  std::vector<VelPLMID>::const_iterator end() const { return ids_.end(); }

 private:
  std::vector<VelPLMID> ids_;
};
