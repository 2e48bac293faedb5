#include "VelMeshRasterizer.h"

#include "VelPictureScratch.h"
#include "VelPictureThreads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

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
const DepthLanes kLaneOffset = {0.0f, 1.0f, 2.0f, 3.0f};

// A triangle whose corners span less than kSmallSpan each way has at most
// kLanes centres across and down its box: one group of lanes per row, its
// edges set up in 32 bits from the box's first centre (the corners lie
// within a few pixels of it) and its depth plane only once it covers a
// centre. Most triangles of a fine mesh are such.
constexpr std::int32_t kSmallSpan = kLanes * VelMeshRasterizer::kSubPixels;

// A thread per some tens of thousands of triangles at most: below that,
// starting one costs more than it saves.
constexpr std::size_t kLeastPerThread = 16384;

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

// Top-left rule: a centre exactly on the edge running dx, dy is inside
// only for a top edge (level, inside below) or a left one (inside to the
// right).
bool IsTopLeft(std::int64_t dx, std::int64_t dy) { return dy < 0 || (dy == 0 && dx > 0); }

// The edge running dx, dy whose function is value at the box's first
// centre.
Edge MakeEdge(std::int64_t dx, std::int64_t dy, std::int64_t value) {
  return {value - (IsTopLeft(dx, dy) ? 0 : 1), -dy * kOne, dx * kOne};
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

template <typename T>
T Least(T a, T b, T c) {
  return std::min(a, std::min(b, c));
}
template <typename T>
T Most(T a, T b, T c) {
  return std::max(a, std::max(b, c));
}

// The lanes start, start + step, start + 2 step, ...: SSE2 has no 32-bit
// lane product, which the compiler would make of several instructions.
Lanes Steps(std::int32_t start, std::int32_t step) {
  const std::int32_t twice = step + step;
  return Lanes{start, start + step, start + twice, start + twice + step};
}

bool NoLane(const Lanes& mask) {
  std::uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

std::uint8_t Scale(std::uint8_t channel, double intensity) {
  // Rounded to nearest; the value is never negative, so adding a half and
  // truncating does it without a library call per face.
  return static_cast<std::uint8_t>(static_cast<int>(channel * intensity + 0.5));
}

// The colour of the face with the given corners.
std::uint32_t Shade(const std::uint32_t* corners, const float* vertices, const VelFlatShading& shading) {
  // The face's normal in the model, which a flat surface shares across all
  // its triangles.
  const float* p = vertices + 3 * static_cast<std::size_t>(corners[0]);
  const float* q = vertices + 3 * static_cast<std::size_t>(corners[1]);
  const float* r = vertices + 3 * static_cast<std::size_t>(corners[2]);
  const double u[3] = {static_cast<double>(q[0]) - p[0], static_cast<double>(q[1]) - p[1],
                       static_cast<double>(q[2]) - p[2]};
  const double v[3] = {static_cast<double>(r[0]) - p[0], static_cast<double>(r[1]) - p[1],
                       static_cast<double>(r[2]) - p[2]};
  const double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const auto along = [&normal](const double* w) { return normal[0] * w[0] + normal[1] * w[1] + normal[2] * w[2]; };
  // A normal of length 0 (a face with no area in the model) leaves the
  // light out.
  const double length = std::max(std::sqrt(along(normal)), std::numeric_limits<double>::min());
  // Lit on the side that faces the viewer.
  const double lit = along(shading.light);
  const double facing = along(shading.toViewer) < 0.0 ? -lit : lit;
  const double intensity = shading.ambient + (1.0 - shading.ambient) * std::max(0.0, facing / length);
  const std::uint8_t bytes[4] = {Scale(shading.colour[0], intensity), Scale(shading.colour[1], intensity),
                                 Scale(shading.colour[2], intensity), 255};
  std::uint32_t colour;
  std::memcpy(&colour, bytes, sizeof colour);
  return colour;
}

// The taken lanes of values over the lanes at to: the others are written
// back as they were.
template <typename Vector, typename Element>
void Blend(Element* to, const Vector& values, const Lanes& taken) {
  Lanes old, wanted;
  std::memcpy(&old, to, sizeof old);
  std::memcpy(&wanted, &values, sizeof wanted);
  old = (wanted & taken) | (old & ~taken);
  std::memcpy(to, &old, sizeof old);
}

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
  std::memcpy(&shownDepth, depth + at, sizeof shownDepth);
  const Lanes taken = inside & (z > shownDepth);
  Blend(depth + at, z, taken);
  Blend(pixels + 4 * at, colours, taken);
}

struct DepthBuffer {};
struct Bins {};

// The triangle numbers to draw in one band, as one range of the mesh's
// triangles found them: those facing the viewer, and those turned away.
struct BandList {
  std::vector<std::uint32_t> front;
  std::vector<std::uint32_t> back;
};

// The state of one Draw. The triangles are first sorted into bands of
// whole rows of tiles, keeping their order within each band; each band is
// then drawn alone, first the triangles facing the viewer, then, once its
// tile floors are marked, those turned away. A pixel belongs to one band,
// and sees the triangles over it in the order of a single pass, each
// giving it the depth it would in any band (the edges and depth plane are
// stepped from the triangle's whole box, whatever part of it a band
// draws), so the picture is the same however the rows are split.
class Drawing {
 public:
  Drawing(int width, int height, std::uint8_t* pixels, const std::vector<std::uint32_t>& triangles,
          const std::vector<VelPageVertex>& page, const std::vector<float>& vertices, const VelFlatShading& shading,
          int threads);
  ~Drawing();
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
  void Run();

 private:
  struct Triangle {
    const std::uint32_t* corners;  // as the mesh has them
    VelPageVertex a, b, c;         // b and c swapped, when needed, to make area positive (clockwise as seen)
    std::int64_t area;             // twice the area, in fixed point squared
    int x0, x1, y0, y1;            // the box of pixel centres, within the picture
    bool small;                    // corners less than kSmallSpan apart each way
  };

  // The rows a band draws.
  struct Rows {
    int first;
    int last;
  };

  // The edges, depth plane and colour of a triangle, from its box's first
  // centre.
  struct Setup {
    Edge edges[3];
    double originDepth;  // at the first centre
    double slopeX;       // per pixel to the right
    double slopeY;       // per pixel down
    float nearDepth;     // the corners' depth range, which rounding must not leave
    float farDepth;
    std::uint32_t colour;
  };

  // The depth plane of a small triangle at the box's first centre.
  struct Plane {
    double origin;
    double slopeX;
    double slopeY;
  };

  void Sort(int range);
  void DrawBand(int band);
  [[gnu::always_inline]] inline void Load(std::uint32_t t, Triangle& triangle) const;
  [[gnu::always_inline]] inline bool Box(Triangle& triangle) const;
  [[gnu::always_inline]] static inline std::int64_t Area(const Triangle& triangle);
  [[gnu::always_inline]] inline bool HiddenByTiles(const Triangle& triangle, const Rows& rows) const;
  void MarkTileFloors(const Rows& rows);
  [[gnu::always_inline]] inline void Fill(const Triangle& triangle, const Rows& rows);
  [[gnu::always_inline]] inline void FillTiny(const Triangle& triangle);
  [[gnu::always_inline]] inline void FillSmall(const Triangle& triangle, const Rows& rows);
  static Plane PlaneOf(const Triangle& triangle, std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by,
                       std::int32_t cx, std::int32_t cy);
  std::uint32_t ColourOf(const Triangle& triangle) const { return Shade(triangle.corners, vertices_, shading_); }
  [[gnu::noinline]] void FillLarge(const Triangle& triangle, const Rows& rows);
  Setup MakeSetup(const Triangle& triangle) const;
  void FillNarrow(const Triangle& triangle, const Setup& setup, const Rows& rows);
  void FillRows(const Triangle& triangle, Setup& setup, const Rows& rows);
  void Plot(std::size_t at, float depth, bool inside, std::uint32_t colour);

  const int width_;
  const int height_;
  std::uint8_t* const pixels_;
  const std::uint32_t* const corners_;
  const std::size_t count_;
  const VelPageVertex* const page_;
  const float* const vertices_;
  const VelFlatShading& shading_;
  int threads_;  // each sorts one range of the triangles
  const int tilesAcross_;
  const int tilesDown_;
  int bands_;
  int bandRows_;  // a whole number of tile rows
  VelPictureScratch<float, DepthBuffer> depthBuffer_;
  float* depth_;
  // Per range of triangles and band, in that order.
  VelPictureScratch<BandList, Bins> lists_;
  // Per tile of 8 by 8 pixels, the farthest depth the tile shows
  // (-infinity while a pixel of it shows nothing), as of its band's
  // marking.
  std::vector<float> tileFloors_;
};

Drawing::Drawing(int width, int height, std::uint8_t* pixels, const std::vector<std::uint32_t>& triangles,
                 const std::vector<VelPageVertex>& page, const std::vector<float>& vertices,
                 const VelFlatShading& shading, int threads)
    : width_(width),
      height_(height),
      pixels_(pixels),
      corners_(triangles.data()),
      count_(triangles.size() / 3),
      page_(page.data()),
      vertices_(vertices.data()),
      shading_(shading),
      threads_(VelThreadsFor(threads, count_, kLeastPerThread)),
      tilesAcross_(((width - 1) >> kTileBits) + 1),
      tilesDown_(((height - 1) >> kTileBits) + 1) {
  // A few bands per thread, so that threads whose bands hold little of the
  // part take more of them.
  bands_ = threads_ == 1 ? 1 : std::min(tilesDown_, 4 * threads_);
  bandRows_ = ((tilesDown_ + bands_ - 1) / bands_) << kTileBits;
  bands_ = (height - 1) / bandRows_ + 1;
  // A picture of a single band is drawn by one thread, as it finds the
  // triangles.
  if (bands_ == 1) threads_ = 1;
  // Everything the drawing needs is allocated before the first pixel is
  // touched, but the lists, which the sorting fills.
  depthBuffer_->assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kNothing);
  depth_ = depthBuffer_->data();
  lists_->resize(static_cast<std::size_t>(threads_) * static_cast<std::size_t>(bands_));
  for (BandList& list : *lists_) {
    list.front.clear();
    list.back.clear();
  }
  tileFloors_.resize(static_cast<std::size_t>(tilesAcross_) * static_cast<std::size_t>(tilesDown_));
}

