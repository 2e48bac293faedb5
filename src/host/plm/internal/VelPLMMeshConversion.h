// The one conversion between the two forms of a shape's triangle mesh
// (internal): VelTriangleMesh, which the renderer and the tool use, and
// VelPLMMesh, the form the PLM database keeps. Both hold the same arrays
// (three coordinates per vertex, three vertex indices per triangle), so the
// conversion copies them unchanged, or moves them from a mesh that is not
// needed any more (a shape of a million triangles is some 18 MB).
#pragma once

#include "VelPLMMesh.h"
#include "VelTriangleMesh.h"

#include <utility>

inline VelPLMMesh VelToPLMMesh(const VelTriangleMesh& mesh) {
  VelPLMMesh stored;
  stored.vertices = mesh.vertices;
  stored.indices = mesh.triangles;
  return stored;
}

inline VelTriangleMesh VelToTriangleMesh(const VelPLMMesh& mesh) {
  VelTriangleMesh shape;
  shape.vertices = mesh.vertices;
  shape.triangles = mesh.indices;
  return shape;
}

inline VelPLMMesh VelToPLMMesh(VelTriangleMesh&& mesh) {
  VelPLMMesh stored;
  stored.vertices = std::move(mesh.vertices);
  stored.indices = std::move(mesh.triangles);
  return stored;
}

inline VelTriangleMesh VelToTriangleMesh(VelPLMMesh&& mesh) {
  VelTriangleMesh shape;
  shape.vertices = std::move(mesh.vertices);
  shape.triangles = std::move(mesh.indices);
  return shape;
}
