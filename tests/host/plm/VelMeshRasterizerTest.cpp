#include "VelMeshRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The rasterizer on its own, its triangles placed on the page directly.

// A triangle on the page: corners in pixels (y down) and their depths, and
// a tilt that gives it a colour of its own.
struct PageTriangle {
  double x[3], y[3];
  float depth[3];
  float tilt;
};

PageTriangle Flat(double x0, double y0, double x1, double y1, double x2, double y2, float depth = 0.5f,
                  float tilt = 0.0f) {
  return {{x0, x1, x2}, {y0, y1, y2}, {depth, depth, depth}, tilt};
}

// Twice the triangle's area, positive when it is wound clockwise as seen
// (y runs down the page).
double TwiceArea(const PageTriangle& t) {
  return (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.y[1] - t.y[0]) * (t.x[2] - t.x[0]);
}

// The depth of the triangle's plane at the centre of pixel (i, j).
double DepthAt(const PageTriangle& t, int i, int j) {
  const double px = i + 0.5, py = j + 0.5;
  const double area = TwiceArea(t);
  const double w1 = ((px - t.x[0]) * (t.y[2] - t.y[0]) - (py - t.y[0]) * (t.x[2] - t.x[0])) / area;
  const double w2 = ((t.x[1] - t.x[0]) * (py - t.y[0]) - (t.y[1] - t.y[0]) * (px - t.x[0])) / area;
  return t.depth[0] + w1 * (t.depth[1] - t.depth[0]) + w2 * (t.depth[2] - t.depth[0]);
}

std::int32_t Fixed(double pixels) {
  return static_cast<std::int32_t>(std::lround(pixels * VelMeshRasterizer::kSubPixels));
}

// Whether the triangle covers the centre of pixel (i, j): inside each edge,
// or on an edge with the inside below it (level) or to its right.
bool Covers(const PageTriangle& t, int i, int j) {
  std::int64_t x[3], y[3];
  for (int k = 0; k < 3; ++k) {
    x[k] = Fixed(t.x[k]);
    y[k] = Fixed(t.y[k]);
  }
  const std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
  if (area == 0) return false;
  if (area < 0) {
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
  }
  const std::int64_t half = VelMeshRasterizer::kSubPixels / 2;
  const std::int64_t px = (2 * i + 1) * half, py = (2 * j + 1) * half;
  for (int k = 0; k < 3; ++k) {
    const std::int64_t dx = x[(k + 1) % 3] - x[k], dy = y[(k + 1) % 3] - y[k];
    const std::int64_t e = dx * (py - y[k]) - dy * (px - x[k]);
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    if (e < 0 || (e == 0 && !topLeft)) return false;
  }
  return true;
}

const std::uint8_t kPaperBytes[4] = {1, 2, 3, 255};

std::vector<std::uint32_t> Rasterize(const std::vector<PageTriangle>& triangles, int width, int height,
                                     int threads = 1) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  std::uint32_t paper;
  std::memcpy(&paper, kPaperBytes, 4);
  std::fill(pixels.begin(), pixels.end(), paper);
  std::vector<VelPageVertex> page;
  std::vector<float> model;
  std::vector<std::uint32_t> corners;
  for (const PageTriangle& t : triangles) {
    for (int k = 0; k < 3; ++k) {
      corners.push_back(static_cast<std::uint32_t>(page.size()));
      page.push_back(VelPageVertex{Fixed(t.x[k]), Fixed(t.y[k]), t.depth[k]});
    }
    // In the model, a right triangle tilted about the x axis: the tilt sets
    // how much of the light from above it takes.
    model.insert(model.end(), {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, std::cos(t.tilt), std::sin(t.tilt)});
  }
  const VelFlatShading shading{{0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}, 0.2, {200, 150, 100}};
  std::vector<std::uint8_t> bytes(4 * pixels.size());
  std::memcpy(bytes.data(), pixels.data(), bytes.size());
  VelMeshRasterizer::Draw(width, height, bytes.data(), corners, page, model, shading, threads);
  std::memcpy(pixels.data(), bytes.data(), bytes.size());
  return pixels;
}

// The colour that triangle draws: what it draws alone where it covers.
std::uint32_t ColourOf(const PageTriangle& triangle, int width, int height) {
  std::uint32_t paper;
  std::memcpy(&paper, kPaperBytes, 4);
  for (std::uint32_t pixel : Rasterize({triangle}, width, height)) {
    if (pixel != paper) return pixel;
  }
  return paper;
}

