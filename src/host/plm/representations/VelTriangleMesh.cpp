#include "VelTriangleMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

std::uint32_t AddVertex(VelTriangleMesh& mesh, float x, float y, float z) {
  const auto index = static_cast<std::uint32_t>(mesh.VertexCount());
  mesh.vertices.insert(mesh.vertices.end(), {x, y, z});
  return index;
}

void AddTriangle(VelTriangleMesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  mesh.triangles.insert(mesh.triangles.end(), {a, b, c});
}

// a, b, c, d counter-clockwise seen from outside.
void AddQuad(VelTriangleMesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  AddTriangle(mesh, a, b, c);
  AddTriangle(mesh, a, c, d);
}

}  // namespace

bool VelTriangleMesh::IsValid() const {
  if (vertices.size() % 3 != 0 || triangles.size() % 3 != 0) return false;
  // Both checks run over every value without an early exit, so that the
  // compiler can check many at a time: a mesh may hold millions.
  bool finite = true;
  for (float coordinate : vertices) finite &= std::fabs(coordinate) <= std::numeric_limits<float>::max();
  if (!finite) return false;
  std::uint32_t largest = 0;
  for (std::uint32_t index : triangles) largest = std::max(largest, index);
  return triangles.empty() || largest < VertexCount();
}

VelTriangleMesh VelTriangleMesh::Box(float sizeX, float sizeY, float sizeZ) {
  VelTriangleMesh mesh;
  // Corner i has x from bit 0, y from bit 1, z from bit 2.
  for (int i = 0; i < 8; ++i) {
    AddVertex(mesh, (i & 1) ? sizeX : 0.0f, (i & 2) ? sizeY : 0.0f, (i & 4) ? sizeZ : 0.0f);
  }
  AddQuad(mesh, 0, 2, 3, 1);  // bottom
  AddQuad(mesh, 4, 5, 7, 6);  // top
  AddQuad(mesh, 0, 1, 5, 4);  // front (-Y)
  AddQuad(mesh, 2, 6, 7, 3);  // back (+Y)
  AddQuad(mesh, 0, 4, 6, 2);  // left (-X)
  AddQuad(mesh, 1, 3, 7, 5);  // right (+X)
  return mesh;
}

VelTriangleMesh VelTriangleMesh::Cylinder(float radius, float height, int segments) {
  if (segments < 3) segments = 3;
  const auto n = static_cast<std::uint32_t>(segments);
  VelTriangleMesh mesh;
  const double step = 2.0 * 3.14159265358979323846 / segments;
  for (std::uint32_t i = 0; i < n; ++i) {
    AddVertex(mesh, static_cast<float>(radius * std::cos(step * i)),
              static_cast<float>(radius * std::sin(step * i)), 0.0f);
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    AddVertex(mesh, mesh.vertices[3 * i], mesh.vertices[3 * i + 1], height);
  }
  const std::uint32_t bottomCentre = AddVertex(mesh, 0.0f, 0.0f, 0.0f);
  const std::uint32_t topCentre = AddVertex(mesh, 0.0f, 0.0f, height);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t next = (i + 1) % n;
    AddQuad(mesh, i, next, n + next, n + i);
    AddTriangle(mesh, bottomCentre, next, i);
    AddTriangle(mesh, topCentre, n + i, n + next);
  }
  return mesh;
}

VelTriangleMesh VelTriangleMesh::LBracket(float width, float height, float thickness, float depth) {
  // The L profile in the XZ plane, counter-clockwise seen from the front
  // (-Y). Every point is seen from the outer corner, so a fan from it fills
  // the profile.
  const float profile[6][2] = {{0.0f, 0.0f},           {width, 0.0f},     {width, thickness},
                               {thickness, thickness}, {thickness, height}, {0.0f, height}};
  VelTriangleMesh mesh;
  for (const auto& point : profile) AddVertex(mesh, point[0], 0.0f, point[1]);
  for (const auto& point : profile) AddVertex(mesh, point[0], depth, point[1]);
  const std::uint32_t n = 6;
  for (std::uint32_t i = 1; i + 1 < n; ++i) {
    AddTriangle(mesh, 0, i, i + 1);              // front
    AddTriangle(mesh, n, n + i + 1, n + i);      // back
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t next = (i + 1) % n;
    AddQuad(mesh, i, n + i, n + next, next);
  }
  return mesh;
}
