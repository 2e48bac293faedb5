#include "VelPLM2DCompareServices.h"

#include "VelIPLMNavRepInstance.h"
#include "VelIPLMNavReference.h"
#include "VelIPsiRepresentationReference.h"
#include "VelPLMFaults.h"
#include "VelPLMMeshConversion.h"
#include "VelPLMSession.h"
#include "VelPLMShapeSupport.h"
#include "VelPLMStore.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The physical id of the product's 3D shape representation (empty when it
// has none), found through the product structure views as the library
// finds it.
HRESULT FindShape(VelIPLMNavReference* product, std::string& shapeId) {
  VelListPtrVelIPLMNavEntity entities;
  HRESULT hr = product->ListAggregatedEntities(entities, 1, 3);
  std::vector<VelIPLMNavEntity_var> held;
  for (VelIPLMNavEntity* entity : entities) held.push_back(VelIPLMNavEntity_var::Adopt(entity));
  if (FAILED(hr)) return hr;
  for (const VelIPLMNavEntity_var& entity : held) {
    VelIPLMNavRepInstance_var instance(entity);
    if (!instance.Get()) continue;
    VelBaseUnknown* raw = nullptr;
    hr = instance->GetRepReference(raw);
    VelBaseUnknown_var reference = VelBaseUnknown_var::Adopt(raw);
    if (FAILED(hr)) return hr;
    VelIPsiRepresentationReference_var shape(reference);
    if (!shape.Get()) continue;
    bool physical = false;
    hr = shape->IsPhysical(physical);
    if (FAILED(hr)) return hr;
    if (!physical) continue;
    VelUnicodeString type;
    hr = shape->GetRepresentationType(type);
    if (FAILED(hr)) return hr;
    if (type == VelUnicodeString("VelPart")) {
      shapeId = VelPLMSession::PhysicalIdOf(reference.Get());
      return S_OK;
    }
  }
  return S_OK;
}

}  // namespace

HRESULT VelPLM2DCompareServices::GetBest2DComparePreview(const VelIPLMComponent_var& product, VelBaseUnknown* second,
                                                         int openType, float width, float height,
                                                         VelPixelImage*& image) {
  image = nullptr;
  VelPLMPreviewDrawing drawing;
  const HRESULT hr = ReadBest2DComparePreview(product, second, openType, width, height, drawing);
  if (FAILED(hr) || !drawing.HasShape()) return hr;
  const HRESULT drawn = drawing.Draw(image);
  // The next shape read on this thread writes over these arrays.
  drawing.KeepStorage();
  return drawn;
}

HRESULT VelPLM2DCompareServices::ReadBest2DComparePreview(const VelIPLMComponent_var& product, VelBaseUnknown*, int,
                                                          float width, float height, VelPLMPreviewDrawing& drawing) {
  drawing.KeepStorage();
  VEL_PLM_FAULT_POINT(GetBest2DComparePreview);
  // The size is checked first, so that a bad request fails whatever the
  // product holds.
  int columns = 0;
  int rows = 0;
  if (!VelPLMPictureSize(width, height, columns, rows)) return E_INVALIDARG;

  VelIPLMNavReference_var reference(product);
  if (!reference.Get()) return S_OK;
  std::string shapeId;
  HRESULT hr = FindShape(reference.Get(), shapeId);
  if (FAILED(hr)) return hr;
  if (shapeId.empty()) return S_OK;
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  VelPLMMesh mesh;
  hr = store->GetRepresentationContent(shapeId, mesh);
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE) return S_OK;
  // Moved in: its arrays become the drawing's without a copy.
  drawing.shape_ = VelToTriangleMesh(std::move(mesh));
  drawing.width_ = columns;
  drawing.height_ = rows;
  drawing.hasShape_ = true;
  return S_OK;
}
