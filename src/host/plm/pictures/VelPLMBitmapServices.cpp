#include "VelPLMBitmapServices.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

HRESULT VelPLMBitmapServices::PDMCropImage(VelPixelImage* source, VelPixelImage*& cropped, int width,
                                           int height) {
  cropped = nullptr;
  if (source == nullptr) return E_POINTER;
  if (width < 1 || height < 1 || width > VelPixelImage::kMaxSide || height > VelPixelImage::kMaxSide) {
    return E_INVALIDARG;
  }
  const VelPixel background = source->GetPixel(0, 0);

  int left = source->GetWidth(), right = -1, top = source->GetHeight(), bottom = -1;
  for (int y = 0; y < source->GetHeight(); ++y) {
    for (int x = 0; x < source->GetWidth(); ++x) {
      if (source->GetPixel(x, y) == background) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }

  VelPixelImage* made = nullptr;
  const HRESULT created = VelPixelImage::Create(width, height, background, made);
  if (FAILED(created)) return created;
  VelPixelImage_var result = VelPixelImage_var::Adopt(made);
  if (right < 0) {
    cropped = result.Detach();
    return S_OK;
  }

  const int partWidth = right - left + 1, partHeight = bottom - top + 1;
  if (partWidth <= width && partHeight <= height) {
    const int offsetX = (width - partWidth) / 2, offsetY = (height - partHeight) / 2;
    for (int y = 0; y < partHeight; ++y) {
      for (int x = 0; x < partWidth; ++x) {
        result->SetPixel(offsetX + x, offsetY + y, source->GetPixel(left + x, top + y));
      }
    }
    cropped = result.Detach();
    return S_OK;
  }

  // Scale down: the limiting side fills the picture exactly.
  int newWidth = width, newHeight = height;
  if (static_cast<std::int64_t>(partWidth) * height >= static_cast<std::int64_t>(partHeight) * width) {
    newHeight = std::max(1, static_cast<int>((static_cast<std::int64_t>(partHeight) * width * 2 + partWidth) /
                                             (2 * static_cast<std::int64_t>(partWidth))));
  } else {
    newWidth = std::max(1, static_cast<int>((static_cast<std::int64_t>(partWidth) * height * 2 + partHeight) /
                                            (2 * static_cast<std::int64_t>(partHeight))));
  }
  const int offsetX = (width - newWidth) / 2, offsetY = (height - newHeight) / 2;
  for (int y = 0; y < newHeight; ++y) {
    const int sy0 = top + static_cast<int>(static_cast<std::int64_t>(y) * partHeight / newHeight);
    const int sy1 = std::max(sy0 + 1, top + static_cast<int>(static_cast<std::int64_t>(y + 1) * partHeight / newHeight));
    for (int x = 0; x < newWidth; ++x) {
      const int sx0 = left + static_cast<int>(static_cast<std::int64_t>(x) * partWidth / newWidth);
      const int sx1 = std::max(sx0 + 1, left + static_cast<int>(static_cast<std::int64_t>(x + 1) * partWidth / newWidth));
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy) {
        for (int sx = sx0; sx < sx1; ++sx) {
          const VelPixel p = source->GetPixel(sx, sy);
          sum[0] += p.r;
          sum[1] += p.g;
          sum[2] += p.b;
          sum[3] += p.a;
        }
      }
      const std::uint64_t count = static_cast<std::uint64_t>(sx1 - sx0) * static_cast<std::uint64_t>(sy1 - sy0);
      const auto average = [count](std::uint64_t total) {
        return static_cast<std::uint8_t>((total + count / 2) / count);
      };
      result->SetPixel(offsetX + x, offsetY + y,
                       VelPixel{average(sum[0]), average(sum[1]), average(sum[2]), average(sum[3])});
    }
  }
  cropped = result.Detach();
  return S_OK;
}
