/*
 * Defines the defaulted constructor and destructor out of line, so callers link to them.
 */
#include "VelPDMBranchIterationServices.h"

VelPDMBranchIterationServices::VelPDMBranchIterationServices() = default;

VelPDMBranchIterationServices::~VelPDMBranchIterationServices() = default;
