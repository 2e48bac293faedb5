#include "VelMeshRenderer.h"

#include "VelMeshRasterizer.h"
#include "VelPictureScratch.h"
#include "VelPictureThreads.h"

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

// Vertices of drawn triangles lie inside the picture; the clamp keeps the
// conversion defined whatever the placing's rounding.
constexpr double kFixedLimit = 1 << 24;

std::int32_t ToFixed(double pixels) {
  const double fixed =
      std::max(-kFixedLimit, std::min(kFixedLimit, pixels * static_cast<double>(VelMeshRasterizer::kSubPixels)));
  // Nearest for the vertices in the picture, which are never negative.
  return static_cast<std::int32_t>(fixed + 0.5);
}

struct PlacedVertices {};
struct UsedVertices {};

// The part's extent along the page's right, up and toward the viewer.
struct Extent {
  bool finite = true;
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
  double minY = minX, maxY = -minX, minDepth = minX, maxDepth = -minX;

  void Take(const Extent& other) {
    finite &= other.finite;
    minX = std::min(minX, other.minX);
    maxX = std::max(maxX, other.maxX);
    minY = std::min(minY, other.minY);
    maxY = std::max(maxY, other.maxY);
    minDepth = std::min(minDepth, other.minDepth);
    maxDepth = std::max(maxDepth, other.maxDepth);
  }
};

