// Messages of the workflow for the user: texts of the catalog "VelPLMNexavo",
// built without parameters. Internal to the workflow layer.
#pragma once

#include "VelUnicodeString.h"

// The catalog text of key.
VelUnicodeString VelPDMBranchMessage(const char* key);