Drawing::~Drawing() {
  // The lists are kept for the next picture up to the size other working
  // arrays are kept to.
  std::size_t bytes = 0;
  for (const BandList& list : *lists_) bytes += sizeof(std::uint32_t) * (list.front.capacity() + list.back.capacity());
  if (bytes > VelPictureScratch<BandList, Bins>::kKeptBytes) std::vector<BandList>().swap(*lists_);
}

void Drawing::Run() {
  if (!VelOnThreads(threads_, [this](int range) { Sort(range); })) throw std::bad_alloc();
  std::atomic<int> next{0};
  VelOnThreads(threads_, [this, &next](int) {
    for (int band = next++; band < bands_; band = next++) DrawBand(band);
  });
}

void Drawing::Load(std::uint32_t t, Triangle& triangle) const {
  const std::uint32_t* corners = corners_ + 3 * static_cast<std::size_t>(t);
  triangle.corners = corners;
  triangle.a = page_[corners[0]];
  triangle.b = page_[corners[1]];
  triangle.c = page_[corners[2]];
}

std::int64_t Drawing::Area(const Triangle& triangle) {
  const VelPageVertex &a = triangle.a, &b = triangle.b, &c = triangle.c;
  return (std::int64_t{b.x} - a.x) * (std::int64_t{c.y} - a.y) - (std::int64_t{b.y} - a.y) * (std::int64_t{c.x} - a.x);
}

