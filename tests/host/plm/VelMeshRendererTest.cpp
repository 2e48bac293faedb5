#include "VelMeshRenderer.h"

#include "ImageTestSupport.h"
#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

VelPixelImage_var Render(const VelTriangleMesh& mesh, int width, int height) {
  VelPixelImage* image = nullptr;
  EXPECT_EQ(VelMeshRenderer::Render(mesh, width, height, image), S_OK);
  return VelPixelImage_var::Adopt(image);
}

int Brightness(const VelPixel& p) { return p.r + p.g + p.b; }

TEST(VelMeshRendererTest, BoxIsCentredFittedShadedOnAPlainBackground) {
  const int width = 400, height = 300;
  VelPixelImage_var image = Render(VelTriangleMesh::Box(3.0f, 2.0f, 1.5f), width, height);
  ASSERT_NE(image.Get(), nullptr);
  ASSERT_EQ(image->GetWidth(), width);
  ASSERT_EQ(image->GetHeight(), height);

  const PixelBounds part = BoundsOfOthers(*image, VelMeshRenderer::kBackground);
  ASSERT_GE(part.right, 0);
  // Centred: the spare room is the same on both sides, to a pixel.
  EXPECT_LE(std::abs(part.left - (width - 1 - part.right)), 1);
  EXPECT_LE(std::abs(part.top - (height - 1 - part.bottom)), 1);
  // Fitted: no side comes closer than the margin, and one pair meets it.
  const int margin = static_cast<int>(VelMeshRenderer::kMarginFraction * height);  // 18
  EXPECT_GE(std::min({part.left, part.top, width - 1 - part.right, height - 1 - part.bottom}), margin - 1);
  EXPECT_LE(std::min(part.left, part.top), margin + 1);

  // Three faces show, each one flat colour; the top is the brightest.
  const auto colours = ColoursOtherThan(*image, VelMeshRenderer::kBackground);
  EXPECT_EQ(colours.size(), 3u);
  const VelPixel top = image->GetPixel((part.left + part.right) / 2, part.top + 4);
  const VelPixel lowLeft = image->GetPixel(part.left + 4, (part.top + part.bottom) / 2 + 10);
  const VelPixel lowRight = image->GetPixel(part.right - 4, (part.top + part.bottom) / 2 + 10);
  EXPECT_GT(Brightness(top), Brightness(lowLeft));
  EXPECT_GT(Brightness(top), Brightness(lowRight));
  EXPECT_NE(lowLeft, lowRight);
  for (const auto& [r, g, b, a] : colours) {
    EXPECT_EQ(a, 255);
    EXPECT_LE(r, VelMeshRenderer::kPartColour.r);
    EXPECT_LE(b, VelMeshRenderer::kPartColour.b);
  }
  EXPECT_EQ(image->GetPixel(0, 0), VelMeshRenderer::kBackground);
  EXPECT_EQ(image->GetPixel(width - 1, height - 1), VelMeshRenderer::kBackground);
}

