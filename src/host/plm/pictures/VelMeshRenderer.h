// VelMeshRenderer: the preview service's software renderer. It draws the 3D
// shape of a part into a new pixel image, for pictures of products and their
// iterations.
//
// The picture: an orthographic isometric view (looking down at the corner
// where +X, -Y and +Z meet, Z up on the page), the part centred and scaled to
// fill the image less a margin on each side, hidden faces removed with a
// depth buffer, each triangle shaded flat in the part colour by a fixed light
// from the upper left front, on a plain opaque background of kBackground.
// Triangles are lit on both sides, so the winding of an imported mesh does
// not matter. No part pixel ever has the background colour, so cropping can
// find the part.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelPixelImage.h"
#include "VelTriangleMesh.h"

class DESIGNMAP_HOST_API VelMeshRenderer {
 public:
  // The background colour.
  static constexpr VelPixel kBackground{245, 245, 245, 255};
  // The colour of a face lit head-on; every face is this colour or darker.
  static constexpr VelPixel kPartColour{170, 185, 205, 255};
  // The margin on each side, as a fraction of the shorter side of the image.
  static constexpr double kMarginFraction = 0.06;

  // Renders mesh into a new image of width by height pixels. S_OK, and image
  // holds one reference for the caller; an empty mesh (no triangles) gives a
  // plain background image. E_INVALIDARG when a side is below 1 or above
  // VelPixelImage::kMaxSide, or the mesh is not valid
  // (VelTriangleMesh::IsValid); E_OUTOFMEMORY when the image, the depth
  // buffer or the placed vertices cannot be allocated. On failure image is
  // null.
  static HRESULT Render(const VelTriangleMesh& mesh, int width, int height, VelPixelImage*& image);
};
