// VelPixelImage: a picture held in memory, as RGBA pixels of 8 bits each.
//
// A counted object: Create hands out one reference for the caller, who
// releases it (or adopts it into a VelPixelImage_var). Rows run from top to
// bottom, pixels in a row from left to right; each pixel is four bytes, red,
// green, blue, alpha (255 is opaque). The size is fixed at creation.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelString.h"
#include "VelUnicodeString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct VelPixel {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  friend bool operator==(const VelPixel& x, const VelPixel& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
  }
  friend bool operator!=(const VelPixel& x, const VelPixel& y) { return !(x == y); }
};

class DESIGNMAP_HOST_API VelPixelImage : public VelBaseUnknown {
 public:
  // The largest width and height an image may have.
  static constexpr int kMaxSide = 8192;

  // A new image of width by height pixels, each set to fill. S_OK, and image
  // holds one reference for the caller; E_INVALIDARG when a side is below 1
  // or above kMaxSide; E_OUTOFMEMORY when the pixels cannot be allocated. On
  // failure image is null.
  static HRESULT Create(int width, int height, const VelPixel& fill, VelPixelImage*& image);

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }

  // The pixel at column x, row y. Outside the image: a transparent black
  // pixel (all four bytes 0).
  VelPixel GetPixel(int x, int y) const;
  // Sets the pixel at column x, row y; does nothing outside the image.
  void SetPixel(int x, int y, const VelPixel& pixel);

  // The pixel bytes, 4 * width per row, rows top to bottom.
  const std::uint8_t* Data() const { return pixels_.data(); }
  std::uint8_t* Data() { return pixels_.data(); }

  // Writes the image as a PNG file (8-bit RGBA) at the host path, creating or
  // replacing it. The bytes go to a new file that takes the place of path in
  // one step, so a reader never sees a half-written picture and a failure
  // leaves path as it was. S_OK on success; E_FAIL when the file cannot be
  // created or written (missing folder, no permission, a folder at path, an
  // empty path) or the encoder fails.
  HRESULT WriteToPNG(const VelUnicodeString& path) const;

  // Writes the image in the named format at path (UTF-8). The one format is
  // "PNG" (any letter case), written as by WriteToPNG, with its results;
  // another format name gives E_INVALIDARG and writes nothing.
  HRESULT WriteToFile(const VelString& format, const VelString& path) const;

 protected:
  ~VelPixelImage() override;

 private:
  VelPixelImage(int width, int height, std::vector<std::uint8_t>&& pixels);

  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

VEL_DECLARE_VAR(VelPixelImage);
