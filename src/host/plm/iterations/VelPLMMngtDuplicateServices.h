// VelPLMMngtDuplicateServices: duplication of a product with its
// representations, for a design branch.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelPLMLists.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API VelPLMMngtDuplicateServices {
 public:
  // Duplicates objects: a product first, then representations (its 3D shape
  // and its other representations, in any order). In one database
  // transaction each listed object is copied into a new object of its type
  // with its attributes (title and revision kept; a reservation is not
  // copied) and, for a representation, its kind and content; the new
  // product aggregates the new representations in the order listed (and
  // nothing else). Each copy is named after branchName: branchName followed
  // by the smallest number from 1 that no object of its type has as name
  // yet (with "_" between them unless branchName ends with "_"); the
  // external id is the same text. mode: 0, the one mode.
  //
  // S_OK, and duplicates receives one copy per listed object, in the order
  // listed (the product first), each with one reference for the caller.
  // E_INVALIDARG for an empty list or branch name, a null entry, a first
  // entry that is no product, a later one that is no representation, an
  // object not in the database, or a mode other than 0; E_FAIL without a
  // database or when it cannot be written; the armed failure of service
  // "RunDuplicateOperation". On failure nothing is created and duplicates
  // is unchanged.
  static HRESULT RunDuplicateOperation(const VelListPtrVelIPLMComponent& objects, const VelUnicodeString& branchName,
                                       VelListPtrVelIPLMComponent& duplicates, int mode);
};
