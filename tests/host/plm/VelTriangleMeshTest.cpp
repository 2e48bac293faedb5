/*
 * Tests the sample shapes of VelTriangleMesh and its validity check. A mesh is two flat arrays:
 * three coordinates for each vertex and three vertex indices for each triangle. The shapes need
 * both helpers: one wound inward throughout still passes the edge check, but its volume comes out
 * negative.
 */
#include "VelTriangleMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace {

// The signed volume enclosed,, positive for outward winding.
double SignedVolume(const VelTriangleMesh& mesh) {
  // Each term is six times the signed volume of the tetrahedron from the origin to one triangle.
  // In a closed mesh the parts outside cancel, wherever the origin lies. Indices are used
  // unchecked, so they must be in range.
  double sum = 0.0;
  for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
    const float* a = &mesh.vertices[3 * mesh.triangles[3 * t]];
    const float* b = &mesh.vertices[3 * mesh.triangles[3 * t + 1]];
    const float* c = &mesh.vertices[3 * mesh.triangles[3 * t + 2]];
    sum += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return sum / 6.0;
}

// A closed, consistently wound mesh uses each directed edge once, and its
// reverse once.
bool IsClosedAndConsistent(const VelTriangleMesh& mesh) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
  for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
    for (int k = 0; k < 3; ++k) {
      // The modulo closes the triangle: corners 0, 1, 2 give the edges 0-1, 1-2 and 2-0.
      ++edges[{mesh.triangles[3 * t + k], mesh.triangles[3 * t + (k + 1) % 3]}];
    }
  }
  for (const auto& [edge, count] : edges) {
    // A count of 2 means that two triangles run along the edge in the same direction, so one is
    // wound the other way. A missing reverse means a gap.
    if (count != 1) return false;
    const auto reverse = edges.find({edge.second, edge.first});
    if (reverse == edges.end() || reverse->second != 1) return false;
  }
  return true;
}

TEST(VelTriangleMeshTest, SampleShapesAreClosedOutwardAndOfTheirVolume) {
  // Guards against a face wound inward or a gap, which shades and crops wrong.
  const double pi = 3.14159265358979323846;
  const int segments = 48;
  // The area of the 48-sided polygon, about 12.531, not of the circle, about 12.566. Over the
  // height of 5 the two differ by about 0.18, far beyond the tolerance of 1e-4.
  const double polygonArea = 0.5 * segments * 4.0 * std::sin(2.0 * pi / segments);  // radius 2
  const struct {
    std::string name;
    VelTriangleMesh mesh;
    std::size_t triangles;
    double volume;
  } cases[] = {
      {"box", VelTriangleMesh::Box(3.0f, 2.0f, 1.0f), 12, 6.0},
      {"cylinder", VelTriangleMesh::Cylinder(2.0f, 5.0f, segments), 4 * segments, polygonArea * 5.0},
      {"L-bracket", VelTriangleMesh::LBracket(4.0f, 3.0f, 0.5f, 2.0f), 20, (4.0 * 0.5 + 0.5 * 2.5) * 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.mesh.IsValid());
    EXPECT_EQ(c.mesh.TriangleCount(), c.triangles);
    EXPECT_TRUE(IsClosedAndConsistent(c.mesh));
    EXPECT_NEAR(SignedVolume(c.mesh), c.volume, 1e-4);
  }
}

TEST(VelTriangleMeshTest, CylinderTakesAtLeastThreeSegments) {
  // One segment is raised to three, and at four triangles a segment that makes 12.
  EXPECT_EQ(VelTriangleMesh::Cylinder(1.0f, 1.0f, 1).TriangleCount(), 12u);
}

TEST(VelTriangleMeshTest, ValidityChecksEntriesIndicesAndCoordinates) {
  const VelTriangleMesh good = VelTriangleMesh::Box(1.0f, 1.0f, 1.0f);
  // The box has 8 vertices and 12 triangles, so 8 is the first index out of range. One entry more
  // gives 37 indices or 25 coordinates, neither a multiple of 3.
  const struct {
    std::string name;
    void (*spoil)(VelTriangleMesh&);
  } cases[] = {
      {"index past the last vertex", [](VelTriangleMesh& m) { m.triangles[4] = 8; }},
      {"partial triangle", [](VelTriangleMesh& m) { m.triangles.push_back(0); }},
      {"partial vertex", [](VelTriangleMesh& m) { m.vertices.push_back(0.0f); }},
      {"not a number", [](VelTriangleMesh& m) { m.vertices[5] = std::nanf(""); }},
      {"infinite", [](VelTriangleMesh& m) { m.vertices[0] = INFINITY; }},
  };
  EXPECT_TRUE(good.IsValid());
  // An empty mesh has no entry that could be wrong, so it counts as valid.
  EXPECT_TRUE(VelTriangleMesh{}.IsValid());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row spoils a fresh copy, so exactly one defect is tested at a time.
    VelTriangleMesh mesh = good;
    c.spoil(mesh);
    EXPECT_FALSE(mesh.IsValid());
  }
}

}  // namespace