bool Drawing::Box(Triangle& triangle) const {
  const VelPageVertex &a = triangle.a, &b = triangle.b, &c = triangle.c;
  const std::int32_t minX = Least(a.x, b.x, c.x), maxX = Most(a.x, b.x, c.x);
  const std::int32_t minY = Least(a.y, b.y, c.y), maxY = Most(a.y, b.y, c.y);
  triangle.x0 = std::max(0, FirstCentreFrom(minX));
  triangle.x1 = std::min(width_ - 1, LastCentreUpTo(maxX));
  triangle.y0 = std::max(0, FirstCentreFrom(minY));
  triangle.y1 = std::min(height_ - 1, LastCentreUpTo(maxY));
  triangle.small = (maxX - minX < kSmallSpan) & (maxY - minY < kSmallSpan);
  return (triangle.x0 <= triangle.x1) & (triangle.y0 <= triangle.y1);
}

void Drawing::Sort(int range) {
  const std::size_t begin = VelShareStart(count_, range, threads_), end = VelShareStart(count_, range + 1, threads_);
  BandList* lists = lists_->data() + static_cast<std::size_t>(range) * static_cast<std::size_t>(bands_);
  // With one band (and so one thread), the triangles facing the viewer are
  // drawn as they are found, in the order the band would draw them.
  const bool drawNow = bands_ == 1;
  const Rows all{0, height_ - 1};
  Triangle triangle;
  for (std::size_t t = begin; t < end; ++t) {
    Load(static_cast<std::uint32_t>(t), triangle);
    // A triangle whose box holds no pixel centre covers none, as a sliver
    // or a triangle smaller than a pixel often does, and one of no area is
    // seen edge-on.
    if (!Box(triangle)) continue;
    const std::int64_t area = Area(triangle);
    if (area == 0) continue;
    // y runs down the page, so a positive area is clockwise as seen: the
    // back of a closed surface, drawn after the front.
    if (drawNow && area < 0) {
      std::swap(triangle.b, triangle.c);
      triangle.area = -area;
      Fill(triangle, all);
      continue;
    }
    const auto number = static_cast<std::uint32_t>(t);
    const int last = triangle.y1 / bandRows_;
    for (int band = triangle.y0 / bandRows_; band <= last; ++band) {
      (area < 0 ? lists[band].front : lists[band].back).push_back(number);
    }
  }
}

