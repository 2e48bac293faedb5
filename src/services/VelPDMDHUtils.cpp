/*
 * Defines the constructor and virtual destructor, both with nothing to do.
 */
#include "VelPDMDHUtils.h"

VelPDMDHUtils::VelPDMDHUtils() {}
VelPDMDHUtils::~VelPDMDHUtils() {}
