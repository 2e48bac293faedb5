// VelAdpProtectedOpener: opens PLM objects from the database into the
// session: each becomes its live component (VelPLMSession::Bind), is loaded
// in the session, and is kept by a roots bag.
//
// Give it the identifiers with AddElements, then open them all with
// CompleteAndOpen. An opening is all or nothing: when one identifier cannot
// be opened, none is. A value owned by the caller; not copyable. It holds a
// reference to its monitor while it lives.
#pragma once

#include "VelAdpErrorMonitor.h"
#include "VelAdpProtectedCompletionParameters.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelOmbLifeCycleRootsBag.h"
#include "VelOmbLoadingModeRuleSet.h"
#include "VelPLMComponentData.h"
#include "VelPLMIDSet.h"

class DESIGNMAP_HOST_API VelAdpProtectedOpener {
 public:
  // parameters is the completion of the opening; the session has only the
  // authoring one, so nothing of it is kept. monitor receives the failures
  // of CompleteAndOpen; it may be null.
  VelAdpProtectedOpener(const VelAdpProtectedCompletionParameters& parameters, VelAdpErrorMonitor* monitor);
  VelAdpProtectedOpener(const VelAdpProtectedOpener&) = delete;
  VelAdpProtectedOpener& operator=(const VelAdpProtectedOpener&) = delete;

  // Adds the identifiers of ids to those to open (each once). S_OK (also for
  // an empty set); E_INVALIDARG when ids holds an empty identifier (nothing
  // added). Fault injection name "AddElements": the armed failure, nothing
  // added.
  HRESULT AddElements(const VelPLMIDSet& ids);

  // Opens every identifier added: data receives each component under its
  // identifier (after what it held), bag keeps each one (loading it into the
  // session), in the order the identifiers were added. The identifiers stay
  // added; opening again changes nothing. Results:
  //   S_OK when all were opened;
  //   S_FALSE when no identifier was added (nothing done);
  //   E_INVALIDARG for a mode the session does not open in (see
  //     VelOmbLoadingModeRuleSet::IsSupported), or when the database has no
  //     object for one of the identifiers;
  //   E_FAIL without a database, or the database's failure.
  // On failure nothing is opened, loaded or kept, data and bag are untouched,
  // and the monitor (when there is one) records the failure with a text
  // naming the identifier. Fault injection name "CompleteAndOpen": the armed
  // failure, nothing done (the monitor records nothing).
  HRESULT CompleteAndOpen(VelPLMComponentData& data, VelOmbLifeCycleRootsBag& bag,
                          const VelOmbLoadingModeRuleSet& rules);

 private:
  VelAdpErrorMonitor_var monitor_;
  VelPLMIDSet ids_;
};