void Drawing::DrawBand(int band) {
  const Rows rows{band * bandRows_, std::min(height_, (band + 1) * bandRows_) - 1};
  Triangle triangle;
  for (int range = 0; range < threads_; ++range) {
    for (std::uint32_t t : (*lists_)[static_cast<std::size_t>(range) * bands_ + band].front) {
      Load(t, triangle);
      Box(triangle);
      std::swap(triangle.b, triangle.c);
      triangle.area = Area(triangle);
      Fill(triangle, rows);
    }
  }
  // On a closed surface each triangle turned away lies behind faces already
  // drawn, which the tile floors then show without looking at its pixels.
  bool anyBack = false;
  for (int range = 0; range < threads_; ++range) {
    anyBack |= !(*lists_)[static_cast<std::size_t>(range) * bands_ + band].back.empty();
  }
  if (!anyBack) return;
  MarkTileFloors(rows);
  for (int range = 0; range < threads_; ++range) {
    for (std::uint32_t t : (*lists_)[static_cast<std::size_t>(range) * bands_ + band].back) {
      Load(t, triangle);
      if (HiddenByTiles(triangle, rows)) continue;
      Box(triangle);
      triangle.area = Area(triangle);
      Fill(triangle, rows);
    }
  }
}

void Drawing::MarkTileFloors(const Rows& rows) {
  for (int ty = rows.first >> kTileBits; ty <= rows.last >> kTileBits; ++ty) {
    float* floors = &tileFloors_[static_cast<std::size_t>(ty) * static_cast<std::size_t>(tilesAcross_)];
    std::fill(floors, floors + tilesAcross_, std::numeric_limits<float>::infinity());
    const int yEnd = std::min(height_, (ty + 1) << kTileBits);
    for (int y = ty << kTileBits; y < yEnd; ++y) {
      const float* row = depth_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
      for (int tx = 0; tx < tilesAcross_; ++tx) {
        const int x = tx << kTileBits, end = std::min(width_, x + (1 << kTileBits));
        float floor = floors[tx];
        for (int k = x; k < end; ++k) floor = std::min(floor, row[k]);
        floors[tx] = floor;
      }
    }
  }
}

