/*
 * Makes a new environment for each search of the one accepted kind, otherwise null.
 */
#include "VelZebNavSearchServices.h"

#include "VelPLMFaults.h"

VelImmMetadataEnv* VelZebNavSearchServices::BuildPLMSearchMetadataEnv(int kind) {
  if (FAILED(VelPLMFaults::Check(VelPLMFaultPoint::BuildPLMSearchMetadataEnv))) return nullptr;
  if (kind != kPLMSearch) return nullptr;
  return new VelImmMetadataEnv();
}
