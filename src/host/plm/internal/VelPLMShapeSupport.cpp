#include "VelPLMShapeSupport.h"

#include "VelIPLMComponent.h"
#include "VelMeshRenderer.h"
#include "VelPLMMeshConversion.h"

#include <cmath>
#include <utility>

namespace {

bool ToSide(float value, int& side) {
  // Checked in double so that a huge float cannot overflow the conversion.
  if (!std::isfinite(value)) return false;
  const double rounded = std::floor(static_cast<double>(value) + 0.5);
  if (rounded < 1.0 || rounded > VelPixelImage::kMaxSide) return false;
  side = static_cast<int>(rounded);
  return true;
}

}  // namespace

bool VelPLMPictureSize(float width, float height, int& columns, int& rows) {
  return ToSide(width, columns) && ToSide(height, rows);
}

HRESULT VelPLMRenderMesh(VelPLMMesh mesh, float width, float height, VelPixelImage*& image) {
  image = nullptr;
  int w = 0;
  int h = 0;
  if (!VelPLMPictureSize(width, height, w, h)) return E_INVALIDARG;
  VelTriangleMesh shape = VelToTriangleMesh(std::move(mesh));
  const HRESULT hr = VelMeshRenderer::Render(shape, w, h, image);
  // The next shape read on this thread writes over these arrays.
  VelKeepPLMMeshStorage(VelToPLMMesh(std::move(shape)));
  return hr;
}
