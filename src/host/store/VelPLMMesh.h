// VelPLMMesh: the triangle mesh of a 3D shape representation, and the byte
// layout in which the PLM database keeps it.
//
// Layout (all numbers little-endian):
//   bytes 0..3    "DMSH"
//   uint32        layout version, 1
//   uint32        vertex count V
//   uint32        triangle count T
//   float32 x 3V  vertex coordinates x, y, z
//   uint32 x 3T   triangle corners, indices into the vertices
// Nothing follows. The empty mesh (V = T = 0) is valid.
#pragma once

#include "VelHRESULT.h"

#include <cstdint>
#include <string>
#include <vector>

struct VelPLMMesh {
  std::vector<float> vertices;         // x, y, z per vertex
  std::vector<std::uint32_t> indices;  // three per triangle

  bool operator==(const VelPLMMesh& other) const {
    return vertices == other.vertices && indices == other.indices;
  }
  bool operator!=(const VelPLMMesh& other) const { return !(*this == other); }
};

// The mesh's bytes. E_INVALIDARG (bytes untouched) when the vertex list is
// not whole triples, the index list not whole triangles, or an index points
// past the vertices.
HRESULT VelEncodePLMMesh(const VelPLMMesh& mesh, std::string& bytes);
// The mesh of bytes. E_FAIL (mesh untouched) when the bytes are not exactly
// one mesh of the layout above with every index in range.
HRESULT VelDecodePLMMesh(const std::string& bytes, VelPLMMesh& mesh);
