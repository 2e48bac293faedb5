// The preview images of live products: rendered by the host's preview
// service, cropped to the node picture size and written as PNG into the
// design map folder under the node image file name (VelPDMDHPreviewPicture,
// whose two steps are made here one after the other).
#include "VelPDMDHUtils.h"

#include "VelPDMDHPreviewPicture.h"

HRESULT VelPDMDHUtils::CreateDesignMapPreviewImage(const VelIPLMComponent_var& product, VelUnicodeString& folder,
                                                   VelUnicodeString& fileName, bool& created) {
  created = false;
  VelPDMDHPreviewPicture picture;
  const HRESULT result = picture.Prepare(product, folder, fileName);
  if (FAILED(result)) return result;
  const HRESULT drawn = picture.Finish(created);
  picture.KeepStorage();
  return FAILED(drawn) ? drawn : result;
}

