/*
 * Renders the held shape without changing it, so Draw can be repeated until KeepStorage gives the
 * arrays away.
 */
#include "VelPLMPreviewDrawing.h"

#include "VelMeshRenderer.h"
#include "VelPLMFaults.h"
#include "VelPLMMesh.h"
#include "VelPLMMeshConversion.h"

#include <utility>

HRESULT VelPLMPreviewDrawing::Draw(VelPixelImage*& image) {
  image = nullptr;
  if (!hasShape_) return S_OK;
  return VelMeshRenderer::Render(shape_, width_, height_, image);
}

bool VelPLMPreviewDrawing::MayDrawElsewhere() { return !VelPLMFaults::AnyArmed(); }

void VelPLMPreviewDrawing::KeepStorage() {
  if (!hasShape_) return;
  VelKeepPLMMeshStorage(VelToPLMMesh(std::move(shape_)));
  // Moving from shape_ need not empty it, so assigning a new mesh restores its initial state.
  shape_ = VelTriangleMesh();
  hasShape_ = false;
}