// Places the used vertices of mesh on the page of a width by height
// picture, the part centred and scaled to fill it less the margin; false,
// with nothing placed, when the mesh is not valid (VelTriangleMesh::IsValid).
// The checks ride on the passes the placing makes anyway, as a large mesh
// takes longer to read from memory than to check. page gets an entry for
// every vertex; those of the vertices no triangle uses are never drawn.
// Each pass is shared among up to threads threads, each on its own range of
// vertices or triangles; the extent is the same however it is split, as
// least and most do not depend on the order they are taken in.
bool Place(const VelTriangleMesh& mesh, int width, int height, int threads, std::vector<VelPageVertex>& page) {
  if (mesh.vertices.size() % 3 != 0 || mesh.triangles.size() % 3 != 0) return false;
  const std::size_t count = mesh.VertexCount();
  const std::size_t corners = mesh.triangles.size();
  constexpr std::size_t kLeastShare = 65536;
  const float* vertices = mesh.vertices.data();
  const std::uint32_t* indices = mesh.triangles.data();

  // Only the vertices that triangles use count for the fit. Threads mark
  // the same vertex at once: each mark is an atomic store of the same
  // value.
  VelPictureScratch<std::uint8_t, UsedVertices> usedScratch;
  std::vector<std::uint8_t>& usedBytes = *usedScratch;
  usedBytes.assign(count, 0);
  std::uint8_t* used = usedBytes.data();
  const int markShares = VelThreadsFor(threads, corners, kLeastShare);
  std::vector<std::uint32_t> largest(static_cast<std::size_t>(markShares), 0);
  VelOnThreads(markShares, [&largest, used, indices, count, corners, markShares](int share) {
    // Only locals in the loop: a byte store may alias anything, so the
    // compiler would read anything else from memory again after each.
    std::uint8_t* const marks = used;
    const std::uint32_t* const from = indices;
    const std::size_t vertexCount = count;
    std::uint32_t most = 0;
    const std::size_t last = VelShareStart(corners, share + 1, markShares);
    for (std::size_t k = VelShareStart(corners, share, markShares); k < last; ++k) {
      const std::uint32_t index = from[k];
      most = std::max(most, index);
      if (index < vertexCount) __atomic_store_n(&marks[index], std::uint8_t{1}, __ATOMIC_RELAXED);
    }
    largest[static_cast<std::size_t>(share)] = most;
  });
  if (corners > 0 && *std::max_element(largest.begin(), largest.end()) >= count) return false;

  const auto project = [vertices](std::size_t i) {
    const Vec3 p{vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]};
    return Vec3{Dot(p, kRight), Dot(p, kUp), Dot(p, kToViewer)};
  };
  const int vertexShares = VelThreadsFor(threads, count, kLeastShare);
  std::vector<Extent> extents(static_cast<std::size_t>(vertexShares));
  VelOnThreads(vertexShares, [&](int share) {
    Extent extent;
    const std::size_t last = VelShareStart(count, share + 1, vertexShares);
    for (std::size_t i = VelShareStart(count, share, vertexShares); i < last; ++i) {
      for (int k = 0; k < 3; ++k) {
        extent.finite &= std::fabs(vertices[3 * i + k]) <= std::numeric_limits<float>::max();
      }
      if (!used[i]) continue;
      const Vec3 p = project(i);
      extent.minX = std::min(extent.minX, p.x);
      extent.maxX = std::max(extent.maxX, p.x);
      extent.minY = std::min(extent.minY, p.y);
      extent.maxY = std::max(extent.maxY, p.y);
      extent.minDepth = std::min(extent.minDepth, p.z);
      extent.maxDepth = std::max(extent.maxDepth, p.z);
    }
    extents[static_cast<std::size_t>(share)] = extent;
  });
  Extent part;
  for (const Extent& extent : extents) part.Take(extent);
  if (!part.finite) return false;
  if (mesh.IsEmpty()) return true;

  const double margin = VelMeshRenderer::kMarginFraction * std::min(width, height);
  const double roomX = std::max(1.0, width - 2.0 * margin);
  const double roomY = std::max(1.0, height - 2.0 * margin);
  const double spanX = part.maxX - part.minX, spanY = part.maxY - part.minY;
  double scale = 1.0;  // a part seen as one point
  if (spanX > 0.0 && spanY > 0.0) {
    scale = std::min(roomX / spanX, roomY / spanY);
  } else if (spanX > 0.0) {
    scale = roomX / spanX;
  } else if (spanY > 0.0) {
    scale = roomY / spanY;
  }
  const double centreX = 0.5 * (part.minX + part.maxX), centreY = 0.5 * (part.minY + part.maxY);
  // Depth only orders faces; taken to 0..1 so that a float holds it finely
  // wherever the part lies.
  const double minDepth = part.minDepth, depthRange = part.maxDepth - part.minDepth;
  const double depthScale = depthRange > 0.0 ? 1.0 / depthRange : 0.0;

  // The entries of unused vertices are left as they are: no triangle
  // reads them.
  page.resize(count);
  VelPageVertex* placed = page.data();
  const double halfWidth = 0.5 * width, halfHeight = 0.5 * height;
  VelOnThreads(vertexShares, [=](int share) {
    const std::size_t last = VelShareStart(count, share + 1, vertexShares);
    for (std::size_t i = VelShareStart(count, share, vertexShares); i < last; ++i) {
      if (!used[i]) continue;
      const Vec3 p = project(i);
      // To pixels: y grows downward.
      placed[i] = {ToFixed(halfWidth + scale * (p.x - centreX)), ToFixed(halfHeight - scale * (p.y - centreY)),
                   static_cast<float>((p.z - minDepth) * depthScale)};
    }
  });
  return true;
}

}  // namespace

HRESULT VelMeshRenderer::Render(const VelTriangleMesh& mesh, int width, int height, VelPixelImage*& image) {
  image = nullptr;
  if (width < 1 || height < 1 || width > VelPixelImage::kMaxSide || height > VelPixelImage::kMaxSide) {
    return E_INVALIDARG;
  }
  VelPictureScratch<VelPageVertex, PlacedVertices> placed;
  std::vector<VelPageVertex>& page = *placed;
  const int threads = VelPictureThreads();
  try {
    if (!Place(mesh, width, height, threads, page)) return E_INVALIDARG;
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
    VelMeshRasterizer::Draw(width, height, held->Data(), mesh.triangles, page, mesh.vertices, shading, threads);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  image = held.Detach();
  return S_OK;
}
