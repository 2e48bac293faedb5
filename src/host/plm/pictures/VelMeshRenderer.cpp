#include "VelMeshRenderer.h"

#include "VelMeshRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace {

struct Vec3 {
  double x, y, z;
};

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(double s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalized(const Vec3& a) {
  const double length = std::sqrt(Dot(a, a));
  return length > 0.0 ? (1.0 / length) * a : Vec3{0.0, 0.0, 0.0};
}

// The view: toward the viewer, and the page's right and up, in model space.
const Vec3 kToViewer = Normalized({1.0, -1.0, 1.0});
const Vec3 kRight = Normalized({1.0, 1.0, 0.0});
const Vec3 kUp = Cross(kRight, -1.0 * kToViewer);
// From the upper left, mostly from the front: the top is the brightest face
// of a box, its right side the darkest.
const Vec3 kLight = Normalized(-0.2 * kRight + 0.4 * kUp + 1.0 * kToViewer);
constexpr double kAmbient = 0.35;

// Vertices of drawn triangles lie inside the picture; clamping the others
// (no triangle uses them) keeps their conversion defined.
constexpr double kFixedLimit = 1 << 24;

std::int32_t ToFixed(double pixels) {
  const double fixed =
      std::max(-kFixedLimit, std::min(kFixedLimit, pixels * static_cast<double>(VelMeshRasterizer::kSubPixels)));
  // Nearest for the vertices in the picture, which are never negative.
  return static_cast<std::int32_t>(fixed + 0.5);
}

// Places the used vertices of mesh on the page of a width by height
// picture, the part centred and scaled to fill it less the margin; false,
// with nothing placed, when the mesh is not valid (VelTriangleMesh::IsValid).
// The checks ride on the passes the placing makes anyway, as a large mesh
// takes longer to read from memory than to check.
bool Place(const VelTriangleMesh& mesh, int width, int height, std::vector<VelPageVertex>& page) {
  if (mesh.vertices.size() % 3 != 0 || mesh.triangles.size() % 3 != 0) return false;
  // Only the vertices that triangles use count for the fit.
  std::vector<std::uint8_t> used(mesh.VertexCount(), 0);
  for (std::uint32_t index : mesh.triangles) {
    if (index >= used.size()) return false;
    used[index] = 1;
  }
  const auto project = [&mesh](std::size_t i) {
    const Vec3 p{mesh.vertices[3 * i], mesh.vertices[3 * i + 1], mesh.vertices[3 * i + 2]};
    return Vec3{Dot(p, kRight), Dot(p, kUp), Dot(p, kToViewer)};
  };
  bool finite = true;
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
  double minY = minX, maxY = -minX, minDepth = minX, maxDepth = -minX;
  for (std::size_t i = 0; i < used.size(); ++i) {
    for (int k = 0; k < 3; ++k) finite &= std::fabs(mesh.vertices[3 * i + k]) <= std::numeric_limits<float>::max();
    if (!used[i]) continue;
    const Vec3 p = project(i);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
    minDepth = std::min(minDepth, p.z);
    maxDepth = std::max(maxDepth, p.z);
  }
  if (!finite) return false;
  if (mesh.IsEmpty()) return true;

  const double margin = VelMeshRenderer::kMarginFraction * std::min(width, height);
  const double roomX = std::max(1.0, width - 2.0 * margin);
  const double roomY = std::max(1.0, height - 2.0 * margin);
  const double spanX = maxX - minX, spanY = maxY - minY;
  double scale = 1.0;  // a part seen as one point
  if (spanX > 0.0 && spanY > 0.0) {
    scale = std::min(roomX / spanX, roomY / spanY);
  } else if (spanX > 0.0) {
    scale = roomX / spanX;
  } else if (spanY > 0.0) {
    scale = roomY / spanY;
  }
  const double centreX = 0.5 * (minX + maxX), centreY = 0.5 * (minY + maxY);
  // Depth only orders faces; taken to 0..1 so that a float holds it finely
  // wherever the part lies.
  const double depthRange = maxDepth - minDepth;
  const double depthScale = depthRange > 0.0 ? 1.0 / depthRange : 0.0;

  page.assign(used.size(), VelPageVertex{0, 0, 0.0f});
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (!used[i]) continue;
    const Vec3 p = project(i);
    // To pixels: y grows downward.
    page[i] = {ToFixed(0.5 * width + scale * (p.x - centreX)), ToFixed(0.5 * height - scale * (p.y - centreY)),
               static_cast<float>((p.z - minDepth) * depthScale)};
  }
  return true;
}

}  // namespace

HRESULT VelMeshRenderer::Render(const VelTriangleMesh& mesh, int width, int height, VelPixelImage*& image) {
  image = nullptr;
  if (width < 1 || height < 1 || width > VelPixelImage::kMaxSide || height > VelPixelImage::kMaxSide) {
    return E_INVALIDARG;
  }
  std::vector<VelPageVertex> page;
  try {
    if (!Place(mesh, width, height, page)) return E_INVALIDARG;
  } catch (const std::bad_alloc&) {
    // Out of memory before the whole mesh was looked at: a mesh that is not
    // valid still says so.
    return mesh.IsValid() ? E_OUTOFMEMORY : E_INVALIDARG;
  }

  VelPixelImage* canvas = nullptr;
  const HRESULT created = VelPixelImage::Create(width, height, kBackground, canvas);
  if (FAILED(created)) return created;
  VelPixelImage_var held = VelPixelImage_var::Adopt(canvas);
  if (mesh.IsEmpty()) {
    image = held.Detach();
    return S_OK;
  }

  try {
    const VelFlatShading shading{{kToViewer.x, kToViewer.y, kToViewer.z},
                                 {kLight.x, kLight.y, kLight.z},
                                 kAmbient,
                                 {kPartColour.r, kPartColour.g, kPartColour.b}};
    VelMeshRasterizer rasterizer(width, height, held->Data());
    rasterizer.Draw(mesh.triangles, page, mesh.vertices, shading);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  image = held.Detach();
  return S_OK;
}
