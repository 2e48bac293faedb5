/*
 * Reloads a list of components from the database and counts the outcomes. Run unboxes its
 * arguments before it touches the session, then takes the components one by one, so a failure on
 * one neither stops nor undoes the others. The process-wide reporter is called last, with the
 * final counts.
 */
#include "VelAuthCmdRefresh.h"

#include "VelAfrCommandHeaderArgs.h"
#include "VelBoxing.h"
#include "VelComponentId.h"
#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

namespace {

VelAuthCmdRefresh::Reporter& TheReporter() {
  static VelAuthCmdRefresh::Reporter reporter;
  return reporter;
}

}  // namespace

void VelAuthCmdRefresh::SetReporter(Reporter reporter) { TheReporter() = std::move(reporter); }

HRESULT VelAuthCmdRefresh::Run(VelAfrCommandHeaderArgs& args) {
  VEL_PLM_FAULT_POINT(VelAuthCmdRefresh);
  VelBaseUnknown_var boxedList, boxedSilent;
  VelListValVelBaseUnknown_var components;
  if (args.Get("ToRefresh", boxedList) != S_OK ||
      FAILED(VelBoxingOfVelListValVelBaseUnknown_var::Unbox(boxedList, components))) {
    return E_INVALIDARG;
  }
  int silent = 0;
  if (args.Get("Silent", boxedSilent) == S_OK && FAILED(VelBoxingOfint::Unbox(boxedSilent, silent))) silent = 0;

  VelPLMSession& session = VelPLMSession::Get();
  VelPLMStore* store = session.Store();
  if (!store) return E_FAIL;
  HRESULT result = S_OK;
  int reloaded = 0, gone = 0;
  for (const VelBaseUnknown_var& item : components) {
    const VelIPLMComponent_var component(item);
    const VelComponentId id = VelComponentId::Get(component.Get());
    if (id.IsNull()) continue;
    session.ClearDirty(id.PhysicalId());
    VelPLMObjectInfo info;
    const HRESULT hr = store->GetObjectInfo(id.PhysicalId(), info);
    // E_INVALIDARG here means that the database has no such object: it counts as gone and leaves
    // the result alone, while other failures turn it into E_FAIL.
    if (hr == E_INVALIDARG) {
      session.Unload(id.PhysicalId());
      ++gone;
    } else if (FAILED(hr)) {
      result = E_FAIL;
    } else {
      session.Load(component.Get());
      ++reloaded;
    }
  }
  // With three components, one reloaded, one gone and one unreadable, the reporter gets (1, 1) and
  // the caller E_FAIL.
  if (!silent && TheReporter()) TheReporter()(reloaded, gone);
  return result;
}
