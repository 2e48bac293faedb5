// Helpers shared by the representation services (internal): the picture
// size in pixels of a size given in floats, and the rendering of a stored
// shape at such a size.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelPLMMesh.h"
#include "VelPixelImage.h"

#include <string>

// The picture size in whole pixels for width by height (each rounded to
// the nearest whole pixel): false when a side is not finite or rounds
// outside 1..VelPixelImage::kMaxSide.
bool VelPLMPictureSize(float width, float height, int& columns, int& rows);

// Renders mesh with VelMeshRenderer into a new image of width by height
// pixels (each rounded to the nearest whole pixel). S_OK with one reference
// for the caller in image; E_INVALIDARG for a side that is not finite or
// rounds outside 1..VelPixelImage::kMaxSide, or a malformed mesh; the
// renderer's failures otherwise. image is null on failure. The mesh is
// taken by value: a caller done with its mesh moves it in, so that a large
// shape is not copied; its arrays then go to the thread's next decode
// (VelKeepPLMMeshStorage).
HRESULT VelPLMRenderMesh(VelPLMMesh mesh, float width, float height, VelPixelImage*& image);
