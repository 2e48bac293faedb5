// VelImmSearchEngine: runs the search that an environment (VelImmMetadataEnv)
// describes on the PLM database.
//
// Counted: made with new, holding one reference for its maker, who releases
// it; it holds a reference to its environment while it lives.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelImmMetadataEnv.h"
#include "VelPLMLists.h"

#include <string>
#include <vector>

class DESIGNMAP_HOST_API VelImmSearchEngine : public VelBaseUnknown {
 public:
  // An engine on env (may be null: then SubmitQuery fails).
  explicit VelImmSearchEngine(VelImmMetadataEnv* env);

  // Runs the query with the environment's settings as they are now. results
  // receives a new list, which the caller deletes, of the objects found: the
  // live objects of the session (so each is also a VelIPLMComponent and a
  // VelICkeObject), each entry with one reference for the caller, who
  // releases it. The objects are not loaded into the session. Order: oldest
  // creation first, each object once even when several conditions find it;
  // at most the fetch size.
  //   S_OK with at least one result;
  //   S_FALSE with the empty list when nothing matches, also when there is
  //     no condition;
  //   E_FAIL without environment or database, or the database's failure;
  //   E_INVALIDARG for settings it cannot run: no type (neither SetType nor
  //     SetKweType gave a named one), a fetch size below 1, a condition type
  //     other than kAnyCondition, an order other than Attribute_C_created
  //     kAscending (an empty order name is the default one), condition lists
  //     of different lengths, an operator other than "LIKE", an empty
  //     attribute name.
  // On failure results is untouched. Fault injection name "SubmitQuery": the
  // armed failure, results untouched.
  HRESULT SubmitQuery(VelListPtrVelIZebNavObjAttrRead*& results);

 private:
  ~VelImmSearchEngine() override = default;

  // results: a new list of the live objects of ids, in that order (an object
  // removed since the search is left out); S_OK, or S_FALSE when empty.
  static HRESULT Results(const std::vector<std::string>& ids, VelListPtrVelIZebNavObjAttrRead*& results);

  VelVar<VelImmMetadataEnv> env_;
};