// The picture the triangles make when each pixel shows the nearest one
// covering its centre (the first of equally near ones, triangles
// counter-clockwise as seen coming before the others).
std::vector<std::uint32_t> Expected(const std::vector<PageTriangle>& triangles, int width, int height) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  std::memcpy(&pixels[0], kPaperBytes, 4);
  std::fill(pixels.begin(), pixels.end(), pixels[0]);
  std::vector<double> nearest(pixels.size(), -INFINITY);
  std::vector<std::size_t> order;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t t = 0; t < triangles.size(); ++t) {
      if ((TwiceArea(triangles[t]) > 0) == (pass == 1)) order.push_back(t);
    }
  }
  for (std::size_t t : order) {
    const std::uint32_t colour = ColourOf(triangles[t], width, height);
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) {
        const std::size_t at = static_cast<std::size_t>(j) * width + i;
        if (!Covers(triangles[t], i, j)) continue;
        const double depth = DepthAt(triangles[t], i, j);
        if (depth > nearest[at]) {
          nearest[at] = depth;
          pixels[at] = colour;
        }
      }
    }
  }
  return pixels;
}

PageTriangle Turned(PageTriangle t) {
  std::swap(t.x[1], t.x[2]);
  std::swap(t.y[1], t.y[2]);
  std::swap(t.depth[1], t.depth[2]);
  return t;
}

// t wound clockwise as seen, as the back of a closed surface is.
PageTriangle Clockwise(const PageTriangle& t) { return TwiceArea(t) > 0 ? t : Turned(t); }

PageTriangle CounterClockwise(const PageTriangle& t) { return Turned(Clockwise(t)); }

TEST(VelMeshRasterizerTest, CoversExactlyThePixelCentresInsideEachTriangle) {
  const int width = 40, height = 100;
  const struct {
    std::string name;
    PageTriangle triangle;
  } cases[] = {
      {"smaller than a pixel, over its centre", Flat(10.3, 10.2, 10.7, 10.4, 10.6, 10.8)},
      {"smaller than a pixel, beside its centre", Flat(10.1, 10.1, 10.4, 10.2, 10.2, 10.4)},
      {"a sliver between centres", Flat(3.2, 5.1, 30.3, 5.3, 30.3, 5.4)},
      {"a few pixels", Flat(4.2, 3.3, 7.9, 4.6, 5.1, 6.8)},
      {"a few pixels, corners on pixel centres", Flat(2.5, 2.5, 5.5, 5.5, 2.5, 5.5)},
      {"a few pixels at the right edge", Flat(36.6, 20.1, 39.9, 21.7, 38.2, 23.9)},
      {"ten pixels wide", Flat(2.2, 40.3, 12.7, 44.9, 6.1, 52.8)},
      {"wide", Flat(0.4, 60.2, 39.6, 71.9, 17.3, 99.7)},
      {"tall and thin", Flat(20.1, 1.2, 21.3, 1.9, 20.6, 98.8)},
      {"long diagonal sliver", Flat(1.1, 1.3, 38.9, 98.2, 39.0, 98.9)},
      {"corners on pixel centres", Flat(2.5, 2.5, 9.5, 9.5, 2.5, 9.5)},
      {"edges on pixel boundaries", Flat(15.0, 75.0, 25.0, 75.0, 15.0, 90.0)},
  };
  std::uint32_t paper;
  std::memcpy(&paper, kPaperBytes, 4);
  for (const auto& c : cases) {
    for (const bool turned : {false, true}) {
      SCOPED_TRACE(c.name + (turned ? ", turned" : ""));
      const PageTriangle triangle = turned ? Turned(c.triangle) : c.triangle;
      const std::vector<std::uint32_t> pixels = Rasterize({triangle}, width, height);
      int wrong = 0, covered = 0;
      for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
          const bool drawn = pixels[static_cast<std::size_t>(j) * width + i] != paper;
          covered += Covers(triangle, i, j);
          if (drawn != Covers(triangle, i, j) && ++wrong <= 3) ADD_FAILURE() << "pixel " << i << "," << j;
        }
      }
      EXPECT_EQ(wrong, 0) << covered << " pixels covered";
    }
  }
}

