/*
 * Builds torus meshes by triangle count and writes a mesh out as binary STL. TorusOfTriangles
 * looks the count up in a function-local map and runs MakeTorus only on the first request, so
 * repeated callers share one mesh. WriteBinaryStl works from the mesh it is given: it computes a
 * normal per triangle and gathers the records in a buffer through PutFloat.
 */
#include "ShapeGenerator.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

VelTriangleMesh MakeTorus(unsigned int triangles) {
  // triangles = 2 * segments * sides, with about twice as many segments
  // around the ring as sides around the tube, so that faces are near square.
  const unsigned int cells = triangles < 8 ? 4 : triangles / 2;
  // For 10000 triangles, cells is 5000 and sides starts at 50, which divides it, giving 100
  // segments. When no larger divisor turns up, sides ends at 2 and an odd cell count loses its
  // remainder: 14 triangles give 7 cells, 3 segments and a mesh of 12.
  unsigned int sides = static_cast<unsigned int>(std::sqrt(cells / 2.0));
  if (sides < 2) sides = 2;
  while (sides > 2 && cells % sides != 0) --sides;
  const unsigned int segments = cells / sides;
  const double ringRadius = 60.0;
  const double tubeRadius = 22.0;
  const double pi = 3.14159265358979323846;

  VelTriangleMesh mesh;
  mesh.vertices.reserve(static_cast<std::size_t>(cells) * 3);
  mesh.triangles.reserve(static_cast<std::size_t>(cells) * 6);
  for (unsigned int s = 0; s < segments; ++s) {
    const double around = 2 * pi * s / segments;
    for (unsigned int t = 0; t < sides; ++t) {
      const double tube = 2 * pi * t / sides;
      const double r = ringRadius + tubeRadius * std::cos(tube);
      mesh.vertices.push_back(static_cast<float>(r * std::cos(around)));
      mesh.vertices.push_back(static_cast<float>(r * std::sin(around)));
      // Adding tubeRadius lifts the ring so that z stays within 0 to 44.
      mesh.vertices.push_back(static_cast<float>(tubeRadius * std::sin(tube) + tubeRadius));
    }
  }
  auto vertex = [&](unsigned int s, unsigned int t) -> std::uint32_t {
    // The modulo joins the last segment and side to the first, closing the surface without
    // duplicate vertices.
    return (s % segments) * sides + (t % sides);
  };
  for (unsigned int s = 0; s < segments; ++s) {
    for (unsigned int t = 0; t < sides; ++t) {
      const std::uint32_t a = vertex(s, t), b = vertex(s + 1, t), c = vertex(s + 1, t + 1), d = vertex(s, t + 1);
      // Going around the ring (s) and then around the tube (t) turns
      // counter-clockwise seen from outside the tube.
      mesh.triangles.insert(mesh.triangles.end(), {a, b, c, a, c, d});
    }
  }
  return mesh;
}

void PutFloat(std::vector<unsigned char>& out, float value) {
  unsigned char bytes[4];
  std::memcpy(bytes, &value, 4);
  out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace

const VelTriangleMesh& TorusOfTriangles(unsigned int triangles) {
  static std::map<unsigned int, std::unique_ptr<VelTriangleMesh>> made;
  std::unique_ptr<VelTriangleMesh>& mesh = made[triangles];
  // The mesh is never replaced or erased, so the returned reference stays valid until the statics
  // are destroyed at exit.
  if (!mesh) mesh = std::make_unique<VelTriangleMesh>(MakeTorus(triangles));
  return *mesh;
}

bool WriteBinaryStl(const std::string& path, const VelTriangleMesh& mesh) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  // A header that does not start with "solid", so no reader takes the file
  // for ASCII STL.
  char header[80] = {};
  std::snprintf(header, sizeof header, "binary STL written by command_bench");
  const std::uint32_t count = static_cast<std::uint32_t>(mesh.TriangleCount());
  bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
            std::fwrite(&count, 4, 1, file) == 1;
  std::vector<unsigned char> chunk;
  // A record is 50 bytes: twelve floats and the two attribute bytes.
  chunk.reserve(50 * 4096);
  for (std::size_t t = 0; ok && t < mesh.TriangleCount(); ++t) {
    const float* p[3];
    for (int k = 0; k < 3; ++k) p[k] = &mesh.vertices[3 * static_cast<std::size_t>(mesh.triangles[3 * t + k])];
    const float ux = p[1][0] - p[0][0], uy = p[1][1] - p[0][1], uz = p[1][2] - p[0][2];
    const float vx = p[2][0] - p[0][0], vy = p[2][1] - p[0][1], vz = p[2][2] - p[0][2];
    float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A triangle without area keeps a zero normal instead of dividing by zero.
    if (length > 0) {
      nx /= length;
      ny /= length;
      nz /= length;
    }
    for (float value : {nx, ny, nz}) PutFloat(chunk, value);
    for (int k = 0; k < 3; ++k) {
      for (int axis = 0; axis < 3; ++axis) PutFloat(chunk, p[k][axis]);
    }
    chunk.push_back(0);
    chunk.push_back(0);
    // The last triangle flushes a partly filled chunk.
    if (chunk.size() >= 50 * 4096 || t + 1 == mesh.TriangleCount()) {
      ok = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
      chunk.clear();
    }
  }
  // fclose comes first so that the file is closed even after a failed write, and an error in its
  // final flush also gives false.
  return std::fclose(file) == 0 && ok;
}
