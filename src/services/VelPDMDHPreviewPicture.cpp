// The two steps of a node picture (VelPDMDHPreviewPicture.h).
//
// The inner working of the preview, crop and PNG writing services, and the
// meaning of the open types 72 and 73, are the host's: this code only
// passes the values below.
#include "VelPDMDHPreviewPicture.h"

#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHUtils.h"
#include "VelPLM2DCompareServices.h"
#include "VelPLMBitmapServices.h"
#include "VelPixelImage.h"
#include "VelString.h"

namespace {

constexpr float kPreviewWidth = 1200.0f;
constexpr float kPreviewHeight = 960.0f;
constexpr int kCropWidth = 320;
constexpr int kCropHeight = 240;
constexpr int kOpenTypeInSession = 72;
constexpr int kOpenTypeFromDatabase = 73;

}  // namespace

HRESULT VelPDMDHPreviewPicture::Prepare(const VelIPLMComponent_var& product, const VelUnicodeString& folder,
                                        const VelUnicodeString& fileName) {
  draw_ = false;
  // The file name is made from representation identifiers and stamps of the
  // PLM database: one with a folder part, a drive or ".." would put the
  // picture outside the folder. Refused before any file is looked at.
  if (!VelPDMDHIsPlainFileName(fileName)) return E_FAIL;

  path_ = VelFilePath(folder) + fileName;
  // An existing image is never replaced: each product state is rendered
  // once per scratch folder.
  if (path_.IsFile()) return S_OK;
  if (product.Get() == nullptr) return S_OK;

  // The roots bag keeps a product opened from the database loaded until the
  // end of the reads.
  VelOmbLifeCycleRootsBag bag;
  VelIPLMComponent_var subject;
  int openType = kOpenTypeInSession;
  const HRESULT inSession = VelPDMDHUtils::GetInSessionProduct(product, subject);
  if (FAILED(inSession) || subject.Get() == nullptr) {
    subject = nullptr;
    VelIAdpPLMIdentificator* identificatorPointer = nullptr;
    const HRESULT got = product->GetAdpIdentificator(identificatorPointer);
    const VelIAdpPLMIdentificator_var identificator = VelIAdpPLMIdentificator_var::Adopt(identificatorPointer);
    VelPLMID id;
    if (SUCCEEDED(got) && identificator.Get() != nullptr &&
        SUCCEEDED(VelPLMID::GetPLMIDFromAdpIdentificator(identificator, id))) {
      VelIPLMComponent* opened = nullptr;
      VelPDMDHUtils::GetOpenComponent(bag, id, &opened);
      subject = VelIPLMComponent_var::Adopt(opened);
      if (subject.Get() != nullptr) openType = kOpenTypeFromDatabase;
    }
  }

  // Without a product either way the preview is still asked for, with no
  // object (the host then answers with no image).
  const HRESULT result = VelPLM2DCompareServices::ReadBest2DComparePreview(subject, nullptr, openType, kPreviewWidth,
                                                                          kPreviewHeight, drawing_);
  draw_ = SUCCEEDED(result);
  return result;
}

HRESULT VelPDMDHPreviewPicture::Finish(bool& created) {
  created = false;
  if (!draw_) return S_OK;
  draw_ = false;
  VelPixelImage* image = nullptr;
  const HRESULT drawn = drawing_.Draw(image);
  const VelPixelImage_var preview = VelPixelImage_var::Adopt(image);
  if (FAILED(drawn)) return drawn;

  if (preview.Get() != nullptr) {
    VelPixelImage* croppedPointer = nullptr;
    const HRESULT crop = VelPLMBitmapServices::PDMCropImage(preview.Get(), croppedPointer, kCropWidth, kCropHeight);
    const VelPixelImage_var cropped = VelPixelImage_var::Adopt(croppedPointer);
    if (SUCCEEDED(crop) && cropped.Get() != nullptr) {
      // The outcome of the write is not examined: created says the picture
      // was made and handed to the writer.
      cropped->WriteToFile(VelString("PNG"), VelString(path_.ToUnicodeString()));
      created = true;
    }
  }
  return S_OK;
}
