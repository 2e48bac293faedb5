// 3D shapes in files: reading a mesh file for a product's shape, and
// writing a shape as STL or OBJ.
#pragma once

#include "VelTriangleMesh.h"

#include <string>

// Which axis of a file points up. The PLM shape has Z up, as CAD files do;
// files from modelling tools often have Y up.
enum class UpAxis { Z, Y };

// Parses "z" or "y"; throws a usage failure otherwise.
UpAxis ParseUpAxis(const std::string& text);

// Reads the mesh file at path (STL, OBJ, PLY, OFF and the other formats the
// mesh import reads) and turns a Y-up file's shape so that Z is up. Shows
// progress on a terminal while a large file is read. Throws ToolFailure
// naming the file and what is wrong with it.
VelTriangleMesh ReadShapeFile(const std::string& path, UpAxis up);

// The file formats a shape can be written to, told by the file's name.
enum class ShapeFormat { Stl, Obj };
// The format of path by its extension (".stl" or ".obj", any case); throws
// a usage failure for any other.
ShapeFormat ShapeFormatOf(const std::string& path);

// Writes shape to path (a binary STL, or an OBJ), replacing the file only
// when replace is true. The file appears whole or not at all: it is written
// beside its place and moved there. Throws ToolFailure.
void WriteShapeFile(const VelTriangleMesh& shape, const std::string& path, ShapeFormat format, bool replace);

// Turns a Y-up shape so that Z is up (a quarter turn about X: y becomes z,
// z becomes -y), keeping each triangle's winding.
void TurnYUpToZUp(VelTriangleMesh& shape);
