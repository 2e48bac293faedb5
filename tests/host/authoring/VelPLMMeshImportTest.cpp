#include "TempDir.h"

#include "VelPLMMeshImport.h"
#include "VelTriangleMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Point = std::array<float, 3>;
using Triangle = std::array<Point, 3>;

Point VertexAt(const VelTriangleMesh& mesh, std::uint32_t index) {
  return {mesh.vertices[3 * index], mesh.vertices[3 * index + 1], mesh.vertices[3 * index + 2]};
}

// The mesh's triangles as corner positions, each turned so that its least
// corner comes first (its winding kept), sorted: two meshes of the same
// triangles give the same list whatever their vertex numbering.
std::vector<Triangle> Triangles(const VelTriangleMesh& mesh) {
  std::vector<Triangle> result;
  for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
    Triangle triangle{VertexAt(mesh, mesh.triangles[3 * t]), VertexAt(mesh, mesh.triangles[3 * t + 1]),
                      VertexAt(mesh, mesh.triangles[3 * t + 2])};
    std::rotate(triangle.begin(), std::min_element(triangle.begin(), triangle.end()), triangle.end());
    result.push_back(triangle);
  }
  std::sort(result.begin(), result.end());
  return result;
}

struct Box {
  Point low;
  Point high;
};

Box BoundsOf(const VelTriangleMesh& mesh) {
  Box box{VertexAt(mesh, 0), VertexAt(mesh, 0)};
  for (std::uint32_t v = 0; v < mesh.VertexCount(); ++v) {
    for (int k = 0; k < 3; ++k) {
      box.low[k] = std::min(box.low[k], mesh.vertices[3 * v + k]);
      box.high[k] = std::max(box.high[k], mesh.vertices[3 * v + k]);
    }
  }
  return box;
}

// The box sample shape written as an ASCII STL file: one facet per triangle,
// every corner repeated, as STL keeps them.
std::string AsciiStl(const VelTriangleMesh& mesh) {
  std::ostringstream out;
  out << "solid cube\n";
  for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
    out << "  facet normal 0 0 0\n    outer loop\n";
    for (int k = 0; k < 3; ++k) {
      const Point p = VertexAt(mesh, mesh.triangles[3 * t + k]);
      out << "      vertex " << p[0] << ' ' << p[1] << ' ' << p[2] << "\n";
    }
    out << "    endloop\n  endfacet\n";
  }
  out << "endsolid cube\n";
  return out.str();
}

// The same as a binary STL file: an 80-byte header, the facet count, then
// per facet a normal, three corners and a two-byte attribute (little-endian).
std::string BinaryStl(const VelTriangleMesh& mesh) {
  std::string bytes(80, ' ');
  auto put = [&bytes](const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), size); };
  const auto count = static_cast<std::uint32_t>(mesh.TriangleCount());
  put(&count, 4);
  for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
    const float normal[3] = {0.0f, 0.0f, 0.0f};
    put(normal, sizeof normal);
    for (int k = 0; k < 3; ++k) put(&mesh.vertices[3 * mesh.triangles[3 * t + k]], 3 * sizeof(float));
    const std::uint16_t attribute = 0;
    put(&attribute, 2);
  }
  return bytes;
}

// A quad (cut into two triangles) in one object and a triangle sharing one
// of its edges in another; the line element is no part of the shape.
const char* kObjQuadAndTriangle =
    "# two objects\n"
    "o quad\n"
    "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\n"
    "f 1 2 3 4\n"
    "o roof\n"
    "v 1 2 0.5\n"
    "f 4 3 5\n"
    "l 1 5\n";

// A tetrahedron, its last face given as a quad with a repeated corner: of
// the two triangles it is cut into, the one with two equal corners is
// dropped.
const char* kPlyTetrahedron =
    "ply\n"
    "format ascii 1.0\n"
    "element vertex 4\n"
    "property float x\nproperty float y\nproperty float z\n"
    "element face 4\n"
    "property list uchar int vertex_indices\n"
    "end_header\n"
    "0 0 0\n3 0 0\n0 4 0\n0 0 5\n"
    "3 0 2 1\n"
    "3 0 1 3\n"
    "3 0 3 2\n"
    "4 1 2 3 3\n";

const char* kOffQuad =
    "OFF\n"
    "4 1 0\n"
    "-1 -1 0\n1 -1 0\n1 1 0\n-1 1 0\n"
    "4 0 1 2 3\n";

