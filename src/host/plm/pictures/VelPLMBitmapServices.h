// VelPLMBitmapServices: operations on preview pictures.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelPixelImage.h"

class DESIGNMAP_HOST_API VelPLMBitmapServices {
 public:
  // Makes a new picture of width by height pixels framed on the part drawn
  // in source. The background is the colour of the source's top-left pixel;
  // the part is the smallest rectangle holding every other pixel. A part that
  // fits is copied pixel for pixel, centred (an odd spare pixel goes right or
  // down), with background around it; a larger part is scaled down, its
  // proportions kept, to just fit (each new pixel the average of the source
  // pixels it covers), and centred the same way. A source that is all
  // background gives a plain picture of that colour. source is not changed.
  //
  // S_OK, and cropped holds one reference for the caller; E_POINTER when
  // source is null; E_INVALIDARG when a side is below 1 or above
  // VelPixelImage::kMaxSide; E_OUTOFMEMORY when the picture or the memory
  // to find and scale the part cannot be allocated. On failure cropped is
  // null.
  static HRESULT PDMCropImage(VelPixelImage* source, VelPixelImage*& cropped, int width, int height);
};