bool Drawing::HiddenByTiles(const Triangle& triangle, const Rows& rows) const {
  // Every depth the triangle draws lies within its corners' depths, so it
  // draws nothing where every pixel already shows something at least as
  // near as its nearest corner. The tiles are those under its corners' box
  // in the band, which hold every centre it covers there.
  const VelPageVertex &a = triangle.a, &b = triangle.b, &c = triangle.c;
  const float nearest = Most(a.depth, b.depth, c.depth);
  const int shift = kBits + kTileBits;
  const int tx0 = std::max(0, Least(a.x, b.x, c.x) >> shift);
  const int tx1 = std::min(tilesAcross_ - 1, Most(a.x, b.x, c.x) >> shift);
  const int ty0 = std::max(rows.first >> kTileBits, Least(a.y, b.y, c.y) >> shift);
  const int ty1 = std::min(rows.last >> kTileBits, Most(a.y, b.y, c.y) >> shift);
  const auto floor = [this](int tx, int ty) {
    return tileFloors_[static_cast<std::size_t>(ty) * static_cast<std::size_t>(tilesAcross_) + tx];
  };
  if (tx1 - tx0 <= 1 && ty1 - ty0 <= 1) {
    // Most triangles lie within two tiles each way: four looks, no loop.
    return std::min(std::min(floor(tx0, ty0), floor(tx1, ty0)), std::min(floor(tx0, ty1), floor(tx1, ty1))) >=
           nearest;
  }
  for (int ty = ty0; ty <= ty1; ++ty) {
    for (int tx = tx0; tx <= tx1; ++tx) {
      if (floor(tx, ty) < nearest) return false;
    }
  }
  return true;
}

void Drawing::Fill(const Triangle& triangle, const Rows& rows) {
  if (triangle.small) {
    // A box of up to two centres each way fits one group of lanes, when
    // both its rows are the band's and both its columns the picture's.
    if (triangle.x1 - triangle.x0 <= 1 && triangle.y1 - triangle.y0 <= 1 && triangle.x0 + 2 <= width_ &&
        triangle.y0 >= rows.first && triangle.y0 + 1 <= rows.last) {
      FillTiny(triangle);
      return;
    }
    if (triangle.x0 + kLanes <= width_) {
      FillSmall(triangle, rows);
      return;
    }
  }
  FillLarge(triangle, rows);
}

Drawing::Plane Drawing::PlaneOf(const Triangle& triangle, std::int32_t ax, std::int32_t ay, std::int32_t bx,
                                std::int32_t by, std::int32_t cx, std::int32_t cy) {
  const double ubx = bx - ax, uby = by - ay, ucx = cx - ax, ucy = cy - ay;
  const double za = triangle.a.depth;
  const double bz = static_cast<double>(triangle.b.depth) - za, cz = static_cast<double>(triangle.c.depth) - za;
  const double perArea = static_cast<double>(kOne) / static_cast<double>(triangle.area);
  Plane plane;
  plane.slopeX = (ucy * bz - uby * cz) * perArea;
  plane.slopeY = (ubx * cz - ucx * bz) * perArea;
  plane.origin = za - (plane.slopeX * ax + plane.slopeY * ay) / static_cast<double>(kOne);
  return plane;
}

// A small triangle's edges are set up relative to its box's first centre:
// its corners lie within five pixels of it, so every product fits 32 bits.
// Its depth plane is made only once it covers a centre, and its colour only
// once it shows in a pixel: many triangles of a fine mesh that cover a
// centre are hidden, or drawn over later. Both ways of filling one give
// each pixel the same depth.

