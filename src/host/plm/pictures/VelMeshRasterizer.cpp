#include "VelMeshRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// Fixed point makes every coverage decision exact integer arithmetic. With
// sides up to 8192 pixels a coordinate takes 22 bits and an edge function
// 46, so edges are held in 64 bits.
constexpr std::int64_t kOne = VelMeshRasterizer::kSubPixels;
constexpr std::int64_t kHalf = kOne / 2;
constexpr int kBits = VelMeshRasterizer::kSubPixelBits;

// Pixels are drawn kLanes at a time. A box at most kNarrow pixels wide and
// fewer than kNarrowRows high has every centre tested, its edge values held
// in 32 bits (a triangle lies within a pixel of its box, so they stay below
// 2^29 there); a wider box finds each row's run from the edge functions
// first, so that a long thin triangle costs its rows rather than its box.
constexpr int kLanes = 4;
constexpr int kNarrow = 16;
constexpr int kNarrowRows = 64;
typedef std::int32_t Lanes __attribute__((vector_size(16)));
typedef float DepthLanes __attribute__((vector_size(16)));
const Lanes kLane = {0, 1, 2, 3};
const DepthLanes kLaneOffset = {0.0f, 1.0f, 2.0f, 3.0f};

// Triangles are set up kBatch at a time before they are filled.
constexpr int kBatch = 32;

// Tiles of the depth floors, 2^kTileBits pixels on a side.
constexpr int kTileBits = 3;

const float kNothing = -std::numeric_limits<float>::infinity();

// The first and last pixel whose centre lies in [low, high].
int FirstCentreFrom(std::int64_t low) { return static_cast<int>((low - kHalf + kOne - 1) >> kBits); }
int LastCentreUpTo(std::int64_t high) { return static_cast<int>((high - kHalf) >> kBits); }

// One edge function of a triangle, positive inside, stepped from pixel
// centre to pixel centre.
struct Edge {
  std::int64_t value;  // at the box's first centre, less 1 when the edge is not top-left
  std::int64_t stepX;
  std::int64_t stepY;
};

// The edge running dx, dy whose function is value at the box's first
// centre. Top-left rule: a centre exactly on the edge is inside only for a
// top edge (level, inside below) or a left one (inside to the right).
Edge MakeEdge(std::int64_t dx, std::int64_t dy, std::int64_t value) {
  const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
  return {value - (topLeft ? 0 : 1), -dy * kOne, dx * kOne};
}

// Narrows [first, last] (pixel offsets along a row) to where the edge's
// value (at offset 0) plus step per pixel stays non-negative; false when
// nothing is left.
bool ClipRun(std::int64_t value, std::int64_t step, std::int64_t& first, std::int64_t& last) {
  if (step > 0) {
    if (value < 0) first = std::max(first, (-value + step - 1) / step);
  } else if (value < 0) {
    return false;
  } else if (step < 0) {
    last = std::min(last, value / -step);
  }
  return first <= last;
}

std::uint8_t Scale(std::uint8_t channel, double intensity) {
  // Rounded to nearest; the value is never negative, so adding a half and
  // truncating does it without a library call per face.
  return static_cast<std::uint8_t>(static_cast<int>(channel * intensity + 0.5));
}

}  // namespace

struct VelMeshRasterizer::Triangle {
  const std::uint32_t* corners;  // as the mesh has them
  VelPageVertex a, b, c;         // b and c swapped, when needed, to make area positive (clockwise as seen)
  std::int64_t area;             // twice the area, in fixed point squared
  int x0, x1, y0, y1;            // the box of pixel centres, within the picture
};

// The edges, depth plane and colour of a triangle, from its box's first
// centre.
struct VelMeshRasterizer::Setup {
  Edge edges[3];
  double originDepth;  // at the first centre
  double slopeX;       // per pixel to the right
  double slopeY;       // per pixel down
  float nearDepth;     // the corners' depth range, which rounding must not leave
  float farDepth;
  std::uint32_t colour;
};

struct VelMeshRasterizer::Batch {
  int count = 0;
  Triangle triangles[kBatch];
  Setup setups[kBatch];
};

VelMeshRasterizer::VelMeshRasterizer(int width, int height, std::uint8_t* pixels)
    : width_(width),
      height_(height),
      pixels_(pixels),
      depth_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kNothing),
      tilesAcross_(((width - 1) >> kTileBits) + 1) {}

