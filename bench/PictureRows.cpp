// Picture rows: the preview of a part as the library makes a node picture
// (GetBest2DComparePreview at 1200x960, then PDMCropImage to 320x240) at 10k
// and 1M triangles, beside one pass over the part's triangles; the render
// and crop alone; and the PNG of the cropped picture.
#include "BenchSamples.h"
#include "BenchWorkspace.h"
#include "CommandRows.h"
#include "ShapeGenerator.h"

#include "VelMeshRenderer.h"
#include "VelPLM2DCompareServices.h"
#include "VelPLMBitmapServices.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelPixelImage.h"
#include "VelUnicodeString.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The sizes the library asks for (VelPDMDHUtilsPreviews.cpp).
constexpr float kPreviewWidth = 1200.0f;
constexpr float kPreviewHeight = 960.0f;
constexpr int kCropWidth = 320;
constexpr int kCropHeight = 240;
constexpr int kOpenTypeInSession = 72;

constexpr int kPreviewIterations = 11;
constexpr int kPassIterations = 25;
constexpr int kPngIterations = 25;

bool Crop(VelPixelImage* preview, VelPixelImage_var& cropped) {
  VelPixelImage* made = nullptr;
  const HRESULT hr = VelPLMBitmapServices::PDMCropImage(preview, made, kCropWidth, kCropHeight);
  cropped = VelPixelImage_var::Adopt(made);
  return hr == S_OK && made != nullptr;
}

void Preview(benchmark::State& state, unsigned int triangles, std::string key) {
  std::string error;
  VelPLMFixture fixture;
  VelPLMNewProduct product;
  product.name = "part";
  product.shape = TorusOfTriangles(triangles);
  VelPLMProductIds ids;
  VelIPLMComponent_var part;
  if (!workspace::OpenFreshSession("preview", error)) {
    state.SkipWithError(error.c_str());
  } else if (fixture.CreateProduct(product, ids) != S_OK || VelPLMSession::Get().Bind(ids.product, part) != S_OK) {
    state.SkipWithError("cannot make the part");
  }
  samples::TimeEachIteration(state, key, "the preview or its crop gave no picture", [&] {
    VelPixelImage* made = nullptr;
    const HRESULT hr = VelPLM2DCompareServices::GetBest2DComparePreview(part, nullptr, kOpenTypeInSession,
                                                                        kPreviewWidth, kPreviewHeight, made);
    const VelPixelImage_var preview = VelPixelImage_var::Adopt(made);
    VelPixelImage_var cropped;
    return hr == S_OK && made != nullptr && Crop(preview.Get(), cropped);
  });
  state.counters["triangles"] = triangles;
  workspace::CloseSession();
}

// The renderer and the crop on the mesh in memory: the preview less its
// database read.
void RenderAndCrop(benchmark::State& state, unsigned int triangles, std::string key) {
  const VelTriangleMesh& mesh = TorusOfTriangles(triangles);
  samples::TimeEachIteration(state, key, "the render or its crop gave no picture", [&] {
    VelPixelImage* made = nullptr;
    const HRESULT hr =
        VelMeshRenderer::Render(mesh, static_cast<int>(kPreviewWidth), static_cast<int>(kPreviewHeight), made);
    const VelPixelImage_var preview = VelPixelImage_var::Adopt(made);
    VelPixelImage_var cropped;
    return hr == S_OK && Crop(preview.Get(), cropped);
  });
  state.counters["triangles"] = triangles;
}

// The least a renderer does: visit every triangle and read its corners.
void TrianglePass(benchmark::State& state, unsigned int triangles, std::string key) {
  const VelTriangleMesh& mesh = TorusOfTriangles(triangles);
  samples::TimeEachIteration(state, key, "the pass found no triangle", [&] {
    const float* v = mesh.vertices.data();
    const std::uint32_t* t = mesh.triangles.data();
    const std::size_t corners = mesh.triangles.size();
    double sum = 0;
    for (std::size_t c = 0; c < corners; ++c) {
      const float* p = v + 3 * static_cast<std::size_t>(t[c]);
      sum += p[0] + p[1] + p[2];
    }
    benchmark::DoNotOptimize(sum);
    return corners > 0;
  });
  state.counters["triangles"] = triangles;
}

// The node picture's PNG: the 320x240 crop of the part's preview written
// to a file (replaced each time).
void WritePng(benchmark::State& state, unsigned int triangles, std::string key) {
  VelPixelImage* made = nullptr;
  VelMeshRenderer::Render(TorusOfTriangles(triangles), static_cast<int>(kPreviewWidth),
                          static_cast<int>(kPreviewHeight), made);
  const VelPixelImage_var preview = VelPixelImage_var::Adopt(made);
  VelPixelImage_var cropped;
  if (preview.Get() == nullptr || !Crop(preview.Get(), cropped)) state.SkipWithError("cannot make the picture");
  const VelUnicodeString path(workspace::File("node-picture.png").c_str());
  samples::TimeEachIteration(state, key, "WriteToPNG did not write the picture",
                             [&] { return cropped->WriteToPNG(path) == S_OK; });
  state.counters["triangles"] = triangles;
}

}  // namespace

namespace rows {

void RegisterPictureBenchmarks() {
  RegisterForEachSize({10000, 1000000}, {{"Preview", kPreviewIterations, Preview},
                                         {"RenderAndCrop", kPreviewIterations, RenderAndCrop},
                                         {"TrianglePass", kPassIterations, TrianglePass},
                                         {"WritePNG", kPngIterations, WritePng}});
}

}  // namespace rows
