// Interface identifiers of the PLM session: the values by which a caller
// names the interface it wants from a look-up that hands out untyped
// pointers (VelPLMComponentData::GetComponent).
#pragma once

#include "VelHostExport.h"
#include "VelUuid.h"

// VelIPLMComponent. A fixed, non-nil value of our own.
DESIGNMAP_HOST_API extern const VelUuid IID_VelIPLMComponent;
