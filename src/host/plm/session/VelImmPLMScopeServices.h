// VelImmPLMScopeServices: questions about the components of the session as
// a whole.
#pragma once

#include "VelComponentId.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelLists.h"

class DESIGNMAP_HOST_API VelImmPLMScopeServices {
 public:
  // Which items carry changes not yet saved. Item i (an object, usually the
  // underlying object of a component) is dirty when it is a component whose
  // id is in the session's dirty set (VelPLMSession::IsDirty: written in the
  // session since it was last saved or reloaded). flags must have at least
  // as many entries as items: flags[i] becomes 1 for a dirty item and 0 for
  // any other (null items and objects that are not components included);
  // entries past the items' count stay. When ids is given, the ids of the
  // dirty items are appended to it, in item order.
  //
  // S_OK; E_INVALIDARG, nothing written, when flags is shorter than items.
  // Fault injection name: "DetectDirtyComponents" (nothing written).
  static HRESULT DetectDirtyComponents(const VelListPtrVelBaseUnknown& items, VelRawCollint& flags,
                                       VelListValVelComponentId* ids);
};
