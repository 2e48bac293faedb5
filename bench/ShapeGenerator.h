// Generated 3D shapes for the shape, picture and import rows: closed
// meshes of a given number of triangles, and binary STL files of them.
#pragma once

#include "VelTriangleMesh.h"

#include <string>

// A torus of about triangles triangles (an even number, at least 8): a ring
// of segments around the Z axis, each a circle of sides faces, every vertex
// shared by the six triangles around it, wound counter-clockwise seen from
// outside. It has triangles / 2 vertices. Made once per count and kept.
const VelTriangleMesh& TorusOfTriangles(unsigned int triangles);

// Writes mesh as a binary STL file (80-byte header, triangle count, then per
// triangle its normal, three corners and a zero attribute word). False when
// the file cannot be written.
bool WriteBinaryStl(const std::string& path, const VelTriangleMesh& mesh);
