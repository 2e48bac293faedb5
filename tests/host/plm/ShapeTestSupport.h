// Helpers for the representation tests: products, 3D shapes and other
// representations made directly in the PLM database of a PLMSessionTest,
// their content, and comparison of pictures. Bind them with Component and
// read their stamps with StoredStamp (PLMSessionObjects.h,
// PLMStoreObjects.h).
#pragma once

#include "PLMSessionObjects.h"
#include "PLMStoreObjects.h"

#include "VelMeshRenderer.h"
#include "VelPLMIdentificator.h"
#include "VelPLMMeshConversion.h"
#include "VelPLMStore.h"
#include "VelPixelImage.h"
#include "VelTriangleMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace shapes {

// A product of revision "B" titled "Title <name>"; its id.
inline std::string MakeProduct(const std::string& name) {
  return MakeObject(Store(), "DmProduct", {{"name", name}, {"revision", "B"}, {"title", "Title " + name}});
}

// A representation aggregated under product (when not empty); content
// saved when mesh has triangles.
inline std::string MakeRepresentation(const std::string& product, const std::string& name,
                                      const std::string& representationType, bool physical,
                                      const VelTriangleMesh& mesh) {
  std::string id;
  EXPECT_EQ(Store().CreateRepresentation("DmShape", {{"name", name}, {"revision", "B"}, {"title", "Shape " + name}},
                                         representationType, physical, id),
            S_OK);
  if (!mesh.IsEmpty()) {
    std::string stamp;
    EXPECT_EQ(Store().SaveRepresentation(id, VelToPLMMesh(mesh), stamp), S_OK);
  }
  if (!product.empty()) {
    std::string instance;
    EXPECT_EQ(Store().AddRepresentationInstance(product, id, instance), S_OK);
  }
  return id;
}

inline std::string MakeShape(const std::string& product, const std::string& name, const VelTriangleMesh& mesh) {
  return MakeRepresentation(product, name, "VelPart", true, mesh);
}

inline VelTriangleMesh ContentOf(const std::string& id) {
  VelPLMMesh mesh;
  EXPECT_EQ(Store().GetRepresentationContent(id, mesh), S_OK);
  return VelToTriangleMesh(mesh);
}

inline bool SameMesh(const VelTriangleMesh& a, const VelTriangleMesh& b) {
  return a.vertices == b.vertices && a.triangles == b.triangles;
}

// True when image is exactly what the renderer draws of mesh at its size.
inline bool IsRenderingOf(const VelPixelImage& image, const VelTriangleMesh& mesh) {
  VelPixelImage* expected = nullptr;
  if (VelMeshRenderer::Render(mesh, image.GetWidth(), image.GetHeight(), expected) != S_OK) return false;
  VelPixelImage_var held = VelPixelImage_var::Adopt(expected);
  const std::size_t bytes = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * 4;
  return std::equal(image.Data(), image.Data() + bytes, expected->Data());
}

}  // namespace shapes
