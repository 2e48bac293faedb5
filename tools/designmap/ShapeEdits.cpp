/*
 * Makes the sample meshes by name, adds a boss or a tab to a mesh, and scales a mesh by factors
 * read from text. The edits change the caller's mesh in place. A feature is sized and placed from
 * the mesh's bounds, then its triangles are appended beside the existing ones; nothing is cut or
 * merged, so the two surfaces merely touch or overlap. Unknown names and bad factors end in
 * FailUsage.
 */
#include "ShapeEdits.h"

#include "ToolText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Appends part to shape, moved by offset.
void Append(VelTriangleMesh& shape, const VelTriangleMesh& part, const float offset[3]) {
  // Taken before the loop adds vertices: the part's indices count from 0, so each must be shifted
  // by the number of vertices the shape already had.
  const auto first = static_cast<std::uint32_t>(shape.VertexCount());
  for (std::size_t v = 0; v < part.VertexCount(); ++v) {
    for (int c = 0; c < 3; ++c) shape.vertices.push_back(part.vertices[3 * v + c] + offset[c]);
  }
  for (std::uint32_t index : part.triangles) shape.triangles.push_back(first + index);
}

// The height of the shape's top surface above (x, y): the highest point at
// which a triangle covers it; the top of the bounds when none does.
float TopAt(const VelTriangleMesh& shape, float x, float y, float fallback) {
  bool found = false;
  float top = 0;
  for (std::size_t t = 0; t < shape.TriangleCount(); ++t) {
    const float* p[3];
    for (int k = 0; k < 3; ++k) p[k] = &shape.vertices[3 * static_cast<std::size_t>(shape.triangles[3 * t + k])];
    const double d = (p[1][1] - p[2][1]) * (p[0][0] - p[2][0]) + (p[2][0] - p[1][0]) * (p[0][1] - p[2][1]);
    if (std::fabs(d) < 1e-12) continue;  // seen edge-on from above
    // Weights of the three corners at (x, y), summing to 1; a negative one means the point lies
    // outside, a zero one that it is on an edge, which counts as covered. For corners (0,0),
    // (4,0), (0,4) and the point (1,1), d is 16 and the weights are 0.5, 0.25, 0.25.
    const double a = ((p[1][1] - p[2][1]) * (x - p[2][0]) + (p[2][0] - p[1][0]) * (y - p[2][1])) / d;
    const double b = ((p[2][1] - p[0][1]) * (x - p[2][0]) + (p[0][0] - p[2][0]) * (y - p[2][1])) / d;
    const double c = 1 - a - b;
    if (a < 0 || b < 0 || c < 0) continue;
    const float z = static_cast<float>(a * p[0][2] + b * p[1][2] + c * p[2][2]);
    if (!found || z > top) top = z;
    found = true;
  }
  return found ? top : fallback;
}

}  // namespace

std::vector<std::string> SampleShapeNames() { return {"bracket", "box", "cylinder"}; }

VelTriangleMesh SampleShape(const std::string& name) {
  if (name == "bracket") return VelTriangleMesh::LBracket(40, 30, 4, 20);
  if (name == "box") return VelTriangleMesh::Box(40, 30, 20);
  if (name == "cylinder") return VelTriangleMesh::Cylinder(15, 30, 48);
  FailUsage("UnknownSample", {name, Joined(SampleShapeNames())});
}

std::vector<std::string> FeatureNames() { return {"boss", "tab"}; }

ShapeBounds BoundsOf(const VelTriangleMesh& shape) {
  ShapeBounds bounds;
  for (int c = 0; c < 3; ++c) {
    // Starts inverted so that the first vertex sets both ends; a shape without vertices keeps min
    // above max, which is why AddFeature turns empty shapes away first.
    bounds.min[c] = std::numeric_limits<float>::max();
    bounds.max[c] = std::numeric_limits<float>::lowest();
  }
  for (std::size_t v = 0; v < shape.VertexCount(); ++v) {
    for (int c = 0; c < 3; ++c) {
      bounds.min[c] = std::min(bounds.min[c], shape.vertices[3 * v + c]);
      bounds.max[c] = std::max(bounds.max[c], shape.vertices[3 * v + c]);
    }
  }
  return bounds;
}

void AddFeature(VelTriangleMesh& shape, const std::string& name) {
  if (name != "boss" && name != "tab") FailUsage("UnknownFeature", {name, Joined(FeatureNames())});
  if (shape.IsEmpty()) Fail("EmptyShape");
  const ShapeBounds b = BoundsOf(shape);
  const float size[3] = {b.max[0] - b.min[0], b.max[1] - b.min[1], b.max[2] - b.min[2]};
  // The floor keeps a flat shape from giving a feature of no size.
  const float smallest = std::max(std::min(size[0], size[1]), 1e-3f);
  if (name == "boss") {
    const float radius = 0.2f * smallest;
    // At least as high as its radius, so it stays visible on a thin plate: bounds of 40 x 30 x 10
    // give radius 6 and height 6, not 3.
    const float height = std::max(0.3f * size[2], radius);
    const float x = b.min[0] + size[0] / 2, y = b.min[1] + size[1] / 2;
    const float at[3] = {x, y, TopAt(shape, x, y, b.max[2])};
    Append(shape, VelTriangleMesh::Cylinder(radius, height, 32), at);
  } else {
    const float length = std::max(0.4f * size[0], 1e-3f);
    const float thickness = std::max(0.1f * size[2], 1e-3f);
    const float width = std::max(0.5f * size[1], 1e-3f);
    // Against the high x side, centred in y, level with the bottom. Bounds of 40 x 30 x 20 give a
    // tab 16 long, 15 wide and 2 thick, starting 7.5 in from the low y side.
    const float at[3] = {b.max[0], b.min[1] + (size[1] - width) / 2, b.min[2]};
    Append(shape, VelTriangleMesh::Box(length, width, thickness), at);
  }
}

ShapeScale ParseScale(const std::string& text) {
  double values[3];
  int count = 0;
  const char* at = text.c_str();
  while (count < 3) {
    char* end = nullptr;
    const double value = std::strtod(at, &end);
    // end == at means no number was read, as for empty text or "1,,2".
    if (end == at || !std::isfinite(value) || value <= 0 || value > 1e6) FailUsage("BadScale", {text});
    values[count++] = value;
    if (*end == '\0') break;
    if (*end != ',') FailUsage("BadScale", {text});
    at = end + 1;
  }
  if (*at == '\0' && count == 0) FailUsage("BadScale", {text});
  ShapeScale scale;
  if (count == 1) {
    scale.x = scale.y = scale.z = values[0];
  } else if (count == 3) {
    scale.x = values[0];
    scale.y = values[1];
    scale.z = values[2];
  } else {
    FailUsage("BadScale", {text});
  }
  return scale;
}

void ScaleShape(VelTriangleMesh& shape, const ShapeScale& factors) {
  // Scales about the origin, not the shape's centre, so a shape away from it also moves: x from 10
  // to 20 becomes 20 to 40 at factor 2.
  const double f[3] = {factors.x, factors.y, factors.z};
  for (std::size_t v = 0; v < shape.VertexCount(); ++v) {
    for (int c = 0; c < 3; ++c) shape.vertices[3 * v + c] = static_cast<float>(shape.vertices[3 * v + c] * f[c]);
  }
}
