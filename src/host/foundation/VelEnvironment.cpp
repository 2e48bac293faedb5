/*
 * Looks up environment variables, keeping a null name away from std::getenv.
 */
#include "VelEnvironment.h"

#include <cstdlib>

const char* VelGetEnv(const char* name) { return name != nullptr ? std::getenv(name) : nullptr; }