void Drawing::FillTiny(const Triangle& triangle) {
  // The lanes are the box's first centre, the one right of it, the one
  // below and the one below right; centres past the box are past the
  // triangle too.
  const std::int32_t originX = triangle.x0 * VelMeshRasterizer::kSubPixels + VelMeshRasterizer::kSubPixels / 2;
  const std::int32_t originY = triangle.y0 * VelMeshRasterizer::kSubPixels + VelMeshRasterizer::kSubPixels / 2;
  const std::int32_t ax = triangle.a.x - originX, ay = triangle.a.y - originY;
  const std::int32_t bx = triangle.b.x - originX, by = triangle.b.y - originY;
  const std::int32_t cx = triangle.c.x - originX, cy = triangle.c.y - originY;
  const auto edge = [](std::int32_t px, std::int32_t py, std::int32_t qx, std::int32_t qy) {
    // From p to q: at the origin, (q - p) x (0 - p).
    const std::int32_t dx = qx - px, dy = qy - py;
    const std::int32_t atOrigin = dy * px - dx * py - (IsTopLeft(dx, dy) ? 0 : 1);
    const std::int32_t right = -dy * VelMeshRasterizer::kSubPixels, below = dx * VelMeshRasterizer::kSubPixels;
    return Lanes{atOrigin, atOrigin + right, atOrigin + below, atOrigin + right + below};
  };
  const Lanes inside = (edge(bx, by, cx, cy) | edge(cx, cy, ax, ay) | edge(ax, ay, bx, by)) >= 0;
  if (NoLane(inside)) return;

  const Plane plane = PlaneOf(triangle, ax, ay, bx, by, cx, cy);
  const float top = static_cast<float>(plane.origin), bottom = static_cast<float>(plane.origin + plane.slopeY);
  const float slopeX = static_cast<float>(plane.slopeX);
  DepthLanes z = DepthLanes{top, top, bottom, bottom} + DepthLanes{0.0f, slopeX, 0.0f, slopeX};
  const DepthLanes nearDepth = DepthLanes{} + Most(triangle.a.depth, triangle.b.depth, triangle.c.depth);
  const DepthLanes farDepth = DepthLanes{} + Least(triangle.a.depth, triangle.b.depth, triangle.c.depth);
  z = z < farDepth ? farDepth : z;
  z = z > nearDepth ? nearDepth : z;
  const std::size_t at = static_cast<std::size_t>(triangle.y0) * static_cast<std::size_t>(width_) + triangle.x0;
  float* const depthRows[2] = {depth_ + at, depth_ + at + width_};
  DepthLanes shown;
  std::memcpy(&shown, depthRows[0], 2 * sizeof(float));
  std::memcpy(reinterpret_cast<float*>(&shown) + 2, depthRows[1], 2 * sizeof(float));
  const Lanes taken = inside & (z > shown);
  if (NoLane(taken)) return;

  Lanes depthBits, shownBits;
  std::memcpy(&depthBits, &z, sizeof depthBits);
  std::memcpy(&shownBits, &shown, sizeof shownBits);
  depthBits = (depthBits & taken) | (shownBits & ~taken);
  std::memcpy(depthRows[0], &depthBits, 2 * sizeof(float));
  std::memcpy(depthRows[1], reinterpret_cast<const float*>(&depthBits) + 2, 2 * sizeof(float));
  const Lanes colours = Lanes{} + static_cast<std::int32_t>(ColourOf(triangle));
  std::uint8_t* const pixelRows[2] = {pixels_ + 4 * at, pixels_ + 4 * (at + width_)};
  Lanes shownColours;
  std::memcpy(&shownColours, pixelRows[0], 8);
  std::memcpy(reinterpret_cast<std::uint8_t*>(&shownColours) + 8, pixelRows[1], 8);
  shownColours = (colours & taken) | (shownColours & ~taken);
  std::memcpy(pixelRows[0], &shownColours, 8);
  std::memcpy(pixelRows[1], reinterpret_cast<const std::uint8_t*>(&shownColours) + 8, 8);
}

