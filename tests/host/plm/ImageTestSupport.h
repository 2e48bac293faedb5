// Helpers for the picture tests.
#pragma once

#include "VelPixelImage.h"

#include <set>
#include <tuple>

// The smallest rectangle holding every pixel that differs from background;
// right < 0 when there is none.
struct PixelBounds {
  int left, top, right, bottom;
};

// The edges start inverted, so the first differing pixel sets all four, which is why the tests are
// separate ifs. In a 10 by 8 image with one such pixel at (3, 5) the result is {3, 5, 3, 5}; with
// none it stays {10, 8, -1, -1}. The edges are inclusive: the width is right - left + 1.
inline PixelBounds BoundsOfOthers(const VelPixelImage& image, const VelPixel& background) {
  PixelBounds bounds{image.GetWidth(), image.GetHeight(), -1, -1};
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (image.GetPixel(x, y) == background) continue;
      if (x < bounds.left) bounds.left = x;
      if (x > bounds.right) bounds.right = x;
      if (y < bounds.top) bounds.top = y;
      if (y > bounds.bottom) bounds.bottom = y;
    }
  }
  return bounds;
}

inline std::set<std::tuple<int, int, int, int>> ColoursOtherThan(const VelPixelImage& image,
                                                                 const VelPixel& background) {
  // Repeated colours collapse into one entry, while pixels differing only in alpha stay separate.
  std::set<std::tuple<int, int, int, int>> colours;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      const VelPixel p = image.GetPixel(x, y);
      if (p != background) colours.insert({p.r, p.g, p.b, p.a});
    }
  }
  return colours;
}
