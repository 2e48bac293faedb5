// The preview images of live products: rendered by the host's preview
// service, cropped to the node picture size and written as PNG into the
// design map folder under the node image file name.
//
// The inner working of the preview, crop and PNG writing services, and the
// meaning of the open types 72 and 73, are the host's: this code only
// passes the values below.
#include "VelPDMDHUtils.h"

#include "VelPDMDHMapDocumentServices.h"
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

HRESULT VelPDMDHUtils::CreateDesignMapPreviewImage(const VelIPLMComponent_var& product, VelUnicodeString& folder,
                                                   VelUnicodeString& fileName, bool& created) {
  created = false;
  HRESULT result = S_OK;
  // The file name is made from representation identifiers and stamps of the
  // PLM database: one with a folder part, a drive or ".." would put the
  // picture outside the folder. Refused before any file is looked at.
  if (!VelPDMDHIsPlainFileName(fileName)) return E_FAIL;

  const VelFilePath path = VelFilePath(folder) + fileName;
  // An existing image is never replaced: each product state is rendered
  // once per scratch folder.
  if (path.IsFile()) return S_OK;
  if (product.Get() == nullptr) return S_OK;

  // The roots bag keeps a product opened from the database loaded until the
  // end of the call.
  VelOmbLifeCycleRootsBag bag;
  VelIPLMComponent_var subject;
  int openType = kOpenTypeInSession;
  const HRESULT inSession = GetInSessionProduct(product, subject);
  if (FAILED(inSession) || subject.Get() == nullptr) {
    subject = nullptr;
    VelIAdpPLMIdentificator* identificatorPointer = nullptr;
    const HRESULT got = product->GetAdpIdentificator(identificatorPointer);
    const VelIAdpPLMIdentificator_var identificator = VelIAdpPLMIdentificator_var::Adopt(identificatorPointer);
    VelPLMID id;
    if (SUCCEEDED(got) && identificator.Get() != nullptr &&
        SUCCEEDED(VelPLMID::GetPLMIDFromAdpIdentificator(identificator, id))) {
      VelIPLMComponent* opened = nullptr;
      GetOpenComponent(bag, id, &opened);
      subject = VelIPLMComponent_var::Adopt(opened);
      if (subject.Get() != nullptr) openType = kOpenTypeFromDatabase;
    }
  }

  // Without a product either way the preview is still asked for, with no
  // object (the host then answers with no image).
  VelPixelImage* image = nullptr;
  result = VelPLM2DCompareServices::GetBest2DComparePreview(subject, nullptr, openType, kPreviewWidth,
                                                            kPreviewHeight, image);
  const VelPixelImage_var preview = VelPixelImage_var::Adopt(image);
  if (FAILED(result)) return result;

  if (preview.Get() != nullptr) {
    VelPixelImage* croppedPointer = nullptr;
    const HRESULT crop = VelPLMBitmapServices::PDMCropImage(preview.Get(), croppedPointer, kCropWidth, kCropHeight);
    const VelPixelImage_var cropped = VelPixelImage_var::Adopt(croppedPointer);
    if (SUCCEEDED(crop) && cropped.Get() != nullptr) {
      // The outcome of the write is not examined: created says the picture
      // was made and handed to the writer.
      cropped->WriteToFile(VelString("PNG"), VelString(path.ToUnicodeString()));
      created = true;
    }
  }
  return result;
}
