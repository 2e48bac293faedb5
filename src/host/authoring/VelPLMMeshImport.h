// VelPLMMeshImport: reads a mesh file into a VelTriangleMesh, for the 3D
// shape of a product (the fixture and the designmap tool).
//
// Every format that the mesh import library reads is accepted (STL in ASCII
// and binary form, OBJ, PLY, OFF, Collada, glTF, ...; the format is told by
// the file's name and content). The result is one triangle mesh:
//   - every mesh of the file's scene is taken, each placed by the transforms
//     of the nodes that hold it (a mesh held by two nodes comes twice);
//   - polygons are cut into triangles; points and lines are left out, and so
//     are triangles that have fewer than three distinct corners;
//   - vertices at the same position are one vertex (whatever their normals,
//     colours or texture coordinates), numbered in the order the triangles
//     first use them; a vertex that no triangle uses is left out.
// Coordinates are taken as the file holds them: no unit scaling and no change
// of the up axis.
#pragma once

#include "VelHRESULT.h"
#include "VelAuthoringExport.h"
#include "VelTriangleMesh.h"
#include "VelUnicodeString.h"

#include <string>

class DESIGNMAP_AUTHORING_API VelPLMMeshImport {
 public:
  // Reads the file at path (a host path: backslashes are separators too)
  // into mesh. S_OK with error empty. E_FAIL, with mesh untouched and error
  // saying why, when the file is missing or is no regular file, when it
  // cannot be read or parsed, when no reader takes it, and when its scene
  // holds no triangle or a coordinate that is not finite.
  static HRESULT ImportMeshFile(const VelUnicodeString& path, VelTriangleMesh& mesh, std::string& error);
};
