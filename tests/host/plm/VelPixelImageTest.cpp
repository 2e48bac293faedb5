/*
 * Tests the reference-counted pixel image: creating it within its limits, reading and writing
 * single pixels, and saving it as PNG. Create hands out a raw pointer that carries one reference,
 * which VelPixelImage_var::Adopt takes over. Saved files are read back with libpng directly, so
 * the check does not rest on the image class to judge its own output. The tests of failing writes
 * look at the folder as well as the result code, since nothing may be left behind.
 */
#include "VelPixelImage.h"

#include "FolderEntries.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The other fields count only when ok is true: after a failed read, rgba may already have its size
// but no usable pixels.
struct Decoded {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Reads a PNG file with libpng's own reader, as RGBA.
Decoded ReadPng(const std::string& path) {
  Decoded decoded;
  png_image image{};
  // libpng requires the structure to be zeroed and its version set before reading begins.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return decoded;
  // The format has to be set between the two read calls: it decides both the conversion and the
  // buffer size. RGBA takes 4 bytes a pixel, so 37 x 23 pixels need 3404 bytes.
  image.format = PNG_FORMAT_RGBA;
  decoded.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return decoded;
  }
  decoded.ok = true;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  return decoded;
}

// An image whose every pixel differs, with some transparency.
VelPixelImage_var Pattern(int width, int height) {
  VelPixelImage* made = nullptr;
  EXPECT_EQ(VelPixelImage::Create(width, height, VelPixel{}, made), S_OK);
  VelPixelImage_var image = VelPixelImage_var::Adopt(made);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The casts keep values modulo 256, so x = 37 gives 259, stored as 3. Alpha falls from 255
      // in column 0, so the pictures hold opaque and translucent pixels alike.
      image->SetPixel(x, y, VelPixel{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11),
                                     static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(255 - x)});
    }
  }
  return image;
}

