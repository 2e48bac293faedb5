// VelOmbLifeCycleRootsBag: keeps the components opened into it loaded in the
// PLM session for as long as it lives.
//
// A plain value owned by the caller (usually on the stack for the length of
// one command); copying and moving are refused. It holds one reference to
// each component opened into it (VelAdpProtectedOpener::CompleteAndOpen), so
// the components live even when the caller released its own pointers.
//
// When the bag goes it releases its references, and it unloads from the
// session each component that an opening loaded (one that was not loaded
// before it was first opened into a bag), unless another living bag still
// holds it or it is shown in an editor window. A component that was loaded
// or shown before its opening stays as it was.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIPLMComponent.h"

#include <string>
#include <utility>
#include <vector>

class DESIGNMAP_HOST_API VelOmbLifeCycleRootsBag {
 public:
  VelOmbLifeCycleRootsBag() = default;
  ~VelOmbLifeCycleRootsBag();
  VelOmbLifeCycleRootsBag(const VelOmbLifeCycleRootsBag&) = delete;
  VelOmbLifeCycleRootsBag& operator=(const VelOmbLifeCycleRootsBag&) = delete;

  // Keeps component: takes a reference and loads it into the session (the
  // way openings fill the bag). S_OK; S_FALSE when the bag holds it already;
  // E_FAIL for null, or the component's failure when it has no identificator
  // (nothing changed on failure).
  HRESULT Keep(VelIPLMComponent* component);

  // Number of components held.
  int Size() const { return static_cast<int>(held_.size()); }
  // true when the bag holds component.
  bool Holds(const VelIPLMComponent* component) const;

 private:
  std::vector<std::pair<std::string, VelIPLMComponent_var>> held_;  // physical id, component
};
