// The one conversion between the two forms of a shape's triangle mesh
// (internal): VelTriangleMesh, which the renderer and the tool use, and
// VelPLMMesh, the form the PLM database keeps. Both hold the same arrays
// (three coordinates per vertex, three vertex indices per triangle), so the
// conversion copies them unchanged.
#pragma once

#include "VelPLMMesh.h"
#include "VelTriangleMesh.h"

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
