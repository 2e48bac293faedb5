// The host's settings, read from the process environment.
#pragma once

#include "VelHostExport.h"

// The value of the setting name: a NUL-terminated text (possibly empty when
// the setting is set to nothing), valid until the environment next changes.
// nullptr when the setting is not set or name is null.
DESIGNMAP_HOST_API const char* VelGetEnv(const char* name);
