// VelTriangleMesh: the 3D shape of a part as a plain triangle mesh value.
//
// vertices holds x, y, z of each vertex in turn (three floats per vertex);
// triangles holds three vertex indices (from 0) per triangle. A closed shape
// winds each triangle counter-clockwise seen from outside, so that its normal
// points out. Z is up. Copies never share storage.
//
// The sample shapes are closed and wound that way; they serve the tool's demo
// products and the tests.
#pragma once

#include "VelHostExport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct DESIGNMAP_HOST_API VelTriangleMesh {
  std::vector<float> vertices;
  std::vector<std::uint32_t> triangles;

  std::size_t VertexCount() const { return vertices.size() / 3; }
  std::size_t TriangleCount() const { return triangles.size() / 3; }
  bool IsEmpty() const { return triangles.empty(); }

  // True when both arrays hold whole entries (a multiple of three values),
  // every index names a vertex and every coordinate is finite. The empty mesh
  // is valid.
  bool IsValid() const;

  // A box with one corner at the origin and the opposite one at
  // (sizeX, sizeY, sizeZ): 8 vertices, 12 triangles.
  static VelTriangleMesh Box(float sizeX, float sizeY, float sizeZ);
  // A cylinder standing on the XY plane, its axis the Z axis, its round side
  // made of segments flat faces (at least 3; fewer are taken as 3).
  static VelTriangleMesh Cylinder(float radius, float height, int segments);
  // An L-shaped bracket: a base plate width long (X) and a wall height high
  // (Z), both thickness thick, meeting at the origin edge, depth deep (Y).
  static VelTriangleMesh LBracket(float width, float height, float thickness, float depth);
};