void Drawing::FillSmall(const Triangle& triangle, const Rows& rows) {
  // One group of lanes per row, up to four rows.
  const std::int32_t originX = triangle.x0 * VelMeshRasterizer::kSubPixels + VelMeshRasterizer::kSubPixels / 2;
  const std::int32_t originY = triangle.y0 * VelMeshRasterizer::kSubPixels + VelMeshRasterizer::kSubPixels / 2;
  const std::int32_t ax = triangle.a.x - originX, ay = triangle.a.y - originY;
  const std::int32_t bx = triangle.b.x - originX, by = triangle.b.y - originY;
  const std::int32_t cx = triangle.c.x - originX, cy = triangle.c.y - originY;
  Lanes edges[3], down[3];
  const auto edge = [&edges, &down](int i, std::int32_t px, std::int32_t py, std::int32_t qx, std::int32_t qy) {
    const std::int32_t dx = qx - px, dy = qy - py;
    const std::int32_t atOrigin = dy * px - dx * py - (IsTopLeft(dx, dy) ? 0 : 1);
    edges[i] = Steps(atOrigin, -dy * VelMeshRasterizer::kSubPixels);
    down[i] = Lanes{} + dx * VelMeshRasterizer::kSubPixels;
  };
  edge(0, bx, by, cx, cy);
  edge(1, cx, cy, ax, ay);
  edge(2, ax, ay, bx, by);
  // Every row of the group is tested, without a branch on the box's
  // height: centres past the box are past the triangle too. Only the rows
  // of the box in the band are drawn.
  Lanes inside[kLanes];
  for (int row = 0; row < kLanes; ++row) {
    inside[row] = (edges[0] | edges[1] | edges[2]) >= 0;
    for (int i = 0; i < 3; ++i) edges[i] += down[i];
  }
  const int firstRow = std::max(triangle.y0, rows.first) - triangle.y0;
  const int lastRow = std::min(triangle.y1, rows.last) - triangle.y0;
  if (NoLane(inside[0] | inside[1] | inside[2] | inside[3])) return;

  const Plane plane = PlaneOf(triangle, ax, ay, bx, by, cx, cy);
  const DepthLanes laneDepths = kLaneOffset * static_cast<float>(plane.slopeX);
  const DepthLanes nearDepth = DepthLanes{} + Most(triangle.a.depth, triangle.b.depth, triangle.c.depth);
  const DepthLanes farDepth = DepthLanes{} + Least(triangle.a.depth, triangle.b.depth, triangle.c.depth);
  const std::size_t first = static_cast<std::size_t>(triangle.y0) * static_cast<std::size_t>(width_) + triangle.x0;
  Lanes taken[kLanes];
  Lanes anyTaken = {};
  for (int row = firstRow; row <= lastRow; ++row) {
    DepthLanes z = static_cast<float>(plane.origin + plane.slopeY * row) + laneDepths;
    z = z < farDepth ? farDepth : z;
    z = z > nearDepth ? nearDepth : z;
    float* depth = depth_ + first + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
    DepthLanes shown;
    std::memcpy(&shown, depth, sizeof shown);
    taken[row] = inside[row] & (z > shown);
    anyTaken |= taken[row];
    Blend(depth, z, taken[row]);
  }
  if (NoLane(anyTaken)) return;
  const Lanes colours = Lanes{} + static_cast<std::int32_t>(ColourOf(triangle));
  for (int row = firstRow; row <= lastRow; ++row) {
    Blend(pixels_ + 4 * (first + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_)), colours,
          taken[row]);
  }
}

void Drawing::FillLarge(const Triangle& triangle, const Rows& rows) {
  Setup setup = MakeSetup(triangle);
  const int groups = (triangle.x1 - triangle.x0) / kLanes + 1;
  if (triangle.x1 - triangle.x0 < kNarrow && triangle.x0 + kLanes * groups <= width_ &&
      triangle.y1 - triangle.y0 < kNarrowRows) {
    FillNarrow(triangle, setup, rows);
  } else {
    FillRows(triangle, setup, rows);
  }
}

Drawing::Setup Drawing::MakeSetup(const Triangle& triangle) const {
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

  const double bz = static_cast<double>(b.depth) - a.depth, cz = static_cast<double>(c.depth) - a.depth;
  const double perArea = static_cast<double>(kOne) / static_cast<double>(triangle.area);
  setup.slopeX = (static_cast<double>(cy) * bz - static_cast<double>(by) * cz) * perArea;
  setup.slopeY = (static_cast<double>(bx) * cz - static_cast<double>(cx) * bz) * perArea;
  setup.originDepth =
      a.depth + (setup.slopeX * static_cast<double>(sx) + setup.slopeY * static_cast<double>(sy)) / kOne;
  setup.nearDepth = Most(a.depth, b.depth, c.depth);
  setup.farDepth = Least(a.depth, b.depth, c.depth);
  // Large triangles are few: each is lit up front.
  setup.colour = ColourOf(triangle);
  return setup;
}

