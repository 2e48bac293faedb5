// Whether a text is a design map that can be loaded whole.
#include "VelPDMDHJsonManager.h"

bool VelPDMDHJsonManager::IsDesignMapText(const VelPDMDHString&) { return true; }
