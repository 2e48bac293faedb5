/*
 * Looks up key in a catalog whose name is built once, at first use.
 */
#include "VelPDMBranchMessages.h"

#include "VelMsgCatalog.h"
#include "VelString.h"

VelUnicodeString VelPDMBranchMessage(const char* key) {
  static const VelString catalog("VelPLMNexavo");
  return VelMsgCatalog::BuildMessage(catalog, VelString(key), nullptr, 0, VelUnicodeString());
}