void VelMeshRasterizer::Draw(const std::vector<std::uint32_t>& triangles, const std::vector<VelPageVertex>& page,
                             const std::vector<float>& vertices, const VelFlatShading& shading) {
  vertices_ = vertices.data();
  shading_ = &shading;
  // The triangles turned away from the viewer are drawn last: on a closed
  // surface each lies behind faces already drawn, which the tile floors
  // then show without looking at its pixels.
  std::vector<std::uint32_t> later;
  later.reserve(triangles.size() / 3);
  Batch batch;
  Triangle triangle;
  const auto prepare = [&](std::size_t t) {
    const std::uint32_t* corners = &triangles[3 * t];
    triangle.corners = corners;
    triangle.a = page[corners[0]];
    triangle.b = page[corners[1]];
    triangle.c = page[corners[2]];
    return (std::int64_t{triangle.b.x} - triangle.a.x) * (std::int64_t{triangle.c.y} - triangle.a.y) -
           (std::int64_t{triangle.b.y} - triangle.a.y) * (std::int64_t{triangle.c.x} - triangle.a.x);
  };
  for (std::size_t t = 0; 3 * t < triangles.size(); ++t) {
    const std::int64_t area = prepare(t);
    // y runs down the page, so a positive area is clockwise as seen.
    if (area > 0) {
      later.push_back(static_cast<std::uint32_t>(t));
      continue;
    }
    if (area == 0) continue;  // seen edge-on
    std::swap(triangle.b, triangle.c);
    triangle.area = -area;
    if (Box(triangle)) Add(batch, triangle);
  }
  Flush(batch);
  if (later.empty()) return;
  MarkTileFloors();
  for (std::uint32_t t : later) {
    triangle.area = prepare(t);
    if (!HiddenByTiles(triangle) && Box(triangle)) Add(batch, triangle);
  }
  Flush(batch);
}

void VelMeshRasterizer::Add(Batch& batch, const Triangle& triangle) {
  batch.triangles[batch.count++] = triangle;
  if (batch.count == kBatch) Flush(batch);
}

void VelMeshRasterizer::Flush(Batch& batch) {
  // Set up first, then filled: the divisions and the root of each set-up
  // then overlap with those of the next triangles instead of holding up
  // the filling of each.
  for (int i = 0; i < batch.count; ++i) batch.setups[i] = MakeSetup(batch.triangles[i]);
  for (int i = 0; i < batch.count; ++i) {
    const Triangle& triangle = batch.triangles[i];
    const int groups = (triangle.x1 - triangle.x0) / kLanes + 1;
    if (triangle.x1 - triangle.x0 < kNarrow && triangle.x0 + kLanes * groups <= width_ &&
        triangle.y1 - triangle.y0 < kNarrowRows) {
      FillNarrow(triangle, batch.setups[i]);
    } else {
      FillRows(triangle, batch.setups[i]);
    }
  }
  batch.count = 0;
}

bool VelMeshRasterizer::Box(Triangle& triangle) const {
  // A triangle whose box holds no pixel centre covers none, as a sliver or
  // a triangle smaller than a pixel often does.
  const VelPageVertex &a = triangle.a, &b = triangle.b, &c = triangle.c;
  triangle.x0 = std::max(0, FirstCentreFrom(std::min({a.x, b.x, c.x})));
  triangle.x1 = std::min(width_ - 1, LastCentreUpTo(std::max({a.x, b.x, c.x})));
  triangle.y0 = std::max(0, FirstCentreFrom(std::min({a.y, b.y, c.y})));
  triangle.y1 = std::min(height_ - 1, LastCentreUpTo(std::max({a.y, b.y, c.y})));
  return triangle.x0 <= triangle.x1 && triangle.y0 <= triangle.y1;
}

