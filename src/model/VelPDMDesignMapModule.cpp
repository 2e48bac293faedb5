/*
 * Exports one unmangled C function that answers with the constant 1.
 */
#include "VelPDMDesignMapModule.h"

extern "C" int VelPDMDesignMapModule() { return 1; }