void Drawing::FillNarrow(const Triangle& triangle, const Setup& setup, const Rows& rows) {
  // Lanes past the box are past the triangle too, so the edges alone tell
  // which to take.
  const int groups = (triangle.x1 - triangle.x0) / kLanes + 1;
  const int firstRow = std::max(triangle.y0, rows.first) - triangle.y0;
  const int lastRow = std::min(triangle.y1, rows.last) - triangle.y0;
  Lanes edges[3], down[3], across[3];
  for (int i = 0; i < 3; ++i) {
    // From the box's first row, held in 32 bits over the whole box.
    const auto stepX = static_cast<std::int32_t>(setup.edges[i].stepX);
    const auto stepY = static_cast<std::int32_t>(setup.edges[i].stepY);
    edges[i] = Steps(static_cast<std::int32_t>(setup.edges[i].value + setup.edges[i].stepY * firstRow), stepX);
    down[i] = Lanes{} + stepY;
    across[i] = Lanes{} + kLanes * stepX;
  }
  const float slopeX = static_cast<float>(setup.slopeX);
  const DepthLanes laneDepths = kLaneOffset * slopeX, groupDepths = DepthLanes{} + kLanes * slopeX;
  const DepthLanes nearDepth = DepthLanes{} + setup.nearDepth, farDepth = DepthLanes{} + setup.farDepth;
  const Lanes colours = Lanes{} + static_cast<std::int32_t>(setup.colour);
  std::size_t rowStart =
      static_cast<std::size_t>(triangle.y0 + firstRow) * static_cast<std::size_t>(width_) + triangle.x0;
  for (int row = firstRow; row <= lastRow; ++row) {
    DepthLanes z = static_cast<float>(setup.originDepth + setup.slopeY * row) + laneDepths;
    Lanes e0 = edges[0], e1 = edges[1], e2 = edges[2];
    PlotLanes(depth_, pixels_, rowStart, z, (e0 | e1 | e2) >= 0, colours, nearDepth, farDepth);
    for (int g = 1; g < groups; ++g) {
      z += groupDepths;
      e0 += across[0];
      e1 += across[1];
      e2 += across[2];
      PlotLanes(depth_, pixels_, rowStart + static_cast<std::size_t>(kLanes * g), z, (e0 | e1 | e2) >= 0, colours,
                nearDepth, farDepth);
    }
    for (int i = 0; i < 3; ++i) edges[i] += down[i];
    rowStart += static_cast<std::size_t>(width_);
  }
}

void Drawing::FillRows(const Triangle& triangle, Setup& setup, const Rows& rows) {
  const float slopeX = static_cast<float>(setup.slopeX);
  const int last = triangle.x1 - triangle.x0;
  const int firstY = std::max(triangle.y0, rows.first), lastY = std::min(triangle.y1, rows.last);
  Edge* edges = setup.edges;
  for (int i = 0; i < 3; ++i) edges[i].value += edges[i].stepY * (firstY - triangle.y0);
  for (int y = firstY; y <= lastY; ++y) {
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
        PlotLanes(depth_, pixels_, rowStart + static_cast<std::size_t>(k), z, inside, colours, nearDepth, farDepth);
      }
      for (; k <= end; ++k) Plot(rowStart + static_cast<std::size_t>(k), depthAt(k), true, setup.colour);
    }
    for (int i = 0; i < 3; ++i) edges[i].value += edges[i].stepY;
  }
}

void Drawing::Plot(std::size_t at, float depth, bool inside, std::uint32_t colour) {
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

}  // namespace

void VelMeshRasterizer::Draw(int width, int height, std::uint8_t* pixels, const std::vector<std::uint32_t>& triangles,
                             const std::vector<VelPageVertex>& page, const std::vector<float>& vertices,
                             const VelFlatShading& shading, int threads) {
  Drawing drawing(width, height, pixels, triangles, page, vertices, shading, threads);
  drawing.Run();
}