TEST(VelMeshRendererTest, NearerFaceHidesFartherOneWhateverTheOrder) {
  // Guards against painter's order: the triangle drawn last must not win.
  // The view looks along -toViewer; right and up span the page.
  const double s3 = std::sqrt(3.0), s2 = std::sqrt(2.0), s6 = std::sqrt(6.0);
  const double toViewer[3] = {1 / s3, -1 / s3, 1 / s3};
  const double right[3] = {1 / s2, 1 / s2, 0};
  const double up[3] = {-1 / s6, 1 / s6, 2 / s6};
  VelTriangleMesh nearQuad;  // facing the viewer, in front of the origin
  for (const auto& [r, u] : {std::pair{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}) {
    for (int k = 0; k < 3; ++k) {
      nearQuad.vertices.push_back(static_cast<float>(toViewer[k] + r * right[k] + u * up[k]));
    }
  }
  nearQuad.triangles = {0, 1, 2, 0, 2, 3};
  VelTriangleMesh farQuad;  // level, larger, behind the origin
  for (const auto& [x, y] : {std::pair{-2.0, -2.0}, {2.0, -2.0}, {2.0, 2.0}, {-2.0, 2.0}}) {
    farQuad.vertices.insert(farQuad.vertices.end(), {static_cast<float>(x - toViewer[0]),
                                                     static_cast<float>(y - toViewer[1]),
                                                     static_cast<float>(-toViewer[2])});
  }
  farQuad.triangles = {0, 1, 2, 0, 2, 3};
  const auto join = [](const VelTriangleMesh& first, const VelTriangleMesh& second) {
    VelTriangleMesh both = first;
    const auto offset = static_cast<std::uint32_t>(first.VertexCount());
    both.vertices.insert(both.vertices.end(), second.vertices.begin(), second.vertices.end());
    for (std::uint32_t index : second.triangles) both.triangles.push_back(index + offset);
    return both;
  };

  const int size = 200, centre = size / 2;
  const VelPixel nearColour = Render(nearQuad, size, size)->GetPixel(centre, centre);
  const VelPixel farColour = Render(farQuad, size, size)->GetPixel(centre, centre);
  ASSERT_NE(nearColour, farColour);
  ASSERT_NE(nearColour, VelMeshRenderer::kBackground);
  for (const auto& [name, mesh] : {std::pair{"near first", join(nearQuad, farQuad)},
                                   {"far first", join(farQuad, nearQuad)}}) {
    SCOPED_TRACE(name);
    VelPixelImage_var image = Render(mesh, size, size);
    EXPECT_EQ(image->GetPixel(centre, centre), nearColour);
    // The far face still shows around the near one.
    EXPECT_EQ(ColoursOtherThan(*image, VelMeshRenderer::kBackground).size(), 2u);
  }
}

TEST(VelMeshRendererTest, MeshWithoutTrianglesGivesAPlainImage) {
  VelTriangleMesh pointsOnly;
  pointsOnly.vertices = {0, 0, 0, 1, 1, 1};
  for (const auto& [name, mesh] : {std::pair{"empty", VelTriangleMesh{}}, {"points only", pointsOnly}}) {
    SCOPED_TRACE(name);
    VelPixelImage_var image = Render(mesh, 30, 20);
    ASSERT_NE(image.Get(), nullptr);
    EXPECT_EQ(image->GetWidth(), 30);
    EXPECT_EQ(image->GetHeight(), 20);
    EXPECT_TRUE(ColoursOtherThan(*image, VelMeshRenderer::kBackground).empty());
  }
}

TEST(VelMeshRendererTest, TinyImagesStillShowThePart) {
  for (const auto& [width, height] : {std::pair{1, 1}, {2, 3}, {5, 1}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    VelPixelImage_var image = Render(VelTriangleMesh::Cylinder(1.0f, 2.0f, 24), width, height);
    ASSERT_NE(image.Get(), nullptr);
    EXPECT_FALSE(ColoursOtherThan(*image, VelMeshRenderer::kBackground).empty());
  }
}

TEST(VelMeshRendererTest, RejectsBadSizesAndBadMeshes) {
  const int max = VelPixelImage::kMaxSide;
  VelTriangleMesh badIndex = VelTriangleMesh::Box(1, 1, 1);
  badIndex.triangles.back() = 99;
  // Every coordinate counts, also one that no triangle uses.
  VelTriangleMesh unusedNotANumber = VelTriangleMesh::Box(1, 1, 1);
  unusedNotANumber.vertices.insert(unusedNotANumber.vertices.end(), {0.0f, std::nanf(""), 0.0f});
  VelTriangleMesh partialVertex = VelTriangleMesh::Box(1, 1, 1);
  partialVertex.vertices.push_back(0.0f);
  VelTriangleMesh infiniteOnly;
  infiniteOnly.vertices = {0.0f, INFINITY, 0.0f};
  const struct {
    std::string name;
    VelTriangleMesh mesh;
    int width, height;
  } cases[] = {
      {"zero width", VelTriangleMesh::Box(1, 1, 1), 0, 10},
      {"negative height", VelTriangleMesh::Box(1, 1, 1), 10, -3},
      {"huge width", VelTriangleMesh::Box(1, 1, 1), max + 1, 10},
      {"huge height", VelTriangleMesh::Box(1, 1, 1), 10, 1 << 30},
      {"index past the vertices", badIndex, 10, 10},
      {"unused vertex not a number", unusedNotANumber, 10, 10},
      {"partial vertex", partialVertex, 10, 10},
      {"no triangles, an infinite coordinate", infiniteOnly, 10, 10},
      {"bad mesh and bad size", badIndex, 0, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VelPixelImage* image = reinterpret_cast<VelPixelImage*>(0x1);
    EXPECT_EQ(VelMeshRenderer::Render(c.mesh, c.width, c.height, image), E_INVALIDARG);
    EXPECT_EQ(image, nullptr);
  }
}

TEST(VelMeshRendererTest, FlatFaceOfManyThinTrianglesIsOneColour) {
  // Guards against normals taken from page positions rounded to the pixel
  // grid, which shade the slivers of one flat face in different colours.
  VelTriangleMesh disc;
  const int segments = 3000;
  disc.vertices = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < segments; ++i) {
    const double angle = 2.0 * 3.14159265358979323846 * i / segments;
    disc.vertices.insert(disc.vertices.end(),
                         {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0.0f});
  }
  for (std::uint32_t i = 0; i < segments; ++i) {
    disc.triangles.insert(disc.triangles.end(), {0, 1 + i, 1 + (i + 1) % segments});
  }
  VelPixelImage_var image = Render(disc, 400, 300);
  EXPECT_EQ(ColoursOtherThan(*image, VelMeshRenderer::kBackground).size(), 1u);
}

TEST(VelMeshRendererTest, WindingOfTheTrianglesDoesNotChangeThePicture) {
  // Guards against faces lost or drawn in the wrong order when triangles
  // that turn away by their winding are drawn in a later pass.
  const VelTriangleMesh box = VelTriangleMesh::Box(3.0f, 2.0f, 1.5f);
  VelTriangleMesh inward = box, mixed = box;
  for (std::size_t t = 0; t < box.TriangleCount(); ++t) {
    std::swap(inward.triangles[3 * t + 1], inward.triangles[3 * t + 2]);
    if (t % 2 == 1) std::swap(mixed.triangles[3 * t + 1], mixed.triangles[3 * t + 2]);
  }
  const int width = 300, height = 200;
  VelPixelImage_var expected = Render(box, width, height);
  for (const auto& [name, mesh] : {std::pair{"wound inward", inward}, {"every other turned", mixed}}) {
    SCOPED_TRACE(name);
    VelPixelImage_var image = Render(mesh, width, height);
    EXPECT_TRUE(std::equal(image->Data(), image->Data() + 4 * width * height, expected->Data()));
  }
}

// A ring of segments by sides quads, wound counter-clockwise seen from
// outside, with a cut along one side so that its inside shows; of a
// million triangles, nearly all smaller than a pixel at 400 by 300.
VelTriangleMesh OpenRing(std::uint32_t segments, std::uint32_t sides) {
  VelTriangleMesh ring;
  const double pi = 3.14159265358979323846;
  for (std::uint32_t s = 0; s < segments; ++s) {
    for (std::uint32_t t = 0; t < sides; ++t) {
      const double around = 2 * pi * s / segments, tube = 2 * pi * t / sides;
      const double r = 3.0 + std::cos(tube);
      ring.vertices.insert(ring.vertices.end(), {static_cast<float>(r * std::cos(around)),
                                                 static_cast<float>(r * std::sin(around)),
                                                 static_cast<float>(std::sin(tube))});
    }
  }
  for (std::uint32_t s = 0; s + 1 < segments; ++s) {
    for (std::uint32_t t = 0; t < sides; ++t) {
      const std::uint32_t a = s * sides + t, b = (s + 1) * sides + t;
      const std::uint32_t c = (s + 1) * sides + (t + 1) % sides, d = s * sides + (t + 1) % sides;
      ring.triangles.insert(ring.triangles.end(), {a, b, c, a, c, d});
    }
  }
  return ring;
}

TEST(VelMeshRendererTest, ThePictureIsTheSameWhateverTheNumberOfThreads) {
  // Guards against a picture that depends on how many threads drew it: a
  // fine mesh, open so that its inside shows, at every setting of the
  // threads, a setting out of range or not a number among them.
  const VelTriangleMesh ring = OpenRing(1000, 500);
  const int width = 400, height = 300;
  VelPixelImage_var alone;
  {
    const ScopedEnv threads("DESIGNMAP_PICTURE_THREADS", "1");
    alone = Render(ring, width, height);
  }
  ASSERT_NE(alone.Get(), nullptr);
  EXPECT_GT(ColoursOtherThan(*alone, VelMeshRenderer::kBackground).size(), 50u);
  for (const char* setting : {"2", "3", "8", "64", "0", "65", "four", ""}) {
    SCOPED_TRACE(std::string("DESIGNMAP_PICTURE_THREADS=") + setting);
    const ScopedEnv threads("DESIGNMAP_PICTURE_THREADS", setting);
    VelPixelImage_var image = Render(ring, width, height);
    ASSERT_NE(image.Get(), nullptr);
    EXPECT_TRUE(std::equal(image->Data(), image->Data() + 4 * width * height, alone->Data()));
  }
}

TEST(VelMeshRendererTest, APictureDoesNotDependOnThePicturesMadeBefore) {
  // Guards against the working arrays a thread keeps from one picture to
  // the next (depth buffer, placed vertices) leaking into the next one.
  const VelTriangleMesh box = VelTriangleMesh::Box(3.0f, 2.0f, 1.5f);
  const VelTriangleMesh ring = OpenRing(300, 100);
  VelPixelImage_var firstBox = Render(box, 200, 150);
  VelPixelImage_var firstRing = Render(ring, 300, 200);
  const struct {
    const char* name;
    const VelTriangleMesh& mesh;
    int width, height;
    const VelPixelImage_var& expected;
  } cases[] = {
      {"box after a larger picture of more vertices", box, 200, 150, firstBox},
      {"ring after a smaller picture of fewer vertices", ring, 300, 200, firstRing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VelPixelImage_var image = Render(c.mesh, c.width, c.height);
    ASSERT_NE(image.Get(), nullptr);
    EXPECT_TRUE(std::equal(image->Data(), image->Data() + 4 * c.width * c.height, c.expected->Data()));
  }
}

}  // namespace
