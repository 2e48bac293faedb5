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

#include <cstddef>
#include <cstdint>
#include <functional>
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
// The same for the size bytes at data, which the caller keeps.
HRESULT VelDecodePLMMesh(const void* data, std::size_t size, VelPLMMesh& mesh);

// Hands out bytes of an encoded mesh: count bytes from offset into to. false
// when they cannot be read.
using VelPLMMeshSource = std::function<bool(void* to, std::size_t count, std::size_t offset)>;
// The same for an encoded mesh of size bytes that read hands out, range by
// range, so that the arrays come straight into the mesh's memory without the
// bytes ever being held whole. E_FAIL (mesh untouched) also when read fails.
HRESULT VelDecodePLMMesh(std::size_t size, const VelPLMMeshSource& read, VelPLMMesh& mesh);

// Hands the arrays of a mesh its user is done with to the calling thread's
// next decode, which writes over them instead of taking fresh memory (a
// shape of a million triangles is some 18 MB). mesh is left with arrays of
// unspecified content. The thread keeps one pair of arrays, the largest
// given, up to 64 MB; larger ones are simply freed.
void VelKeepPLMMeshStorage(VelPLMMesh&& mesh);