void VelMeshRasterizer::MarkTileFloors() {
  const int tilesDown = ((height_ - 1) >> kTileBits) + 1;
  tileFloors_.assign(static_cast<std::size_t>(tilesAcross_) * static_cast<std::size_t>(tilesDown),
                     std::numeric_limits<float>::infinity());
  for (int y = 0; y < height_; ++y) {
    float* floors = &tileFloors_[static_cast<std::size_t>(y >> kTileBits) * tilesAcross_];
    const float* row = &depth_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_)];
    for (int x = 0; x < width_; x += 1 << kTileBits) {
      const int end = std::min(width_, x + (1 << kTileBits));
      float floor = floors[x >> kTileBits];
      for (int k = x; k < end; ++k) floor = std::min(floor, row[k]);
      floors[x >> kTileBits] = floor;
    }
  }
}

bool VelMeshRasterizer::HiddenByTiles(const Triangle& triangle) const {
  // Every depth the triangle draws lies within its corners' depths, so it
  // draws nothing where every pixel already shows something at least as
  // near as its nearest corner. The tiles are those under its corners' box,
  // which holds every centre it covers.
  const VelPageVertex &a = triangle.a, &b = triangle.b, &c = triangle.c;
  const float nearest = std::max({a.depth, b.depth, c.depth});
  const int shift = kBits + kTileBits;
  const int lastAcross = tilesAcross_ - 1, lastDown = static_cast<int>(tileFloors_.size()) / tilesAcross_ - 1;
  const int tx0 = std::max(0, std::min({a.x, b.x, c.x}) >> shift);
  const int tx1 = std::min(lastAcross, std::max({a.x, b.x, c.x}) >> shift);
  const int ty0 = std::max(0, std::min({a.y, b.y, c.y}) >> shift);
  const int ty1 = std::min(lastDown, std::max({a.y, b.y, c.y}) >> shift);
  const auto floor = [this](int tx, int ty) {
    return tileFloors_[static_cast<std::size_t>(ty) * static_cast<std::size_t>(tilesAcross_) + tx];
  };
  if (tx1 - tx0 <= 1 && ty1 - ty0 <= 1) {
    // Most triangles lie within two tiles each way: four looks, no loop.
    return std::min({floor(tx0, ty0), floor(tx1, ty0), floor(tx0, ty1), floor(tx1, ty1)}) >= nearest;
  }
  for (int ty = ty0; ty <= ty1; ++ty) {
    for (int tx = tx0; tx <= tx1; ++tx) {
      if (floor(tx, ty) < nearest) return false;
    }
  }
  return true;
}

VelMeshRasterizer::Setup VelMeshRasterizer::MakeSetup(const Triangle& triangle) const {
  const VelPageVertex &a = triangle.a, &b = triangle.b, &c = triangle.c;
  Setup setup;
  const std::int64_t bx = std::int64_t{b.x} - a.x, by = std::int64_t{b.y} - a.y;
  const std::int64_t cx = std::int64_t{c.x} - a.x, cy = std::int64_t{c.y} - a.y;
  // Two edge functions through a directly, the third as what they leave of
  // the area: the three sum to it everywhere.
  const std::int64_t sx = triangle.x0 * kOne + kHalf - a.x, sy = triangle.y0 * kOne + kHalf - a.y;
  const std::int64_t fromAB = bx * sy - by * sx, fromCA = cy * sx - cx * sy;
  setup.edges[0] = MakeEdge(cx - bx, cy - by, triangle.area - fromAB - fromCA);
  setup.edges[1] = MakeEdge(-cx, -cy, fromCA);
  setup.edges[2] = MakeEdge(bx, by, fromAB);

  // The face's normal in the model, which a flat surface shares across all
  // its triangles.
  const float* p = vertices_ + 3 * static_cast<std::size_t>(triangle.corners[0]);
  const float* q = vertices_ + 3 * static_cast<std::size_t>(triangle.corners[1]);
  const float* r = vertices_ + 3 * static_cast<std::size_t>(triangle.corners[2]);
  const double u[3] = {static_cast<double>(q[0]) - p[0], static_cast<double>(q[1]) - p[1],
                       static_cast<double>(q[2]) - p[2]};
  const double v[3] = {static_cast<double>(r[0]) - p[0], static_cast<double>(r[1]) - p[1],
                       static_cast<double>(r[2]) - p[2]};
  const double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const auto along = [&normal](const double* w) { return normal[0] * w[0] + normal[1] * w[1] + normal[2] * w[2]; };
  const double length = std::sqrt(along(normal));
  // One division serves both the depth plane (1 / area) and the light
  // (1 / length); a normal of length 0 (a face with no area in the model)
  // leaves the light out.
  const double area = static_cast<double>(triangle.area);
  const double shared = 1.0 / (area * std::max(length, std::numeric_limits<double>::min()));

  const double bz = static_cast<double>(b.depth) - a.depth, cz = static_cast<double>(c.depth) - a.depth;
  const double perArea = static_cast<double>(kOne) * std::max(length, std::numeric_limits<double>::min()) * shared;
  setup.slopeX = (static_cast<double>(cy) * bz - static_cast<double>(by) * cz) * perArea;
  setup.slopeY = (static_cast<double>(bx) * cz - static_cast<double>(cx) * bz) * perArea;
  setup.originDepth =
      a.depth + (setup.slopeX * static_cast<double>(sx) + setup.slopeY * static_cast<double>(sy)) / kOne;
  setup.nearDepth = std::max({a.depth, b.depth, c.depth});
  setup.farDepth = std::min({a.depth, b.depth, c.depth});

  // Lit on the side that faces the viewer. Written without branches on the
  // normal, whose direction is as good as random from face to face.
  const VelFlatShading& shading = *shading_;
  const double lit = along(shading.light);
  const double facing = along(shading.toViewer) < 0.0 ? -lit : lit;
  const double intensity = shading.ambient + (1.0 - shading.ambient) * std::max(0.0, facing * area * shared);
  const std::uint8_t bytes[4] = {Scale(shading.colour[0], intensity), Scale(shading.colour[1], intensity),
                                 Scale(shading.colour[2], intensity), 255};
  std::memcpy(&setup.colour, bytes, sizeof setup.colour);
  return setup;
}

