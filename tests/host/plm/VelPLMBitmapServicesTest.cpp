/*
 * Checks that PDMCropImage finds the part in a picture, meaning the pixels unlike its background,
 * and puts it centred on a picture of the size asked for, scaled down when it is too large. The
 * tests paint a source on kPaper, run it through Crop and compare the result with a second picture
 * painted where the part should land, or with means that Averages works out separately. The last
 * tests take a source with no part, a rendered mesh and bad arguments.
 */
#include "VelPLMBitmapServices.h"

#include "ImageTestSupport.h"
#include "VelMeshRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// No part painted on this paper uses its colour: such a pixel would pass for background and change
// the frame the tests expect.
const VelPixel kPaper{240, 240, 230, 255};

// EXPECT_EQ rather than ASSERT_EQ here and in Crop, because the ASSERT macros return without a
// value and do not compile in a function that returns one. The raw pointer goes straight into a
// VelPixelImage_var, so the tests release nothing themselves.
VelPixelImage_var Plain(int width, int height, const VelPixel& fill) {
  VelPixelImage* made = nullptr;
  EXPECT_EQ(VelPixelImage::Create(width, height, fill, made), S_OK);
  return VelPixelImage_var::Adopt(made);
}

void FillRect(VelPixelImage& image, int left, int top, int width, int height, const VelPixel& colour) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) image.SetPixel(x, y, colour);
  }
}

// A part whose every pixel differs, so that a shifted or flipped copy shows.
void DrawPatternedPart(VelPixelImage& image, int left, int top, int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The casts wrap at 256, so column 26 stores 260 as 4. Even so, 10 * x repeats only after
      // 128 columns and 20 * y only after 64 rows, so no two pixels match in a part up to that
      // size. Blue stays 7, which keeps the part apart from kPaper with its 230.
      image.SetPixel(left + x, top + y,
                     VelPixel{static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(20 * y), 7, 255});
    }
  }
}

VelPixelImage_var Crop(VelPixelImage* source, int width, int height) {
  VelPixelImage* cropped = nullptr;
  EXPECT_EQ(VelPLMBitmapServices::PDMCropImage(source, cropped, width, height), S_OK);
  return VelPixelImage_var::Adopt(cropped);
}

