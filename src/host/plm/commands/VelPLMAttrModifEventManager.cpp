/*
 * Makes the callback manager together with its publisher, which holds it for life.
 */
#include "VelPLMAttrModifEventManager.h"

VelPLMAttrModifEventManager::VelPLMAttrModifEventManager()
    : callbacks_(VelNewCounted<VelCallbackManager>()) {}

VelPLMAttrModifEventManager::~VelPLMAttrModifEventManager() = default;