namespace {

// Draws lanes at pixel at (of depth and pixels): a lane is taken where it is
// inside and z is nearer than what the pixel shows; the others are written
// back as they were.
void PlotLanes(float* depth, std::uint8_t* pixels, std::size_t at, DepthLanes z, Lanes inside, const Lanes& colours,
               const DepthLanes& nearDepth, const DepthLanes& farDepth) {
  // Kept within the triangle's corners' depths, which rounding must not
  // leave.
  z = z < farDepth ? farDepth : z;
  z = z > nearDepth ? nearDepth : z;
  DepthLanes shownDepth;
  Lanes depthBits, shownDepthBits, shown;
  std::memcpy(&shownDepth, depth + at, sizeof shownDepth);
  std::memcpy(&shownDepthBits, depth + at, sizeof shownDepthBits);
  std::memcpy(&depthBits, &z, sizeof depthBits);
  std::memcpy(&shown, pixels + 4 * at, sizeof shown);
  const Lanes taken = inside & (z > shownDepth);
  depthBits = (depthBits & taken) | (shownDepthBits & ~taken);
  shown = (colours & taken) | (shown & ~taken);
  std::memcpy(depth + at, &depthBits, sizeof depthBits);
  std::memcpy(pixels + 4 * at, &shown, sizeof shown);
}

}  // namespace

void VelMeshRasterizer::FillNarrow(const Triangle& triangle, const Setup& setup) {
  // Lanes past the box are past the triangle too, so the edges alone tell
  // which to take.
  const int groups = (triangle.x1 - triangle.x0) / kLanes + 1;
  Lanes edges[3], down[3], across[3];
  for (int i = 0; i < 3; ++i) {
    const auto stepX = static_cast<std::int32_t>(setup.edges[i].stepX);
    edges[i] = static_cast<std::int32_t>(setup.edges[i].value) + kLane * stepX;
    down[i] = Lanes{} + static_cast<std::int32_t>(setup.edges[i].stepY);
    across[i] = Lanes{} + kLanes * stepX;
  }
  const float slopeX = static_cast<float>(setup.slopeX);
  const DepthLanes laneDepths = kLaneOffset * slopeX, groupDepths = DepthLanes{} + kLanes * slopeX;
  const DepthLanes nearDepth = DepthLanes{} + setup.nearDepth, farDepth = DepthLanes{} + setup.farDepth;
  const Lanes colours = Lanes{} + static_cast<std::int32_t>(setup.colour);
  std::size_t rowStart = static_cast<std::size_t>(triangle.y0) * static_cast<std::size_t>(width_) + triangle.x0;
  for (int row = 0; row <= triangle.y1 - triangle.y0; ++row) {
    DepthLanes z = static_cast<float>(setup.originDepth + setup.slopeY * row) + laneDepths;
    Lanes e0 = edges[0], e1 = edges[1], e2 = edges[2];
    PlotLanes(depth_.data(), pixels_, rowStart, z, (e0 | e1 | e2) >= 0, colours, nearDepth, farDepth);
    for (int g = 1; g < groups; ++g) {
      z += groupDepths;
      e0 += across[0];
      e1 += across[1];
      e2 += across[2];
      PlotLanes(depth_.data(), pixels_, rowStart + static_cast<std::size_t>(kLanes * g), z, (e0 | e1 | e2) >= 0,
                colours, nearDepth, farDepth);
    }
    for (int i = 0; i < 3; ++i) edges[i] += down[i];
    rowStart += static_cast<std::size_t>(width_);
  }
}

