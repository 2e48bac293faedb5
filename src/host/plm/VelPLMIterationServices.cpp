/*
 * Looks up, restores and renders saved states of a representation, each named by its stamp.
 * SetRepresentation chooses the representation that the later calls work on; opening and
 * previewing also run without one, while restoring needs it. Opening and previewing share
 * FindState, which accepts the current stamp as well as an iteration's. Each public method passes
 * its fault check before it reaches the session's store.
 */
#include "VelPLMIterationServices.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMShapeSupport.h"
#include "VelPLMStore.h"

namespace {

// The content of the state named by stamp: the current content when stamp
// is the current stamp of representationId (not empty), else the
// iteration's, which must belong to representationId when it is given.
HRESULT FindState(VelPLMStore& store, const std::string& representationId, const std::string& stamp,
                  VelPLMMesh& mesh) {
  if (stamp.empty()) return E_INVALIDARG;
  if (!representationId.empty()) {
    VelPLMObjectInfo info;
    const HRESULT hr = store.GetObjectInfo(representationId, info);
    if (FAILED(hr)) return hr;
    // The current content is read from the representation itself, so its stamp needs no iteration
    // record.
    if (info.stamp == stamp) {
      const HRESULT read = store.GetRepresentationContent(representationId, mesh);
      return FAILED(read) ? read : S_OK;
    }
  }
  VelPLMIteration iteration;
  VelPLMMesh content;
  const HRESULT hr = store.GetIteration(stamp, iteration, content);
  if (FAILED(hr)) return hr;
  // A stamp of another representation is refused; with no representation set, any iteration found
  // is accepted.
  if (!representationId.empty() && iteration.representationId != representationId) return E_INVALIDARG;
  mesh = std::move(content);
  return S_OK;
}

}  // namespace

VelPLMIterationServices::VelPLMIterationServices() = default;
VelPLMIterationServices::~VelPLMIterationServices() = default;

HRESULT VelPLMIterationServices::SetRepresentation(VelIAdpPLMIdentificator* representation) {
  const HRESULT fault = VelPLMFaults::Check("SetRepresentation");
  if (FAILED(fault)) return fault;
  // Null drops the selection and succeeds without needing a store.
  if (!representation) {
    representationId_.clear();
    return S_OK;
  }
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  std::string type;
  bool physical = false;
  // The type and physical flag are discarded: the call only proves that the store can read this
  // id. On failure the earlier selection stays.
  const HRESULT hr = store->GetRepresentationKind(representation->PhysicalId(), type, physical);
  if (FAILED(hr)) return hr;
  representationId_ = representation->PhysicalId();
  return S_OK;
}

HRESULT VelPLMIterationServices::OpenIteration(const VelUnicodeString& stamp) {
  const HRESULT fault = VelPLMFaults::Check("OpenIteration");
  if (FAILED(fault)) return fault;
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  const std::string text = stamp.ToUTF8();
  VelPLMMesh mesh;
  // The mesh is read only to prove that the state exists; openedStamp_ changes only after that
  // succeeds.
  const HRESULT hr = FindState(*store, representationId_, text, mesh);
  if (FAILED(hr)) return hr;
  openedStamp_ = text;
  return S_OK;
}

HRESULT VelPLMIterationServices::RestoreIteration(const VelUnicodeString& stamp) {
  const HRESULT fault = VelPLMFaults::Check("RestoreIteration");
  if (FAILED(fault)) return fault;
  if (representationId_.empty()) return E_FAIL;
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  const std::string text = stamp.ToUTF8();
  // The ownership checks and the restore run inside one Atomically call, so they belong to the
  // same unit of work.
  return store->Atomically([&]() -> HRESULT {
    VelPLMObjectInfo info;
    HRESULT hr = store->GetObjectInfo(representationId_, info);
    if (FAILED(hr)) return hr;
    // Restoring the state that is already current succeeds without a write or an iteration lookup.
    if (info.stamp == text) return S_OK;
    VelPLMIteration iteration;
    VelPLMMesh content;
    hr = store->GetIteration(text, iteration, content);
    if (FAILED(hr)) return hr;
    if (iteration.representationId != representationId_) return E_INVALIDARG;
    return store->RestoreIteration(text);
  });
}

HRESULT VelPLMIterationServices::GetIterationPreview(const VelUnicodeString& stamp, float width, float height,
                                                     VelPixelImage*& image) {
  // Cleared before the first return, so a failed check or lookup leaves the caller with null and
  // not a stale pointer.
  image = nullptr;
  const HRESULT fault = VelPLMFaults::Check("GetIterationPreview");
  if (FAILED(fault)) return fault;
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  VelPLMMesh mesh;
  const HRESULT hr = FindState(*store, representationId_, stamp.ToUTF8(), mesh);
  if (FAILED(hr)) return hr;
  return VelPLMRenderMesh(mesh, width, height, image);
}
