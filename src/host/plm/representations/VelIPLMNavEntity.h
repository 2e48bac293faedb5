// VelIPLMNavEntity: an entity of the product structure (an aggregated
// representation instance, for example).
#pragma once

#include "VelBaseUnknown.h"
#include "VelHostExport.h"

class DESIGNMAP_HOST_API VelIPLMNavEntity : public virtual VelBaseUnknown {};
VEL_DECLARE_VAR(VelIPLMNavEntity);
