#include "VelMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

struct Vec3 {
  double x, y, z;
};

Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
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

// A vertex on the page: x to the right, y up, depth toward the viewer.
struct Projected {
  double x, y, depth;
};

std::uint8_t Shade(std::uint8_t channel, double intensity) {
  return static_cast<std::uint8_t>(std::lround(channel * intensity));
}

}  // namespace

HRESULT VelMeshRenderer::Render(const VelTriangleMesh& mesh, int width, int height, VelPixelImage*& image) {
  image = nullptr;
  if (width < 1 || height < 1 || width > VelPixelImage::kMaxSide || height > VelPixelImage::kMaxSide) {
    return E_INVALIDARG;
  }
  if (!mesh.IsValid()) return E_INVALIDARG;

  VelPixelImage* canvas = nullptr;
  const HRESULT created = VelPixelImage::Create(width, height, kBackground, canvas);
  if (FAILED(created)) return created;
  VelPixelImage_var held = VelPixelImage_var::Adopt(canvas);
  if (mesh.IsEmpty()) {
    image = held.Detach();
    return S_OK;
  }

  try {
    // Only the vertices that triangles use count for the fit.
    std::vector<Projected> page(mesh.VertexCount());
    std::vector<bool> used(mesh.VertexCount(), false);
    for (std::uint32_t index : mesh.triangles) used[index] = true;
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
    double minY = minX, maxY = -minX;
    for (std::size_t i = 0; i < page.size(); ++i) {
      const Vec3 p{mesh.vertices[3 * i], mesh.vertices[3 * i + 1], mesh.vertices[3 * i + 2]};
      page[i] = {Dot(p, kRight), Dot(p, kUp), Dot(p, kToViewer)};
      if (!used[i]) continue;
      minX = std::min(minX, page[i].x);
      maxX = std::max(maxX, page[i].x);
      minY = std::min(minY, page[i].y);
      maxY = std::max(maxY, page[i].y);
    }

    const double margin = kMarginFraction * std::min(width, height);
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
    // To pixels: y grows downward.
    for (Projected& p : page) {
      p.x = 0.5 * width + scale * (p.x - centreX);
      p.y = 0.5 * height - scale * (p.y - centreY);
    }

    std::vector<double> depth(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                              -std::numeric_limits<double>::infinity());
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
      const std::uint32_t ia = mesh.triangles[3 * t], ib = mesh.triangles[3 * t + 1],
                          ic = mesh.triangles[3 * t + 2];
      const Projected &a = page[ia], &b = page[ib], &c = page[ic];
      const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      if (area == 0.0) continue;  // seen edge-on

      const auto vertex = [&mesh](std::uint32_t i) {
        return Vec3{mesh.vertices[3 * i], mesh.vertices[3 * i + 1], mesh.vertices[3 * i + 2]};
      };
      Vec3 normal = Normalized(Cross(vertex(ib) - vertex(ia), vertex(ic) - vertex(ia)));
      if (Dot(normal, kToViewer) < 0.0) normal = -1.0 * normal;
      const double intensity = kAmbient + (1.0 - kAmbient) * std::max(0.0, Dot(normal, kLight));
      const VelPixel colour{Shade(kPartColour.r, intensity), Shade(kPartColour.g, intensity),
                            Shade(kPartColour.b, intensity), 255};

      const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
      const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
      const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
      const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
      for (int y = y0; y <= y1; ++y) {
        const double py = y + 0.5;
        for (int x = x0; x <= x1; ++x) {
          const double px = x + 0.5;
          // Barycentric weights; all of one sign inside whatever the winding.
          const double wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
          const double wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
          const double wc = 1.0 - wa - wb;
          if (wa < 0.0 || wb < 0.0 || wc < 0.0) continue;
          const double z = wa * a.depth + wb * b.depth + wc * c.depth;
          double& nearest = depth[static_cast<std::size_t>(y) * width + x];
          if (z <= nearest) continue;
          nearest = z;
          held->SetPixel(x, y, colour);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  image = held.Detach();
  return S_OK;
}
