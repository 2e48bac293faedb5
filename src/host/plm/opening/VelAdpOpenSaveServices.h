// VelAdpOpenSaveServices: saving PLM objects of the session to the PLM
// database.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelLists.h"

class DESIGNMAP_HOST_API VelAdpOpenSaveServices {
 public:
  // Saves each listed object (a component, or an object that offers one,
  // such as a product's documented-reference view), all in one database
  // transaction:
  //   - a representation saves its current content again with the attribute
  //     changes made in the session since its last save: the state it
  //     replaces is kept as an iteration under that state's modification
  //     stamp, and the representation gets a new stamp. A representation
  //     without content yet is given the empty mesh (and no iteration);
  //   - a product or a document has nothing pending (its attribute changes
  //     are written at once): it is only checked to exist.
  // Afterwards no listed object counts as changed in the session
  // (VelPLMSession::IsDirty). errorReviewer is not used (callers pass null).
  //
  // S_OK, also for an empty list. E_INVALIDARG when an entry is null or no
  // PLM object, or the object is no longer in the database; E_FAIL without
  // a database or when it cannot be written; the armed failure of service
  // "Save". On failure nothing is saved and no dirty mark is cleared.
  static HRESULT Save(const VelListPtrVelBaseUnknown& objects, VelBaseUnknown* errorReviewer = nullptr);
};
