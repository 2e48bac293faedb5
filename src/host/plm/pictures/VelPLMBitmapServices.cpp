#include "VelPLMBitmapServices.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Pixels are compared and copied as whole 4-byte words, read straight from
// the image's bytes.
std::uint32_t PixelAt(const std::uint8_t* row, int x) {
  std::uint32_t pixel;
  std::memcpy(&pixel, row + 4 * static_cast<std::size_t>(x), sizeof pixel);
  return pixel;
}

struct Bounds {
  int left, top, right, bottom;  // right < 0 when every pixel is background
};

// The smallest rectangle holding every pixel of image that is not
// background. Whole rows of background are told by one comparison with a
// row of it; within the part's rows only the pixels outside the rectangle
// found so far are looked at.
Bounds PartBounds(const VelPixelImage& image, std::uint32_t background) {
  const int width = image.GetWidth(), height = image.GetHeight();
  const std::size_t stride = 4 * static_cast<std::size_t>(width);
  const std::uint8_t* pixels = image.Data();
  std::vector<std::uint8_t> plainRow(stride);
  for (int x = 0; x < width; ++x) std::memcpy(&plainRow[4 * static_cast<std::size_t>(x)], &background, 4);
  const auto row = [&](int y) { return pixels + stride * static_cast<std::size_t>(y); };
  const auto isPlain = [&](int y) { return std::memcmp(row(y), plainRow.data(), stride) == 0; };

  Bounds bounds{width, height, -1, -1};
  int top = 0;
  while (top < height && isPlain(top)) ++top;
  if (top == height) return bounds;
  int bottom = height - 1;
  while (isPlain(bottom)) --bottom;
  bounds.top = top;
  bounds.bottom = bottom;
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t* line = row(y);
    for (int x = 0; x < bounds.left; ++x) {
      if (PixelAt(line, x) != background) {
        bounds.left = x;
        break;
      }
    }
    for (int x = width - 1; x > bounds.right; --x) {
      if (PixelAt(line, x) != background) {
        bounds.right = x;
        break;
      }
    }
  }
  return bounds;
}

// The source rows or columns [first[i], first[i + 1]) that new pixel i
// averages, for count new pixels over the part's span from start: the
// integer split of the span, each at least one source pixel wide.
std::vector<int> SourceSplit(int start, int span, int count) {
  std::vector<int> first(static_cast<std::size_t>(count) + 1);
  for (int i = 0; i <= count; ++i) {
    first[i] = start + static_cast<int>(static_cast<std::int64_t>(i) * span / count);
  }
  return first;
}

// A pixel's four channels spread over the four 16-bit lanes of a word, so
// that one addition sums all four: red, blue, green, alpha from the low
// lane up. A lane holds the sum of up to kSpreadRun pixels.
constexpr int kSpreadRun = 257;

std::uint64_t Spread(const std::uint8_t* pixel) {
  std::uint32_t word;
  std::memcpy(&word, pixel, sizeof word);
  return (word & 0x00FF00FFu) | (static_cast<std::uint64_t>(word & 0xFF00FF00u) << 24);
}

// Adds the lanes of spread sums to sum (red, green, blue, alpha).
void AddSpread(std::uint64_t spread, std::uint64_t* sum) {
  sum[0] += spread & 0xFFFF;
  sum[2] += (spread >> 16) & 0xFFFF;
  sum[1] += (spread >> 32) & 0xFFFF;
  sum[3] += spread >> 48;
}

// Rounded-to-nearest division of a sum of count channel values by count.
// A division per channel would cost more than the rest of the scaling:
// for count below 2^24 the sum and its half-count fit 32 bits, and a
// multiplication by count's 64-bit reciprocal, rounded up, gives the exact
// quotient of any 32-bit number (the reciprocal is made once per count).
class Averager {
 public:
  explicit Averager(std::uint64_t count)
      : count_(count), reciprocal_(count > 1 && count < (1u << 24) ? UINT64_MAX / count + 1 : 0) {}
  std::uint8_t operator()(std::uint64_t sum) const {
    const std::uint64_t rounded = sum + count_ / 2;
    if (count_ == 1) return static_cast<std::uint8_t>(sum);
    if (reciprocal_ == 0) return static_cast<std::uint8_t>(rounded / count_);
    return static_cast<std::uint8_t>((static_cast<unsigned __int128>(reciprocal_) * rounded) >> 64);
  }

 private:
  std::uint64_t count_;
  std::uint64_t reciprocal_;
};

