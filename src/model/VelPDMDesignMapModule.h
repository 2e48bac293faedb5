// Module marker of the designmap library: the host's module loader calls it
// to recognise the library as one of its modules.
#pragma once

#include "VelPDMDesignMapExport.h"

// Takes nothing and returns 1.
extern "C" DESIGNMAP_API int VelPDMDesignMapModule();
