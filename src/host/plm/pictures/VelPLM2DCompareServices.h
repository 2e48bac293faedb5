// VelPLM2DCompareServices: the preview picture of a product.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIPLMComponent.h"
#include "VelPLMPreviewDrawing.h"
#include "VelPixelImage.h"

class DESIGNMAP_HOST_API VelPLM2DCompareServices {
 public:
  // A new picture, width by height pixels (rounded), of the product's 3D
  // shape: the first representation instance it aggregates whose
  // representation is physical with type "VelPart", its current content
  // drawn by VelMeshRenderer. second (callers pass null) and openType (72
  // for a product in the session, 73 for one opened from the database; both
  // draw the same) are not used.
  //
  // S_OK with one reference for the caller in image. S_OK with image null
  // when there is nothing to draw: no product, an object that is no
  // product, no 3D shape, or a shape without content yet. E_INVALIDARG for
  // a size outside 1..VelPixelImage::kMaxSide; the failure of the product
  // structure listing or of the database otherwise; the armed failure of
  // service "GetBest2DComparePreview". image is null on failure.
  static HRESULT GetBest2DComparePreview(const VelIPLMComponent_var& product, VelBaseUnknown* second, int openType,
                                         float width, float height, VelPixelImage*& image);

  // GetBest2DComparePreview in two steps, for a caller that draws on another
  // thread: this one makes every call of the service (its fault point, the
  // product structure and the database) and leaves the shape in drawing;
  // drawing.Draw then gives the image that GetBest2DComparePreview gives.
  // S_OK (drawing.HasShape() false when there is nothing to draw) or the
  // failure GetBest2DComparePreview gives before it draws.
  static HRESULT ReadBest2DComparePreview(const VelIPLMComponent_var& product, VelBaseUnknown* second, int openType,
                                          float width, float height, VelPLMPreviewDrawing& drawing);
};