TEST(VelPixelImageTest, APictureMadeAfterALargeOneWentHoldsOnlyItsOwnFill) {
  // Guards against the pixels kept from a picture that went showing
  // through in the next one made of about their size.
  const VelPixel fill{9, 8, 7, 6};
  // The picture before takes 1200 x 960 x 4 = 4,608,000 bytes. The rows ask for exactly that, for
  // somewhat less and more, and for far less, so that memory used again would meet different fits.
  const struct {
    const char* name;
    int width, height;
  } cases[] = {
      {"the same size", 1200, 960},
      {"a little smaller", 1100, 900},
      {"larger", 1300, 1000},
      {"half the size", 1200, 480},
      {"small", 320, 240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // This picture goes at the closing brace, before the next Create. Held any longer, its
      // memory could not be used again and the test would prove nothing.
      VelPixelImage_var before = Pattern(1200, 960);
    }
    VelPixelImage* made = nullptr;
    ASSERT_EQ(VelPixelImage::Create(c.width, c.height, fill, made), S_OK);
    VelPixelImage_var image = VelPixelImage_var::Adopt(made);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // The count rises only on a mismatch, and just the first three are reported, so a wholly
        // wrong picture of 1,300,000 pixels does not flood the log.
        if (image->GetPixel(x, y) != fill && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(VelPixelImageTest, CreateFillsEveryPixelAndHandsOutOneReference) {
  VelPixelImage* image = nullptr;
  const VelPixel fill{1, 2, 3, 4};
  ASSERT_EQ(VelPixelImage::Create(3, 2, fill, image), S_OK);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 3);
  EXPECT_EQ(image->GetHeight(), 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(image->GetPixel(x, y), fill);
  }
  // The count of 2 shows that Create left exactly one reference. The last Release brings it to 0,
  // after which image must not be used.
  EXPECT_EQ(image->AddRef(), 2u);
  EXPECT_EQ(image->Release(), 1u);
  EXPECT_EQ(image->Release(), 0u);
}

TEST(VelPixelImageTest, CreateRejectsSidesOutOfRange) {
  const int max = VelPixelImage::kMaxSide;
  const struct {
    // Each side is tried alone at zero, below zero and one past the limit. With both at -max the
    // product is positive, so a check of the area alone would miss it.
    int width, height;
  } cases[] = {{0, 10}, {10, 0}, {-1, 10}, {10, -5}, {max + 1, 10}, {10, max + 1}, {-max, -max}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // The start value is not null, so the test sees that Create itself clears the pointer on
    // failure. Nothing here dereferences it.
    VelPixelImage* image = reinterpret_cast<VelPixelImage*>(0x1);
    EXPECT_EQ(VelPixelImage::Create(c.width, c.height, VelPixel{}, image), E_INVALIDARG);
    EXPECT_EQ(image, nullptr);
  }
}

TEST(VelPixelImageTest, PixelsOutsideReadAsTransparentAndIgnoreWrites) {
  VelPixelImage_var image = Pattern(4, 3);
  const VelPixel corner = image->GetPixel(3, 2);
  // One step past each edge. With 4 pixels a row, (0, 3) would be entry 12, right behind the
  // corner at entry 11.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {4, 0}, {0, 3}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(image->GetPixel(x, y), (VelPixel{0, 0, 0, 0}));
    image->SetPixel(x, y, VelPixel{9, 9, 9, 9});
  }
  EXPECT_EQ(image->GetPixel(3, 2), corner);
}

TEST(VelPixelImageTest, WrittenPngDecodesToTheSamePixels) {
  TempDir dir;
  VelPixelImage_var image = Pattern(37, 23);
  const std::string path = dir.File("picture.png");
  // A file already at the path must be replaced as a whole, not refused or written over in part.
  dir.Write("picture.png", "old content, replaced");

  ASSERT_EQ(image->WriteToPNG(VelUnicodeString(path.c_str())), S_OK);

  const Decoded decoded = ReadPng(path);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, 37);
  EXPECT_EQ(decoded.height, 23);
  // Data() holds the rows from the top without padding, 4 bytes a pixel, so it compares directly
  // with the decoded bytes.
  EXPECT_EQ(decoded.rgba, std::vector<std::uint8_t>(image->Data(), image->Data() + 37 * 23 * 4));
  // The picture must be the only entry: no helper file may stay beside it.
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"picture.png"});
}

TEST(VelPixelImageTest, WriteToFileTakesThePngFormatByName) {
  TempDir dir;
  VelPixelImage_var image = Pattern(5, 4);
  for (const char* format : {"PNG", "png", "Png"}) {
    SCOPED_TRACE(format);
    const std::string name = std::string(format) + ".png";
    ASSERT_EQ(image->WriteToFile(format, VelString(dir.File(name))), S_OK);
    const Decoded decoded = ReadPng(dir.File(name));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.rgba, std::vector<std::uint8_t>(image->Data(), image->Data() + 5 * 4 * 4));
  }
}

TEST(VelPixelImageTest, UnknownFormatWritesNothing) {
  TempDir dir;
  VelPixelImage_var image = Pattern(5, 4);
  // The whole name has to match: "PNG " with its trailing blank is refused although "PNG" passes.
  // All rows share one path, so a single look at the folder afterwards covers them.
  for (const char* format : {"JPG", "", "PNG ", "BMP"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(image->WriteToFile(format, VelString(dir.File("x.img"))), E_INVALIDARG);
  }
  EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

TEST(VelPixelImageTest, UnwritablePathFailsAndLeavesNoFile) {
  // Guards against a half or empty picture left behind when the write fails.
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  VelPixelImage_var image = Pattern(8, 8);
  const struct {
    std::string name;
    std::string path;
  } cases[] = {
      {"missing folder", dir.File("missing/picture.png")},
      {"a folder at the path", dir.File("folder")},
      {"empty path", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(image->WriteToPNG(VelUnicodeString(c.path.c_str())), E_FAIL);
  }
  // Only the folder made above may remain; the folder "missing" must not have been created on the
  // way.
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"folder"});
  EXPECT_TRUE(FolderEntries(dir.File("folder")).empty());
}

}  // namespace