TEST(VelMeshRasterizerTest, EachPixelShowsTheNearestTriangleCoveringItsCentre) {
  // Squares cut along a diagonal, sharing edges that run through pixel
  // centres: each centre belongs to one triangle alone, whichever is
  // nearer.
  // Squares of 3 and 6 pixels, so that both small and wider triangles meet.
  std::vector<PageTriangle> tiling;
  const double sides[] = {3, 6, 3};
  double y0 = 2.5;
  for (double height : {3.0, 6.0}) {
    double x0 = 2.5;
    for (double side : sides) {
      const double x1 = x0 + side, y1 = y0 + height;
      const float tilt = 0.2f * static_cast<float>(tiling.size());
      tiling.push_back(Flat(x0, y0, x1, y0, x1, y1, 0.0f, tilt));
      tiling.push_back(Flat(x0, y0, x1, y1, x0, y1, 0.0f, tilt + 0.1f));
      x0 = x1;
    }
    y0 += height;
  }
  std::vector<PageTriangle> rising = tiling, falling = tiling;
  for (std::size_t t = 0; t < tiling.size(); ++t) {
    std::fill(std::begin(rising[t].depth), std::end(rising[t].depth), 0.1f + 0.05f * static_cast<float>(t));
    std::fill(std::begin(falling[t].depth), std::end(falling[t].depth), 0.9f - 0.05f * static_cast<float>(t));
    if (t % 3 == 0) falling[t] = Turned(falling[t]);
  }
  // A wall over the whole picture, facing the viewer, so that the turned
  // triangles drawn after it meet tiles it covers entirely.
  const std::vector<PageTriangle> wall = {CounterClockwise(Flat(0.0, 0.0, 32.0, 0.0, 32.0, 22.0, 0.5f, 1.0f)),
                                          CounterClockwise(Flat(0.0, 0.0, 32.0, 22.0, 0.0, 22.0, 0.5f, 1.1f))};
  const auto withWall = [&wall](std::vector<PageTriangle> more) {
    more.insert(more.begin(), wall.begin(), wall.end());
    return more;
  };
  const PageTriangle across = Clockwise(Flat(4.0, 3.0, 20.0, 6.0, 8.0, 15.0, 0.8f, 0.3f));
  const PageTriangle small = Clockwise(Flat(10.2, 10.1, 13.4, 11.3, 11.1, 12.9, 0.7f, 0.6f));
  PageTriangle behind = across;
  std::fill(std::begin(behind.depth), std::end(behind.depth), 0.2f);
  const PageTriangle partly = Clockwise({{4.0, 20.0, 8.0}, {3.0, 6.0, 15.0}, {0.9f, 0.1f, 0.6f}, 0.3f});
  // Two walls leaning opposite ways, crossing near the middle.
  const PageTriangle leaningLeft{{1.0, 31.0, 16.0}, {1.0, 1.0, 21.0}, {0.9f, 0.1f, 0.2f}, 0.4f};
  const PageTriangle leaningRight{{1.0, 31.0, 16.0}, {21.0, 21.0, 1.0}, {0.1f, 0.9f, 0.3f}, 1.2f};
  const struct {
    std::string name;
    std::vector<PageTriangle> triangles;
  } cases[] = {
      {"tiling, nearer to the right", rising},
      {"tiling, nearer to the left, some turned", falling},
      {"turned triangles in front of a wall", withWall({across, small})},
      {"turned triangle behind a wall", withWall({behind})},
      {"turned triangle partly in front of a wall", withWall({partly})},
      {"equally near: the first drawn shows",
       {Flat(2.0, 2.0, 20.0, 3.0, 6.0, 18.0, 0.5f, 0.2f), Flat(4.0, 1.0, 26.0, 9.0, 3.0, 14.0, 0.5f, 0.9f)}},
      {"equally near and small: the first drawn shows",
       {Flat(2.1, 2.2, 5.9, 3.1, 2.6, 5.8, 0.5f, 0.2f), Flat(2.4, 2.0, 5.2, 5.9, 2.0, 4.4, 0.5f, 0.9f)}},
      {"equally near: the turned one after the others",
       {Clockwise(Flat(2.0, 2.0, 20.0, 3.0, 6.0, 18.0, 0.5f, 0.2f)),
        CounterClockwise(Flat(4.0, 1.0, 26.0, 9.0, 3.0, 14.0, 0.5f, 0.9f))}},
      {"crossing walls", {leaningLeft, leaningRight}},
      {"narrow walls crossing along a column",
       {{{2.0, 6.0, 4.0}, {1.0, 1.0, 12.0}, {0.1f, 0.9f, 0.5f}, 0.4f},
        {{2.0, 6.0, 4.0}, {12.0, 12.0, 1.0}, {0.9f, 0.1f, 0.5f}, 1.2f}}},
      {"narrow walls crossing along a row",
       {{{2.1, 5.8, 3.7}, {1.2, 1.5, 15.8}, {0.9f, 0.9f, 0.1f}, 0.4f},
        {{2.3, 5.9, 3.2}, {15.6, 15.2, 1.1}, {0.9f, 0.9f, 0.1f}, 1.2f}}},
  };
  const int width = 32, height = 22;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Neighbours must differ in colour for a wrong owner to show.
    for (std::size_t t = 1; t < c.triangles.size(); ++t) {
      ASSERT_NE(ColourOf(c.triangles[t], width, height), ColourOf(c.triangles[t - 1], width, height));
    }
    const std::vector<std::uint32_t> expected = Expected(c.triangles, width, height);
    const std::vector<std::uint32_t> pixels = Rasterize(c.triangles, width, height);
    int wrong = 0, compared = 0;
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) {
        // Where two different depths are too close for a float to part
        // them, either face may show.
        bool close = false;
        for (const PageTriangle& a : c.triangles) {
          for (const PageTriangle& b : c.triangles) {
            const double gap = std::abs(DepthAt(a, i, j) - DepthAt(b, i, j));
            close |= &a != &b && Covers(a, i, j) && Covers(b, i, j) && gap > 0.0 && gap < 1e-4;
          }
        }
        if (close) continue;
        ++compared;
        const std::size_t at = static_cast<std::size_t>(j) * width + i;
        if (pixels[at] != expected[at] && ++wrong <= 3) ADD_FAILURE() << "pixel " << i << "," << j;
      }
    }
    EXPECT_EQ(wrong, 0) << compared << " pixels compared";
  }
}