void VelMeshRasterizer::FillRows(const Triangle& triangle, Setup& setup) {
  const float slopeX = static_cast<float>(setup.slopeX);
  const int last = triangle.x1 - triangle.x0;
  Edge* edges = setup.edges;
  for (int y = triangle.y0; y <= triangle.y1; ++y) {
    const float rowDepth = static_cast<float>(setup.originDepth + setup.slopeY * (y - triangle.y0));
    const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + triangle.x0;
    const auto depthAt = [&](std::int64_t k) {
      return std::min(setup.nearDepth, std::max(setup.farDepth, rowDepth + slopeX * static_cast<float>(k)));
    };
    std::int64_t first = 0, end = last;
    if (last < kNarrow) {
      // A narrow box the lanes cannot take (at the picture's right side, or
      // too high for 32 bits): pixel by pixel.
      std::int64_t e0 = edges[0].value, e1 = edges[1].value, e2 = edges[2].value;
      for (int k = 0; k <= last; ++k) {
        Plot(rowStart + k, depthAt(k), (e0 | e1 | e2) >= 0, setup.colour);
        e0 += edges[0].stepX;
        e1 += edges[1].stepX;
        e2 += edges[2].stepX;
      }
    } else if (ClipRun(edges[0].value, edges[0].stepX, first, end) &&
               ClipRun(edges[1].value, edges[1].stepX, first, end) &&
               ClipRun(edges[2].value, edges[2].stepX, first, end)) {
      // Every centre of the run is inside: whole groups of lanes, then the
      // few left one by one.
      const DepthLanes nearDepth = DepthLanes{} + setup.nearDepth, farDepth = DepthLanes{} + setup.farDepth;
      const Lanes colours = Lanes{} + static_cast<std::int32_t>(setup.colour), inside = Lanes{} - 1;
      std::int64_t k = first;
      for (; k + kLanes <= end + 1; k += kLanes) {
        const DepthLanes z = rowDepth + (static_cast<float>(k) + kLaneOffset) * slopeX;
        PlotLanes(depth_.data(), pixels_, rowStart + static_cast<std::size_t>(k), z, inside, colours, nearDepth,
                  farDepth);
      }
      for (; k <= end; ++k) Plot(rowStart + static_cast<std::size_t>(k), depthAt(k), true, setup.colour);
    }
    for (int i = 0; i < 3; ++i) edges[i].value += edges[i].stepY;
  }
}

void VelMeshRasterizer::Plot(std::size_t at, float depth, bool inside, std::uint32_t colour) {
  // Selected with masks rather than branched, as both tests are as good as
  // random across the small faces of a fine mesh; the pixel and its depth
  // are written back either way.
  const float shownDepth = depth_[at];
  const std::uint32_t keep = static_cast<std::uint32_t>(inside & (depth > shownDepth)) - 1u;
  std::uint32_t depthBits, shownDepthBits, shown;
  std::memcpy(&depthBits, &depth, sizeof depthBits);
  std::memcpy(&shownDepthBits, &shownDepth, sizeof shownDepthBits);
  depthBits = (depthBits & ~keep) | (shownDepthBits & keep);
  std::memcpy(&depth_[at], &depthBits, sizeof depthBits);
  std::memcpy(&shown, pixels_ + 4 * at, sizeof shown);
  shown = (colour & ~keep) | (shown & keep);
  std::memcpy(pixels_ + 4 * at, &shown, sizeof shown);
}
