// VelPDMDHSessionProducts: the components of the session found by their
// design-history ids, for callers that look up many ids at once (internal
// to the library, not installed).
//
// GetInSessionProduct(id, ...) lists the session and reads the id of each
// component until one has the id; on a map of thousands of products, one
// such call per product is thousands of listings. This lists the session
// once and reads each component's id at most once, in session order and
// only as far as a look-up needs, so every look-up finds what the call
// would find (the first component with the id, and only when an editor
// window shows it) while the session does not change.
#pragma once

#include "VelHRESULT.h"
#include "VelIPLMComponent.h"
#include "VelUnicodeString.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class VelPDMDHSessionProducts {
 public:
  // Lists the session's components.
  VelPDMDHSessionProducts();

  // What VelPDMDHUtils::GetInSessionProduct(id, ..., component) gives.
  HRESULT Find(const VelUnicodeString& id, VelIPLMComponent_var& component);

 private:
  std::vector<VelIPLMComponent_var> components_;  // the session's, in its order
  std::size_t read_ = 0;                          // how many have had their id read
  std::unordered_map<std::string, VelIPLMComponent_var> byId_;  // the first of each id read
};
