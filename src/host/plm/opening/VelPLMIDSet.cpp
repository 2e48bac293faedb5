/*
 * Keeps identifiers in a vector searched before each append, which drops duplicates and keeps the
 * first-added order.
 */
#include "VelPLMIDSet.h"

#include <algorithm>

VelPLMIDSet::VelPLMIDSet(const VelListValVelPLMID& ids) {
  for (const VelPLMID& id : ids) Add(id);
}

bool VelPLMIDSet::Add(const VelPLMID& id) {
  if (Contains(id)) return false;
  ids_.push_back(id);
  return true;
}

bool VelPLMIDSet::Contains(const VelPLMID& id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
