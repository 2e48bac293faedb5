// Pictures written as PNG decode to the pixels they hold, whether every
// pixel is opaque (as previews are) or a few are not.
#include "VelPixelImage.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The pixels of the PNG file at path as libpng's own reader gives them, as
// RGBA; empty when it cannot read them.
std::vector<std::uint8_t> DecodedPixels(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  return rgba;
}

TEST(VelPixelImageOpaqueTest, OpaqueAndAlmostOpaquePicturesDecodeToTheirPixels) {
  const int width = 41;
  const int height = 29;
  // Where the one pixel that is not opaque lies, if any.
  const struct {
    const char* name;
    int x, y;
    std::uint8_t alpha;
  } cases[] = {
      {"all opaque", -1, -1, 255},
      {"the first pixel translucent", 0, 0, 254},
      {"the last pixel transparent", width - 1, height - 1, 0},
      {"one pixel inside translucent", 17, 11, 128},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VelPixelImage* made = nullptr;
    ASSERT_EQ(VelPixelImage::Create(width, height, VelPixel{245, 245, 245, 255}, made), S_OK);
    VelPixelImage_var image = VelPixelImage_var::Adopt(made);
    // A shaded part on a flat background, as a node picture.
    for (int y = 5; y < 24; ++y) {
      for (int x = 8; x < 33; ++x) {
        image->SetPixel(x, y, VelPixel{static_cast<std::uint8_t>(100 + x), static_cast<std::uint8_t>(120 + y),
                                       static_cast<std::uint8_t>(200 - x - y), 255});
      }
    }
    if (c.x >= 0) image->SetPixel(c.x, c.y, VelPixel{10, 20, 30, c.alpha});
    const std::string path = dir.File(std::string(c.name) + ".png");
    ASSERT_EQ(image->WriteToPNG(VelUnicodeString(path.c_str())), S_OK);
    EXPECT_EQ(DecodedPixels(path), std::vector<std::uint8_t>(image->Data(), image->Data() + width * height * 4));
  }
}

}  // namespace
