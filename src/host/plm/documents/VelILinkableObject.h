// VelILinkableObject: an object that can be linked to a product (a
// document).
#pragma once

#include "VelBaseUnknown.h"
#include "VelHostExport.h"

class DESIGNMAP_HOST_API VelILinkableObject : public virtual VelBaseUnknown {
 public:
  // The implementation object (flag 0), without an added reference.
  virtual VelBaseUnknown* GetLinkableObject(int flag) = 0;
};
VEL_DECLARE_VAR(VelILinkableObject);
