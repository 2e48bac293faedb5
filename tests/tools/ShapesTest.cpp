// 3D shapes in and out of the tool: the up axis of a mesh file, and the
// files that opening a node's state writes.
#include "ToolTestFixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using ShapesTest = DesignmapToolTest;

std::string ObjText(const VelTriangleMesh& shape) {
  std::string text;
  char line[96];
  for (std::size_t v = 0; v < shape.VertexCount(); ++v) {
    std::snprintf(line, sizeof line, "v %g %g %g\n", shape.vertices[3 * v], shape.vertices[3 * v + 1],
                  shape.vertices[3 * v + 2]);
    text += line;
  }
  for (std::size_t t = 0; t < shape.TriangleCount(); ++t) {
    std::snprintf(line, sizeof line, "f %u %u %u\n", shape.triangles[3 * t] + 1, shape.triangles[3 * t + 1] + 1,
                  shape.triangles[3 * t + 2] + 1);
    text += line;
  }
  return text;
}

// Six times the volume the shape encloses: above 0 when its triangles wind
// counter-clockwise seen from outside, below 0 for a mirrored shape.
double SignedVolume(const VelTriangleMesh& shape) {
  double volume = 0;
  for (std::size_t t = 0; t < shape.TriangleCount(); ++t) {
    const float* a = &shape.vertices[3 * static_cast<std::size_t>(shape.triangles[3 * t])];
    const float* b = &shape.vertices[3 * static_cast<std::size_t>(shape.triangles[3 * t + 1])];
    const float* c = &shape.vertices[3 * static_cast<std::size_t>(shape.triangles[3 * t + 2])];
    volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
              a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return volume;
}

std::array<float, 6> Bounds(const VelTriangleMesh& shape) {
  std::array<float, 6> bounds = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
  for (std::size_t v = 0; v < shape.VertexCount(); ++v) {
    for (int c = 0; c < 3; ++c) {
      bounds[c] = std::min(bounds[c], shape.vertices[3 * v + c]);
      bounds[3 + c] = std::max(bounds[3 + c], shape.vertices[3 * v + c]);
    }
  }
  return bounds;
}

// The triangles as corner coordinates, each begun at its smallest corner
// (which keeps its winding), sorted: equal for the same shape however its
// vertices are numbered.
std::vector<std::array<float, 9>> Triangles(const VelTriangleMesh& shape) {
  std::vector<std::array<float, 9>> triangles;
  for (std::size_t t = 0; t < shape.TriangleCount(); ++t) {
    std::array<std::array<float, 3>, 3> corners;
    for (int k = 0; k < 3; ++k) {
      const std::size_t vertex = shape.triangles[3 * t + k];
      for (int c = 0; c < 3; ++c) corners[k][c] = shape.vertices[3 * vertex + c];
    }
    const int first = static_cast<int>(std::min_element(corners.begin(), corners.end()) - corners.begin());
    std::array<float, 9> triangle;
    for (int k = 0; k < 3; ++k) {
      for (int c = 0; c < 3; ++c) triangle[3 * k + c] = corners[(first + k) % 3][c];
    }
    triangles.push_back(triangle);
  }
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

TEST_F(ShapesTest, AYUpFileStandsUpRightWayRoundAndOpenedStatesReadBackAsTheirShapes) {
  // Guards against a turn to Z up that mirrors the part (its faces would
  // then point inwards), and against shape files written with other
  // triangles than the state holds.
  Ok({"init"});
  Ok({"person", "add", "ada", "--name", "Ada Lovelace"});
  // A post 10 high along Y, as a modelling tool writes it.
  const VelTriangleMesh post = VelTriangleMesh::Box(2, 10, 1);
  WriteFile(dir.File("post.obj"), ObjText(post));
  Ok({"product", "add", "post", "--shape", dir.File("post.obj"), "--up", "y"});
  const VelTriangleMesh stored = StoredShape("post");
  EXPECT_EQ(Bounds(stored), (std::array<float, 6>{0, -1, 0, 2, 0, 10}));
  EXPECT_GT(SignedVolume(stored), 0);
  EXPECT_NEAR(SignedVolume(stored), SignedVolume(post), 1e-3);

  // The first state frozen, then the shape changed: each opened state is
  // written as the shape it holds, in either format.
  Ok({"point", "post", "--title", "First"});
  Ok({"product", "edit", "post", "--scale", "1,1,2", "--add", "tab"});
  const nlohmann::json node = Json({"map", "node", "post", "1"});
  const VelTriangleMesh first = StoredShape("post", node["repTime"].get<std::string>());
  const VelTriangleMesh current = StoredShape("post");
  EXPECT_EQ(Triangles(first), Triangles(stored));
  Ok({"map", "open", "post", "1", dir.File("first.stl")});
  Ok({"map", "open", "post", "2", dir.File("current.obj")});
  Ok({"product", "add", "first", "--shape", dir.File("first.stl")});
  Ok({"product", "add", "current", "--shape", dir.File("current.obj")});
  EXPECT_EQ(Triangles(StoredShape("first")), Triangles(first));
  EXPECT_EQ(Triangles(StoredShape("current")), Triangles(current));
  EXPECT_NE(Triangles(current), Triangles(first));

  // An existing file is replaced only when asked.
  const ToolResult refused = Run({"map", "open", "post", "2", dir.File("first.stl")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(Triangles(StoredShape("first")), Triangles(first));
  Ok({"map", "open", "post", "2", dir.File("first.stl"), "--force"});
  Ok({"product", "edit", "first", "--shape", dir.File("first.stl")});
  EXPECT_EQ(Triangles(StoredShape("first")), Triangles(current));
}

}  // namespace
