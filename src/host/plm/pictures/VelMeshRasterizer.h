// VelMeshRasterizer: the triangle drawing of VelMeshRenderer (internal to
// the pictures family, not installed). It draws flat-shaded triangles that
// are already placed on the page into the pixels of a picture, hiding what
// lies behind with a depth buffer.
//
// Coverage: a pixel belongs to a triangle when the triangle covers the
// pixel's centre. A centre exactly on an edge belongs to the triangle below
// the edge when the edge is level, else to the triangle on its right, so
// that two triangles sharing an edge never both draw it and a closed
// surface has no gap. A triangle that covers no centre draws nothing,
// however near it is. Both sides of a triangle are drawn; a triangle seen
// edge-on draws nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A vertex placed on the page: x to the right and y down, in fixed point
// (VelMeshRasterizer::kSubPixels to a pixel, pixel (i, j) covering
// [i, i + 1) x [j, j + 1) in pixels); depth toward the viewer, in 0..1.
struct VelPageVertex {
  std::int32_t x;
  std::int32_t y;
  float depth;
};

// How faces are coloured: flat, each face lit by a fixed light on its side
// that faces the viewer, with intensity ambient + (1 - ambient) * the
// cosine between the face's normal and the light (0 when the light is
// behind), times colour. Normals come from the model-space vertices, so
// that the faces of one flat surface share one colour however small or
// thin their triangles are on the page.
struct VelFlatShading {
  double toViewer[3];  // unit vector, model space
  double light[3];     // unit vector toward the light, model space
  double ambient;
  std::uint8_t colour[3];
};

class VelMeshRasterizer {
 public:
  static constexpr int kSubPixelBits = 8;
  static constexpr std::int32_t kSubPixels = 1 << kSubPixelBits;

  // Draws into pixels (width by height RGBA pixels, rows top to bottom,
  // each side 1..8192), which the caller owns and has filled with the
  // background, the triangles (three vertex numbers each) with their
  // corners at page[number], coloured by shading from the model-space
  // vertices (x, y, z per vertex number). Every number must name a vertex
  // of both, and every page vertex of a triangle must lie within the
  // picture. Each pixel ends up showing the nearest triangle covering it
  // (the one drawn first among equally near ones; the triangles facing the
  // viewer by their winding, counter-clockwise seen from the viewer, are
  // drawn before the others), or is left as it was. Up to threads
  // threads draw (fewer for few triangles), the picture the same whatever
  // their number. Throws std::bad_alloc when out of memory, the pixels then
  // partly drawn.
  static void Draw(int width, int height, std::uint8_t* pixels, const std::vector<std::uint32_t>& triangles,
                   const std::vector<VelPageVertex>& page, const std::vector<float>& vertices,
                   const VelFlatShading& shading, int threads = 1);
};