void ExpectSamePixels(const VelPixelImage& actual, const VelPixelImage& expected) {
  // A size mismatch ends the helper here, before GetPixel is asked for pixels that one of the
  // pictures lacks. It leaves only this function; the calling test goes on.
  ASSERT_EQ(actual.GetWidth(), expected.GetWidth());
  ASSERT_EQ(actual.GetHeight(), expected.GetHeight());
  int wrong = 0;
  for (int y = 0; y < actual.GetHeight(); ++y) {
    for (int x = 0; x < actual.GetWidth(); ++x) {
      // The count rises only for a pixel that differs, so the first three are named and the rest
      // still add to the total checked below.
      if (actual.GetPixel(x, y) != expected.GetPixel(x, y) && ++wrong <= 3) {
        ADD_FAILURE() << "pixel " << x << "," << y << " differs";
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Spare room is halved in whole numbers: 11 by 7 on 40 by 30 gives left (40 - 11) / 2 = 14, with
// 15 over on the right, and top (30 - 7) / 2 = 11, with 12 over below. The one pixel case lies in
// the source's last row and column, so a search that stops one short misses it.
TEST(VelPLMBitmapServicesTest, SmallerPartIsCopiedCentredOnBackground) {
  const struct {
    std::string name;
    int partLeft, partTop, partWidth, partHeight, width, height;
    int expectedLeft, expectedTop;
  } cases[] = {
      {"even spare room", 5, 7, 10, 6, 40, 30, 15, 12},
      {"odd spare room goes right and down", 60, 50, 11, 7, 40, 30, 14, 11},
      {"fits exactly", 30, 20, 40, 30, 40, 30, 0, 0},
      {"one pixel", 99, 79, 1, 1, 3, 3, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VelPixelImage_var source = Plain(100, 80, kPaper);
    DrawPatternedPart(*source, c.partLeft, c.partTop, c.partWidth, c.partHeight);
    VelPixelImage_var expected = Plain(c.width, c.height, kPaper);
    DrawPatternedPart(*expected, c.expectedLeft, c.expectedTop, c.partWidth, c.partHeight);
    ExpectSamePixels(*Crop(source, c.width, c.height), *expected);
  }
}

TEST(VelPLMBitmapServicesTest, PartIsFramedOnEveryOneOfItsPixels) {
  // Guards against a frame taken from the part's first and last rows alone.
  const VelPixel red{200, 10, 10, 255}, green{10, 200, 10, 255}, blue{10, 10, 200, 255};
  VelPixelImage_var source = Plain(60, 40, kPaper);
  FillRect(*source, 30, 5, 10, 4, red);   // top, towards the right
  FillRect(*source, 8, 20, 6, 9, green);  // further down, leftmost
  FillRect(*source, 50, 33, 1, 1, blue);  // bottom, rightmost
  // The part spans 8..50 by 5..33: 43 by 29 pixels, placed at 3, 5.
  VelPixelImage_var expected = Plain(50, 40, kPaper);
  // Each piece keeps its offset within the part: red starts 30 - 8 = 22 columns in, so it lands at
  // 3 + 22 = 25. Rows stay as they were, since the part's top is 5 in both pictures.
  FillRect(*expected, 25, 5, 10, 4, red);
  FillRect(*expected, 3, 20, 6, 9, green);
  FillRect(*expected, 45, 33, 1, 1, blue);
  ExpectSamePixels(*Crop(source, 50, 40), *expected);
}

// One scale serves both sides, set by the side that overshoots more. The part of 300 by 6 shrinks
// to a third, 100 by 2, though its height already fitted, and its top is (40 - 2) / 2 = 19. A
// single colour averages to itself, so only the placing is tested here.
TEST(VelPLMBitmapServicesTest, LargerPartIsScaledDownToFitAndCentred) {
  const VelPixel red{200, 10, 10, 255};
  const struct {
    std::string name;
    int sourceWidth, sourceHeight, partLeft, partTop, partWidth, partHeight, width, height;
    int expectedLeft, expectedTop, expectedWidth, expectedHeight;
  } cases[] = {
      {"wide part fills the width", 200, 100, 20, 10, 160, 80, 40, 40, 0, 10, 40, 20},
      {"tall part fills the height", 100, 200, 10, 20, 80, 160, 40, 40, 10, 0, 20, 40},
      {"too wide only", 300, 50, 0, 20, 300, 6, 100, 40, 0, 19, 100, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VelPixelImage_var source = Plain(c.sourceWidth, c.sourceHeight, kPaper);
    FillRect(*source, c.partLeft, c.partTop, c.partWidth, c.partHeight, red);
    VelPixelImage_var expected = Plain(c.width, c.height, kPaper);
    FillRect(*expected, c.expectedLeft, c.expectedTop, c.expectedWidth, c.expectedHeight, red);
    ExpectSamePixels(*Crop(source, c.width, c.height), *expected);
  }
}

TEST(VelPLMBitmapServicesTest, ScaledPixelsAverageTheSourcePixelsTheyCover) {
  VelPixelImage_var source = Plain(10, 10, kPaper);
  // A part 4 by 2: columns 0-1 red, 2-3 green, every row the same, halved.
  FillRect(*source, 3, 4, 2, 2, VelPixel{100, 0, 0, 255});
  // Green 101 makes the mean of all eight pixels fall on a half: 4 * 101 / 8 = 50.5, which must
  // round to 51, where cutting off would give 50.
  FillRect(*source, 5, 4, 2, 2, VelPixel{0, 101, 0, 255});
  VelPixelImage_var halved = Crop(source, 2, 1);
  EXPECT_EQ(halved->GetPixel(0, 0), (VelPixel{100, 0, 0, 255}));
  EXPECT_EQ(halved->GetPixel(1, 0), (VelPixel{0, 101, 0, 255}));
  // To one pixel: the mean of all eight, rounded.
  EXPECT_EQ(Crop(source, 1, 1)->GetPixel(0, 0), (VelPixel{50, 51, 0, 255}));
}

// The new pixels of a part of partWidth by partHeight at (left, top) of
// source scaled to newWidth by newHeight, each the rounded mean of the
// source pixels it covers: columns (and rows) split as whole numbers,
// new pixel i taking from start + i * span / count on.
std::vector<VelPixel> Averages(const VelPixelImage& source, int left, int top, int partWidth, int partHeight,
                               int newWidth, int newHeight) {
  std::vector<VelPixel> averages;
  for (int y = 0; y < newHeight; ++y) {
    // The end of one span is the start of the next, so no source row is skipped or counted twice:
    // 259 rows into 2 split as 0 to 129 and 129 to 259. The new size must not exceed the part's,
    // or a span could be empty and count zero.
    const int y0 = top + static_cast<int>(static_cast<std::int64_t>(y) * partHeight / newHeight);
    const int y1 = top + static_cast<int>(static_cast<std::int64_t>(y + 1) * partHeight / newHeight);
    for (int x = 0; x < newWidth; ++x) {
      const int x0 = left + static_cast<int>(static_cast<std::int64_t>(x) * partWidth / newWidth);
      const int x1 = left + static_cast<int>(static_cast<std::int64_t>(x + 1) * partWidth / newWidth);
      std::uint64_t sums[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        // Pixels are four bytes each and rows follow one another without padding, so k % 4 below
        // picks the channel. Alpha is averaged like the colours and does not weight them.
        const std::uint8_t* row = source.Data() + 4 * (static_cast<std::size_t>(sy) * source.GetWidth() + x0);
        for (int k = 0; k < 4 * (x1 - x0); ++k) sums[k % 4] += row[k];
      }
      const std::uint64_t count = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
      std::uint8_t channels[4];
      // Adding half the count before dividing rounds to the nearest, halves upwards.
      for (int k = 0; k < 4; ++k) channels[k] = static_cast<std::uint8_t>((sums[k] + count / 2) / count);
      averages.push_back(VelPixel{channels[0], channels[1], channels[2], channels[3]});
    }
  }
  return averages;
}

TEST(VelPLMBitmapServicesTest, LargeReductionsAverageEveryPixelExactly) {
  // Guards against sums that overflow or are rounded off when a new pixel
  // covers many source pixels: more rows or columns than the narrow sums
  // hold at once, and a new pixel of 2^24 source pixels.
  const struct {
    std::string name;
    int partWidth, partHeight, width, height;
    int newWidth, newHeight;  // the part scaled down to fit width by height
  } cases[] = {
      {"600 rows into one", 3, 600, 1, 1, 1, 1},
      {"700 columns into one", 700, 3, 1, 1, 1, 1},
      {"300 by 300 into each of three", 900, 300, 3, 3, 3, 1},
      {"uneven splits", 1001, 259, 7, 7, 7, 2},
      {"4096 by 4096 into one", 4096, 4096, 1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every pixel of the part its own, none of them the paper's colour.
    VelPixelImage_var source = Plain(c.partWidth + 2, c.partHeight + 2, kPaper);
    for (int y = 0; y < c.partHeight; ++y) {
      // The part starts one row down and one pixel in, which leaves a border of paper one pixel
      // wide all round.
      std::uint8_t* row = source->Data() + 4 * (static_cast<std::size_t>(y + 1) * (c.partWidth + 2) + 1);
      for (int x = 0; x < c.partWidth; ++x) {
        // Colours stay within 1 to 200, below the paper's 240 and 230, and alpha within 206 to
        // 255. Over 600 rows alpha alone sums to at least 123600, more than 16 bits hold.
        const std::uint8_t pixel[4] = {static_cast<std::uint8_t>((7 * x + 3 * y) % 200 + 1),
                                       static_cast<std::uint8_t>((5 * x + 11 * y) % 200 + 1),
                                       static_cast<std::uint8_t>((x * y) % 200 + 1),
                                       static_cast<std::uint8_t>(255 - (x + y) % 50)};
        std::memcpy(row + 4 * x, pixel, 4);
      }
    }
    const std::vector<VelPixel> expected =
        Averages(*source, 1, 1, c.partWidth, c.partHeight, c.newWidth, c.newHeight);
    VelPixelImage_var cropped = Crop(source, c.width, c.height);
    // A side that would shrink below one pixel is kept at one, as when 700 by 3 goes into 1 by 1.
    // The 7 by 2 result on 7 by 7 starts at row (7 - 2) / 2 = 2.
    const int left = (c.width - c.newWidth) / 2, top = (c.height - c.newHeight) / 2;
    for (int y = 0; y < c.newHeight; ++y) {
      for (int x = 0; x < c.newWidth; ++x) {
        EXPECT_EQ(cropped->GetPixel(left + x, top + y), expected[static_cast<std::size_t>(y) * c.newWidth + x])
            << "new pixel " << x << "," << y;
      }
    }
  }
}

TEST(VelPLMBitmapServicesTest, AllBackgroundGivesAPlainPicture) {
  VelPixelImage_var source = Plain(50, 40, kPaper);
  // With no part to frame, the call must still succeed and give the background colour at the size
  // asked for.
  ExpectSamePixels(*Crop(source, 32, 24), *Plain(32, 24, kPaper));
}

TEST(VelPLMBitmapServicesTest, RenderedPreviewCropsToAThumbnailOfThePart) {
  VelPixelImage* rendered = nullptr;
  ASSERT_EQ(VelMeshRenderer::Render(VelTriangleMesh::LBracket(4, 3, 0.5f, 2), 1200, 960, rendered), S_OK);
  VelPixelImage_var preview = VelPixelImage_var::Adopt(rendered);
  VelPixelImage_var thumbnail = Crop(preview, 320, 240);
  ASSERT_EQ(thumbnail->GetWidth(), 320);
  ASSERT_EQ(thumbnail->GetHeight(), 240);
  const PixelBounds part = BoundsOfOthers(*thumbnail, VelMeshRenderer::kBackground);
  // The part fills one side and is centred on the other.
  const bool fillsWidth = part.left == 0 && part.right == 319;
  // Which side is filled depends on the part's proportions, so either will do. On the other, odd
  // spare room leaves the two margins one pixel apart, hence the tolerance below.
  const bool fillsHeight = part.top == 0 && part.bottom == 239;
  EXPECT_TRUE(fillsWidth || fillsHeight);
  EXPECT_LE(std::abs(part.left - (319 - part.right)), 1);
  EXPECT_LE(std::abs(part.top - (239 - part.bottom)), 1);
}

TEST(VelPLMBitmapServicesTest, RejectsNoSourceAndBadSizes) {
  VelPixelImage_var source = Plain(10, 10, kPaper);
  const int max = VelPixelImage::kMaxSide;
  const struct {
    std::string name;
    VelPixelImage* source;
    int width, height;
    HRESULT expected;
  } cases[] = {
      {"no source", nullptr, 320, 240, E_POINTER},
      {"zero width", source.Get(), 0, 240, E_INVALIDARG},
      {"negative height", source.Get(), 320, -240, E_INVALIDARG},
      {"huge width", source.Get(), max + 1, 240, E_INVALIDARG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from a pointer that is not null shows that a refused call clears the output itself.
    // The value is only compared, never followed.
    VelPixelImage* cropped = reinterpret_cast<VelPixelImage*>(0x1);
    EXPECT_EQ(VelPLMBitmapServices::PDMCropImage(c.source, cropped, c.width, c.height), c.expected);
    EXPECT_EQ(cropped, nullptr);
  }
}

}  // namespace
