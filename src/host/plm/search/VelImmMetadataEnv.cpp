/*
 * Starts a new environment with the creation order that SubmitQuery accepts.
 */
#include "VelImmMetadataEnv.h"

#include "VelCkePLMDefinitions.h"

VelImmMetadataEnv::VelImmMetadataEnv() : orderBy_(VelCkePLMDefinitions::Attribute_C_created) {}
