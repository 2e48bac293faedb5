/*
 * Asks for the 2D compare preview of a product and checks the image, or its absence, against the
 * product's stored shapes. The products are built in the store first, then passed as live
 * components to the Preview helper. Having nothing to draw is a success without an image, while
 * bad sizes and failing services give an error, so a caller has to look at both result and image.
 */
#include "ImageTestSupport.h"
#include "PLMSessionFixture.h"
#include "ShapeTestSupport.h"

#include "VelPLM2DCompareServices.h"

#include <optional>
#include <string>

using namespace shapes;

namespace {

HRESULT Preview(const VelIPLMComponent_var& product, VelPixelImage_var& held, float width = 1200.0f,
                float height = 960.0f) {
  VelPixelImage* image = nullptr;
  const HRESULT hr = VelPLM2DCompareServices::GetBest2DComparePreview(product, nullptr, 72, width, height, image);
  // Adopted whatever the result, so an image handed out along with a failure would be noticed by
  // the tests and still released.
  held = VelPixelImage_var::Adopt(image);
  return hr;
}

}  // namespace

TEST_F(PLMSessionTest, PreviewDrawsTheFirstPhysicalPartOfTheProduct) {
  const std::string product = MakeProduct("p");
  MakeRepresentation(product, "drawing", "Drawing", false, VelTriangleMesh::Box(5, 1, 1));
  MakeRepresentation(product, "not physical", "VelPart", false, VelTriangleMesh::Box(5, 1, 1));
  // The cylinder comes third, after a drawing and a non-physical part, and before another shape.
  // The others are boxes, so picking the wrong one would show in the rendering.
  const VelTriangleMesh cylinder = VelTriangleMesh::Cylinder(1, 3, 16);
  MakeShape(product, "shape", cylinder);
  MakeShape(product, "second shape", VelTriangleMesh::Box(1, 1, 1));

  VelPixelImage_var image;
  ASSERT_EQ(Preview(Component(product), image), S_OK);
  ASSERT_NE(image.Get(), nullptr);
  EXPECT_EQ(image->GetWidth(), 1200);
  EXPECT_EQ(image->GetHeight(), 960);
  EXPECT_GE(BoundsOfOthers(*image, VelMeshRenderer::kBackground).right, 0);
  EXPECT_TRUE(IsRenderingOf(*image, cylinder));
}

TEST_F(PLMSessionTest, PreviewWithNothingToDrawSucceedsWithoutImage) {
  const std::string noShape = MakeProduct("no shape");
  MakeRepresentation(noShape, "drawing", "Drawing", false, VelTriangleMesh::Box(1, 1, 1));
  const std::string emptyShape = MakeProduct("empty shape");
  // This product does have a shape, but its mesh is empty, which must count as nothing to draw and
  // not as an error.
  MakeShape(emptyShape, "shape", VelTriangleMesh());
  struct Case {
    const char* what;
    VelIPLMComponent_var product;
  };
  const Case cases[] = {
      {"no product", VelIPLMComponent_var()},
      {"product without 3D shape", Component(noShape)},
      {"3D shape without content", Component(emptyShape)},
      {"a representation, no product", Component(MakeShape("", "alone", VelTriangleMesh::Box(1, 1, 1)))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VelPixelImage_var image;
    EXPECT_EQ(Preview(c.product, image), S_OK);
    EXPECT_EQ(image.Get(), nullptr);
  }
}

TEST_F(PLMSessionTest, PreviewFailsOnlyForABadRequestOrAFailingDatabase) {
  const std::string product = MakeProduct("p");
  MakeShape(product, "shape", VelTriangleMesh::Box(1, 1, 1));
  // Differs from the E_INVALIDARG that bad sizes give, so seeing it returned proves that the error
  // of the failing service is passed on unchanged.
  const HRESULT injected = static_cast<HRESULT>(0x80041238u);
  struct Case {
    const char* what;
    std::optional<VelPLMFaultPoint> service;  // armed, or none
    float width, height;
    HRESULT expected;
  };
  // The two size cases each spoil one dimension and keep the other at its normal value, so the
  // refusal can only come from the spoiled one.
  const Case cases[] = {
      {"injected fault", VelPLMFaultPoint::GetBest2DComparePreview, 1200.0f, 960.0f, injected},
      {"structure listing fails", VelPLMFaultPoint::ListAggregatedEntities, 1200.0f, 960.0f, injected},
      {"kind query fails", VelPLMFaultPoint::IsPhysical, 1200.0f, 960.0f, injected},
      {"zero width", std::nullopt, 0.0f, 960.0f, E_INVALIDARG},
      {"too high", std::nullopt, 1200.0f, 9000.0f, E_INVALIDARG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.service) VelPLMFaults::Arm(*c.service, injected);
    VelPixelImage_var image;
    EXPECT_EQ(Preview(Component(product), image, c.width, c.height), c.expected);
    EXPECT_EQ(image.Get(), nullptr);
    // Keeps a fault that a case left unused from failing the next case.
    VelPLMFaults::Clear();
  }
}