void ScaleDown(const VelPixelImage& source, const Bounds& part, int newWidth, int newHeight, int offsetX,
               int offsetY, VelPixelImage& result) {
  const std::size_t sourceStride = 4 * static_cast<std::size_t>(source.GetWidth());
  const std::size_t resultStride = 4 * static_cast<std::size_t>(result.GetWidth());
  const std::vector<int> columns = SourceSplit(part.left, part.right - part.left + 1, newWidth);
  const std::vector<int> rows = SourceSplit(part.top, part.bottom - part.top + 1, newHeight);
  // A new pixel's columns hold one of two counts, and so do its rows.
  std::vector<int> widths(static_cast<std::size_t>(newWidth));
  for (int x = 0; x < newWidth; ++x) widths[x] = std::max(1, columns[x + 1] - columns[x]);
  const int narrow = *std::min_element(widths.begin(), widths.end());
  const std::size_t partWidth = static_cast<std::size_t>(columns[newWidth] - columns[0]);
  // Each source column's pixels over a new row's source rows, summed down
  // first: the sums across then take a few additions per new pixel rather
  // than a few per source row.
  std::vector<std::uint64_t> down(partWidth);
  std::vector<std::uint64_t> sums(4 * static_cast<std::size_t>(newWidth));
  for (int y = 0; y < newHeight; ++y) {
    const int sy0 = rows[y], sy1 = std::max(sy0 + 1, rows[y + 1]);
    std::fill(sums.begin(), sums.end(), 0);
    for (int chunk = sy0; chunk < sy1; chunk += kSpreadRun) {
      const int chunkEnd = std::min(sy1, chunk + kSpreadRun);
      const auto line = [&](int sy) {
        return source.Data() + sourceStride * static_cast<std::size_t>(sy) + 4 * static_cast<std::size_t>(columns[0]);
      };
      const std::uint8_t* top = line(chunk);
      for (std::size_t k = 0; k < partWidth; ++k) down[k] = Spread(top + 4 * k);
      for (int sy = chunk + 1; sy < chunkEnd; ++sy) {
        const std::uint8_t* pixels = line(sy);
        for (std::size_t k = 0; k < partWidth; ++k) down[k] += Spread(pixels + 4 * k);
      }
      // As many columns at a time as the lanes have room for.
      const int together = std::max(1, kSpreadRun / (chunkEnd - chunk));
      for (int x = 0; x < newWidth; ++x) {
        const int first = columns[x] - columns[0], end = first + widths[x];
        for (int k = first; k < end; k += together) {
          std::uint64_t run = 0;
          for (int last = std::min(end, k + together), j = k; j < last; ++j) run += down[static_cast<std::size_t>(j)];
          AddSpread(run, &sums[4 * static_cast<std::size_t>(x)]);
        }
      }
    }
    const auto high = static_cast<std::uint64_t>(sy1 - sy0);
    const Averager averages[2] = {Averager(static_cast<std::uint64_t>(narrow) * high),
                                  Averager(static_cast<std::uint64_t>(narrow + 1) * high)};
    std::uint8_t* out = result.Data() + resultStride * static_cast<std::size_t>(offsetY + y) +
                        4 * static_cast<std::size_t>(offsetX);
    for (int x = 0; x < newWidth; ++x) {
      const int extra = widths[x] - narrow;
      const std::uint64_t* sum = &sums[4 * static_cast<std::size_t>(x)];
      for (int channel = 0; channel < 4; ++channel) {
        out[4 * static_cast<std::size_t>(x) + channel] =
            extra <= 1 ? averages[extra](sum[channel])
                       : Averager(static_cast<std::uint64_t>(widths[x]) * high)(sum[channel]);
      }
    }
  }
}

}  // namespace

HRESULT VelPLMBitmapServices::PDMCropImage(VelPixelImage* source, VelPixelImage*& cropped, int width,
                                           int height) {
  cropped = nullptr;
  if (source == nullptr) return E_POINTER;
  if (width < 1 || height < 1 || width > VelPixelImage::kMaxSide || height > VelPixelImage::kMaxSide) {
    return E_INVALIDARG;
  }
  std::uint32_t backgroundWord;
  std::memcpy(&backgroundWord, source->Data(), sizeof backgroundWord);
  const VelPixel background = source->GetPixel(0, 0);

  VelPixelImage* made = nullptr;
  const HRESULT created = VelPixelImage::Create(width, height, background, made);
  if (FAILED(created)) return created;
  VelPixelImage_var result = VelPixelImage_var::Adopt(made);

  try {
    const Bounds part = PartBounds(*source, backgroundWord);
    if (part.right >= 0) {
      const int partWidth = part.right - part.left + 1, partHeight = part.bottom - part.top + 1;
      if (partWidth <= width && partHeight <= height) {
        const int offsetX = (width - partWidth) / 2, offsetY = (height - partHeight) / 2;
        const std::size_t sourceStride = 4 * static_cast<std::size_t>(source->GetWidth());
        const std::size_t resultStride = 4 * static_cast<std::size_t>(width);
        for (int y = 0; y < partHeight; ++y) {
          std::memcpy(result->Data() + resultStride * static_cast<std::size_t>(offsetY + y) +
                          4 * static_cast<std::size_t>(offsetX),
                      source->Data() + sourceStride * static_cast<std::size_t>(part.top + y) +
                          4 * static_cast<std::size_t>(part.left),
                      4 * static_cast<std::size_t>(partWidth));
        }
      } else {
        // Scale down: the limiting side fills the picture exactly.
        int newWidth = width, newHeight = height;
        if (static_cast<std::int64_t>(partWidth) * height >= static_cast<std::int64_t>(partHeight) * width) {
          newHeight = std::max(1, static_cast<int>((static_cast<std::int64_t>(partHeight) * width * 2 + partWidth) /
                                                   (2 * static_cast<std::int64_t>(partWidth))));
        } else {
          newWidth = std::max(1, static_cast<int>((static_cast<std::int64_t>(partWidth) * height * 2 + partHeight) /
                                                  (2 * static_cast<std::int64_t>(partHeight))));
        }
        ScaleDown(*source, part, newWidth, newHeight, (width - newWidth) / 2, (height - newHeight) / 2, *result);
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  cropped = result.Detach();
  return S_OK;
}