// A fine mesh on the page, as a part of a million triangles makes: mostly
// triangles smaller than a pixel or a few pixels wide, both ways round,
// with a few slivers and large ones across many rows, some of them equally
// near, and a wall in front of part of it.
std::vector<PageTriangle> FineSoup(int width, int height, int count) {
  std::mt19937 random(20240611);
  const auto between = [&random](double low, double high) {
    return low + (high - low) * static_cast<double>(random() % 100000) / 100000.0;
  };
  std::vector<PageTriangle> soup = {
      CounterClockwise(Flat(0.0, 0.0, width * 0.6, 0.0, width * 0.6, height * 0.7, 0.9f, 0.3f)),
      CounterClockwise(Flat(0.0, 0.0, width * 0.6, height * 0.7, 0.0, height * 0.7, 0.9f, 0.5f))};
  for (int t = 0; t < count; ++t) {
    const int kind = t % 100;
    // Sub-pixel, a few pixels, up to twenty, a sliver, or large.
    const double size = kind < 45 ? 0.9 : kind < 85 ? 4.5 : kind < 97 ? 20.0 : kind < 99 ? 60.0 : 160.0;
    const double x = between(0.0, width - 0.01), y = between(0.0, height - 0.01);
    PageTriangle triangle;
    for (int k = 0; k < 3; ++k) {
      triangle.x[k] = std::min(width * 1.0, std::max(0.0, x + between(-size, size)));
      triangle.y[k] = std::min(height * 1.0, std::max(0.0, y + (kind == 97 ? between(-0.2, 0.2) : between(-size, size))));
      triangle.depth[k] = static_cast<float>(between(0.0, 1.0));
    }
    if (kind % 7 == 0) std::fill(std::begin(triangle.depth), std::end(triangle.depth), 0.5f);
    triangle.tilt = static_cast<float>(between(-1.5, 1.5));
    soup.push_back(triangle);
  }
  return soup;
}

TEST(VelMeshRasterizerTest, ThePictureIsTheSameWhateverTheNumberOfThreads) {
  // Guards against the rows split among threads changing a pixel: a
  // triangle across two bands drawn by both, its depths stepped from the
  // part of its box a band holds, a turned triangle hidden by the tiles of
  // one band and not another, equally near triangles met in another order;
  // and against threads sharing a picture too low to split.
  const struct {
    const char* name;
    int width, height, triangles;
  } cases[] = {
      {"many bands", 301, 203, 140000},
      {"two bands", 301, 12, 70000},
      {"one band", 301, 7, 70000},
      {"narrow", 37, 203, 70000},
  };
  std::uint32_t paper;
  std::memcpy(&paper, kPaperBytes, 4);
  for (const auto& c : cases) {
    const std::vector<PageTriangle> soup = FineSoup(c.width, c.height, c.triangles);
    const std::vector<std::uint32_t> alone = Rasterize(soup, c.width, c.height, 1);
    ASSERT_GT(std::count_if(alone.begin(), alone.end(), [paper](std::uint32_t pixel) { return pixel != paper; }),
              c.width * c.height * 9 / 10);
    for (const int threads : {2, 3, 4, 7, 16}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
      const std::vector<std::uint32_t> pixels = Rasterize(soup, c.width, c.height, threads);
      int wrong = 0;
      for (std::size_t at = 0; at < pixels.size(); ++at) {
        if (pixels[at] != alone[at] && ++wrong <= 3) ADD_FAILURE() << "pixel " << at % c.width << "," << at / c.width;
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
