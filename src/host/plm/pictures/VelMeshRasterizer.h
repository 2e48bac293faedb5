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

  // Draws into pixels (width by height RGBA pixels, rows top to bottom),
  // which the caller owns and has filled with the background. Throws
  // std::bad_alloc when the depth buffer cannot be allocated.
  VelMeshRasterizer(int width, int height, std::uint8_t* pixels);

  // Draws the triangles (three vertex numbers each) with their corners at
  // page[number], coloured by shading from the model-space vertices (x, y,
  // z per vertex number). Every number must name a vertex of both, and
  // every page vertex of a triangle must lie within the picture. Each
  // pixel ends up showing the nearest triangle covering it (the one drawn
  // first among equally near ones; the triangles facing the viewer by
  // their winding, counter-clockwise seen from the viewer, are drawn before
  // the others), or is left as it was. Throws std::bad_alloc when out of
  // memory, the pixels then partly drawn.
  void Draw(const std::vector<std::uint32_t>& triangles, const std::vector<VelPageVertex>& page,
            const std::vector<float>& vertices, const VelFlatShading& shading);

 private:
  struct Triangle;
  struct Setup;
  struct Batch;

  bool Box(Triangle& triangle) const;
  bool HiddenByTiles(const Triangle& triangle) const;
  void MarkTileFloors();
  void Add(Batch& batch, const Triangle& triangle);
  void Flush(Batch& batch);
  Setup MakeSetup(const Triangle& triangle) const;
  void FillNarrow(const Triangle& triangle, const Setup& setup);
  void FillRows(const Triangle& triangle, Setup& setup);
  void Plot(std::size_t at, float depth, bool inside, std::uint32_t colour);

  int width_;
  int height_;
  std::uint8_t* pixels_;
  // Of the Draw in progress.
  const float* vertices_ = nullptr;
  const VelFlatShading* shading_ = nullptr;
  std::vector<float> depth_;
  // Per tile of 8 by 8 pixels, the farthest depth the tile shows
  // (-infinity while a pixel of it shows nothing), as of the last marking.
  int tilesAcross_;
  std::vector<float> tileFloors_;
};