// One triangle held by two nodes, moved by 10 along X and by 5 along Z, with
// the file's up axis Z (kept as it is).
const char* kColladaTwoInstances = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><up_axis>Z_UP</up_axis></asset>
  <library_geometries>
    <geometry id="tri" name="tri">
      <mesh>
        <source id="tri-pos">
          <float_array id="tri-pos-array" count="9">0 0 0 1 0 0 0 1 0</float_array>
          <technique_common>
            <accessor source="#tri-pos-array" count="3" stride="3">
              <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <vertices id="tri-vtx"><input semantic="POSITION" source="#tri-pos"/></vertices>
        <triangles count="1"><input semantic="VERTEX" source="#tri-vtx" offset="0"/><p>0 1 2</p></triangles>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="scene" name="scene">
      <node id="a" name="a"><translate>10 0 0</translate><instance_geometry url="#tri"/></node>
      <node id="b" name="b"><translate>0 0 5</translate><instance_geometry url="#tri"/></node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";

TEST(VelPLMMeshImportTest, ReadsEachFormatIntoOneJoinedTriangleMesh) {
  TempDir dir;
  const VelTriangleMesh cube = VelTriangleMesh::Box(2.0f, 3.0f, 4.0f);
  struct Case {
    const char* file;
    std::string content;
    std::size_t vertices;
    std::size_t triangles;
    Box bounds;
  };
  const Case cases[] = {
      {"cube.stl", AsciiStl(cube), 8, 12, {{0, 0, 0}, {2, 3, 4}}},
      {"cube-binary.stl", BinaryStl(cube), 8, 12, {{0, 0, 0}, {2, 3, 4}}},
      {"quad.obj", kObjQuadAndTriangle, 5, 3, {{0, 0, 0}, {2, 2, 0.5f}}},
      {"tetrahedron.ply", kPlyTetrahedron, 4, 4, {{0, 0, 0}, {3, 4, 5}}},
      {"quad.off", kOffQuad, 4, 2, {{-1, -1, 0}, {1, 1, 0}}},
      {"instances.dae", kColladaTwoInstances, 6, 2, {{0, 0, 0}, {11, 1, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dir.Write(c.file, c.content);
    VelTriangleMesh mesh;
    std::string error = "untouched";
    ASSERT_EQ(VelPLMMeshImport::ImportMeshFile(dir.File(c.file).c_str(), mesh, error), S_OK) << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(mesh.IsValid());
    EXPECT_EQ(mesh.VertexCount(), c.vertices);
    EXPECT_EQ(mesh.TriangleCount(), c.triangles);
    const Box bounds = BoundsOf(mesh);
    EXPECT_EQ(bounds.low, c.bounds.low);
    EXPECT_EQ(bounds.high, c.bounds.high);
  }
}

TEST(VelPLMMeshImportTest, KeepsTheTrianglesAndTheirWinding) {
  TempDir dir;
  const VelTriangleMesh cube = VelTriangleMesh::Box(2.0f, 3.0f, 4.0f);
  dir.Write("cube.stl", BinaryStl(cube));
  VelTriangleMesh mesh;
  std::string error;
  ASSERT_EQ(VelPLMMeshImport::ImportMeshFile(dir.File("cube.stl").c_str(), mesh, error), S_OK) << error;
  EXPECT_EQ(Triangles(mesh), Triangles(cube));

  // The quad is cut along one diagonal, both halves wound as the quad, and
  // the second object's triangle is placed on the quad's shared vertices.
  dir.Write("quad.obj", kObjQuadAndTriangle);
  ASSERT_EQ(VelPLMMeshImport::ImportMeshFile(dir.File("quad.obj").c_str(), mesh, error), S_OK) << error;
  const std::vector<Triangle> triangles = Triangles(mesh);
  ASSERT_EQ(triangles.size(), 3u);
  const Triangle roof{Point{0, 1, 0}, Point{2, 1, 0}, Point{1, 2, 0.5f}};
  EXPECT_EQ(std::count(triangles.begin(), triangles.end(), roof), 1);
  for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
    const Point a = VertexAt(mesh, mesh.triangles[3 * t]);
    const Point b = VertexAt(mesh, mesh.triangles[3 * t + 1]);
    const Point c = VertexAt(mesh, mesh.triangles[3 * t + 2]);
    if (a[2] != 0 || b[2] != 0 || c[2] != 0) continue;  // the roof
    const float normalZ = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    EXPECT_GT(normalZ, 0.0f) << "quad half " << t << " turned over";
  }
}

TEST(VelPLMMeshImportTest, JoinsExactlyEqualPositionsInTheOrderTrianglesFirstUseThem) {
  // Guards against a join that tells -0 from +0, or that takes positions a
  // step apart for one.
  TempDir dir;
  dir.Write("zeros.obj",
            "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
            "v -0 -0 0\n"        // the first vertex again
            "v 1.0000001 0 0\n"  // the next float after 1: a vertex of its own
            "f 4 5 3\nf 1 2 3\n");
  VelTriangleMesh mesh;
  std::string error;
  ASSERT_EQ(VelPLMMeshImport::ImportMeshFile(dir.File("zeros.obj").c_str(), mesh, error), S_OK) << error;
  EXPECT_EQ(mesh.vertices, (std::vector<float>{0, 0, 0, 1.0000001f, 0, 0, 0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(mesh.triangles, (std::vector<std::uint32_t>{0, 1, 2, 0, 3, 2}));
  EXPECT_FALSE(std::signbit(mesh.vertices[0]));

  // Enough vertices to outgrow any first guess at the size of the join.
  const VelTriangleMesh cylinder = VelTriangleMesh::Cylinder(1.0f, 1.0f, 3000);
  dir.Write("cylinder.stl", BinaryStl(cylinder));
  ASSERT_EQ(VelPLMMeshImport::ImportMeshFile(dir.File("cylinder.stl").c_str(), mesh, error), S_OK) << error;
  EXPECT_EQ(mesh.VertexCount(), cylinder.VertexCount());
  EXPECT_EQ(Triangles(mesh), Triangles(cylinder));
}

TEST(VelPLMMeshImportTest, TakesHostPathsWithBackslashes) {
  TempDir dir;
  dir.Write("quad.off", kOffQuad);
  VelTriangleMesh mesh;
  std::string error;
  EXPECT_EQ(VelPLMMeshImport::ImportMeshFile((dir.Path() + "\\quad.off").c_str(), mesh, error), S_OK) << error;
  EXPECT_EQ(mesh.TriangleCount(), 2u);
}

// Guards against a failed import that leaves a half-filled mesh or no reason.
TEST(VelPLMMeshImportTest, FailsClearlyAndLeavesTheMeshUntouched) {
  TempDir dir;
  std::string truncated = BinaryStl(VelTriangleMesh::Box(1, 1, 1));
  truncated.resize(84 + 50 * 3);  // the count says 12 facets, 3 follow
  dir.Write("truncated.stl", truncated);
  dir.Write("points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n");
  dir.Write("lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\n");
  dir.Write("empty.ply", "");
  dir.Write("noise.xyz", "this is no mesh at all\n");
  dir.Write("nan.obj", "v 0 0 0\nv nan 0 0\nv 0 1 0\nf 1 2 3\n");
  struct Case {
    std::string path;
    std::string error;  // the whole text, or its start when it ends in "..."
  };
  const Case cases[] = {
      {"", "mesh import: no file was named"},
      {dir.File("missing.stl"), "mesh import: no such file: " + dir.File("missing.stl")},
      {dir.Path(), "mesh import: no such file: " + dir.Path()},
      {dir.File("truncated.stl"), "mesh import: cannot read " + dir.File("truncated.stl") + ": ..."},
      {dir.File("empty.ply"), "mesh import: cannot read " + dir.File("empty.ply") + ": ..."},
      {dir.File("noise.xyz"), "mesh import: cannot read " + dir.File("noise.xyz") + ": ..."},
      {dir.File("points.obj"), "mesh import: cannot read " + dir.File("points.obj") + ": ..."},
      {dir.File("lines.obj"), "mesh import: " + dir.File("lines.obj") + " holds no triangle"},
      {dir.File("nan.obj"), "mesh import: " + dir.File("nan.obj") + " holds a coordinate that is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    VelTriangleMesh mesh = VelTriangleMesh::Box(1, 1, 1);
    const VelTriangleMesh before = mesh;
    std::string error;
    EXPECT_EQ(VelPLMMeshImport::ImportMeshFile(c.path.c_str(), mesh, error), E_FAIL);
    EXPECT_EQ(mesh.vertices, before.vertices);
    EXPECT_EQ(mesh.triangles, before.triangles);
    const std::size_t dots = c.error.rfind("...");
    if (dots != std::string::npos && dots + 3 == c.error.size()) {
      EXPECT_EQ(error.substr(0, dots), c.error.substr(0, dots));
      EXPECT_GT(error.size(), dots) << "no reason given";
    } else {
      EXPECT_EQ(error, c.error);
    }
  }
}

}  // namespace
