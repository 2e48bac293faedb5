// The preview images of products: rendered through the host PLM session on
// a real database file, written as PNG files and checked by decoding them
// with libpng.
#include "AuthoringSessionFixture.h"
#include "FolderEntries.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include "VelPDMDHUtils.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelTriangleMesh.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The failure armed in the preview service: one that no step makes itself.
constexpr HRESULT kArmed = E_NOTIMPL;

VelUnicodeString U(const std::string& text) { return VelUnicodeString(text.c_str()); }

// The ".png" files anywhere under folder.
std::vector<std::string> Pictures(const std::string& folder) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".png") found.push_back(entry.path().string());
  }
  return found;
}

// The size of the PNG file at path as libpng decodes its header; false when
// it is no PNG file.
bool PngSize(const std::string& path, unsigned& width, unsigned& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  width = image.width;
  height = image.height;
  // Decode the pixels too, so that a broken body is caught as well.
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  const bool decoded = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return decoded;
}

class PreviewImageTest : public AuthoringSessionTest {
 protected:
  void SetUp() override {
    AuthoringSessionTest::SetUp();
    folder = dir.Path() + "/DesignMap";
    fs::create_directories(folder);
  }

  // A product; with a 3D shape unless shaped is false.
  std::string MakeProduct(const std::string& name, bool shaped = true) {
    VelPLMNewProduct product;
    product.name = name;
    if (shaped) product.shape = VelTriangleMesh::LBracket(40, 30, 4, 20);
    return CreateProduct(product).product;
  }

  HRESULT Preview(const VelIPLMComponent_var& product, const std::string& fileName, bool& created) {
    VelUnicodeString folderText = U(folder);
    VelUnicodeString name = U(fileName);
    return VelPDMDHUtils::CreateDesignMapPreviewImage(product, folderText, name, created);
  }

  std::string folder;
};

TEST_F(PreviewImageTest, AProductNotYetLoadedIsOpenedRenderedAndWrittenAs320By240Png) {
  const std::string product = MakeProduct("bracket");
  ASSERT_FALSE(Session().IsLoaded(product));
  const std::string name = VelPDMDHUtils::GetDesignMapImageFileName("rep1", "20240101").ToUTF8();

  bool created = false;
  EXPECT_EQ(Preview(Component(product), name, created), S_OK);
  EXPECT_TRUE(created);
  unsigned width = 0, height = 0;
  ASSERT_TRUE(PngSize(folder + "/" + name, width, height));
  EXPECT_EQ(width, 320u);
  EXPECT_EQ(height, 240u);
  // The roots bag of the call kept the opened product only for the call.
  EXPECT_FALSE(Session().IsLoaded(product));
}

TEST_F(PreviewImageTest, AProductInTheSessionIsRenderedAsItIs) {
  const struct {
    const char* label;
    bool show;
  } cases[] = {{"loaded", false}, {"shown", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string product = MakeProduct(std::string("in-session-") + c.label);
    ASSERT_EQ(c.show ? fixture.ShowProduct(product) : fixture.LoadProduct(product), S_OK);
    const std::string name = std::string(c.label) + "_1.png";
    bool created = false;
    EXPECT_EQ(Preview(Component(product), name, created), S_OK);
    EXPECT_TRUE(created);
    unsigned width = 0, height = 0;
    ASSERT_TRUE(PngSize(folder + "/" + name, width, height));
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 240u);
    EXPECT_TRUE(Session().IsLoaded(product));
  }
}

TEST_F(PreviewImageTest, AnExistingImageIsNeverReplaced) {
  const std::string product = MakeProduct("kept");
  const std::string path = folder + "/rep_1.png";
  std::ofstream(path, std::ios::binary) << "not a picture";
  for (bool withProduct : {true, false}) {
    SCOPED_TRACE(withProduct ? "with a product" : "without a product");
    bool created = true;
    EXPECT_EQ(Preview(withProduct ? Component(product) : VelIPLMComponent_var(), "rep_1.png", created), S_OK);
    EXPECT_FALSE(created);
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "not a picture");
  EXPECT_FALSE(Session().IsLoaded(product));
}

TEST_F(PreviewImageTest, NothingIsWrittenWithoutAPictureOrWhenThePreviewFails) {
  const std::string bare = MakeProduct("bare", false);
  const std::string shaped = MakeProduct("shaped");
  bool created = true;
  EXPECT_EQ(Preview(VelIPLMComponent_var(), "none_1.png", created), S_OK);
  EXPECT_FALSE(created);
  created = true;
  EXPECT_EQ(Preview(Component(bare), "bare_1.png", created), S_OK);  // no 3D shape: no picture
  EXPECT_FALSE(created);

  VelPLMFaults::Arm(VelPLMFaultPoint::GetBest2DComparePreview, kArmed);
  created = true;
  EXPECT_EQ(Preview(Component(shaped), "shaped_1.png", created), kArmed);
  EXPECT_FALSE(created);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
}

TEST_F(PreviewImageTest, AFileNameWithAFolderDriveOrDotsIsRefusedBeforeAnyFileIsTouched) {
  // Fault guarded against: an image name made from identifiers and stamps
  // of the PLM database, joined to the folder, put the picture outside it.
  TempDir drive;  // the root that a drive letter or a leading backslash names
  ScopedEnv driveRoot("DESIGNMAP_DRIVE_ROOT", drive.Path().c_str());
  const std::string product = MakeProduct("hostile");
  const char* names[] = {"..\\x.png", "../x.png", "a/b.png", "C:evil.png", "rep_..\\..\\x.png",
                         "\\root.png", "..", ".", ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    bool created = true;
    EXPECT_EQ(Preview(Component(product), name, created), E_FAIL);
    EXPECT_FALSE(created);
  }
  EXPECT_EQ(Pictures(dir.Path()), std::vector<std::string>{});
  EXPECT_EQ(Pictures(drive.Path()), std::vector<std::string>{});
  EXPECT_FALSE(Session().IsLoaded(product));
}

}  // namespace
