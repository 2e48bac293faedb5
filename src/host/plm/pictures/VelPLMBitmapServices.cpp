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

void ScaleDown(const VelPixelImage& source, const Bounds& part, int newWidth, int newHeight, int offsetX,
               int offsetY, VelPixelImage& result) {
  const std::size_t sourceStride = 4 * static_cast<std::size_t>(source.GetWidth());
  const std::size_t resultStride = 4 * static_cast<std::size_t>(result.GetWidth());
  const std::vector<int> columns = SourceSplit(part.left, part.right - part.left + 1, newWidth);
  const std::vector<int> rows = SourceSplit(part.top, part.bottom - part.top + 1, newHeight);
  std::vector<std::uint64_t> sums(4 * static_cast<std::size_t>(newWidth));
  for (int y = 0; y < newHeight; ++y) {
    const int sy0 = rows[y], sy1 = std::max(sy0 + 1, rows[y + 1]);
    std::fill(sums.begin(), sums.end(), 0);
    for (int sy = sy0; sy < sy1; ++sy) {
      const std::uint8_t* line = source.Data() + sourceStride * static_cast<std::size_t>(sy);
      for (int x = 0; x < newWidth; ++x) {
        const int sx0 = columns[x], sx1 = std::max(sx0 + 1, columns[x + 1]);
        std::uint64_t* sum = &sums[4 * static_cast<std::size_t>(x)];
        for (const std::uint8_t* p = line + 4 * static_cast<std::size_t>(sx0);
             p < line + 4 * static_cast<std::size_t>(sx1); p += 4) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
          sum[3] += p[3];
        }
      }
    }
    std::uint8_t* out = result.Data() + resultStride * static_cast<std::size_t>(offsetY + y) +
                        4 * static_cast<std::size_t>(offsetX);
    for (int x = 0; x < newWidth; ++x) {
      const int sx0 = columns[x], sx1 = std::max(sx0 + 1, columns[x + 1]);
      const std::uint64_t count = static_cast<std::uint64_t>(sx1 - sx0) * static_cast<std::uint64_t>(sy1 - sy0);
      for (int channel = 0; channel < 4; ++channel) {
        out[4 * static_cast<std::size_t>(x) + channel] =
            static_cast<std::uint8_t>((sums[4 * static_cast<std::size_t>(x) + channel] + count / 2) / count);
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
