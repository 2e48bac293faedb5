// The yardstick of the import row: a plain binary STL reader, as a program
// that needs nothing else would write it. It reads the whole file, then
// joins corners at the same position with one hash map, by the rules of
// the mesh import: a vertex per position (-0 and +0 are one), numbered in
// the order the triangles first use them; triangles with fewer than three
// distinct corners are left out.
#pragma once

#include "VelTriangleMesh.h"

#include <string>

// Reads the binary STL file at path into mesh. False, mesh untouched, when
// the file cannot be read, its size is not that of its triangle count, it
// holds a coordinate that is not finite, or no triangle is left.
bool ReadBinaryStlPlainly(const std::string& path, VelTriangleMesh& mesh);
