// VelPDMDHPreviewPicture: VelPDMDHUtils::CreateDesignMapPreviewImage in two
// steps (internal to the library, not installed), so that the image pass can
// draw a picture on another thread while it goes on with its PLM calls.
// Prepare makes every check and PLM call of CreateDesignMapPreviewImage;
// Finish draws, crops and writes the picture, with no PLM call.
#pragma once

#include "VelFilePath.h"
#include "VelHRESULT.h"
#include "VelIPLMComponent.h"
#include "VelPLMPreviewDrawing.h"
#include "VelUnicodeString.h"

class VelPDMDHPreviewPicture {
 public:
  VelPDMDHPreviewPicture() = default;
  VelPDMDHPreviewPicture(const VelPDMDHPreviewPicture&) = delete;
  VelPDMDHPreviewPicture& operator=(const VelPDMDHPreviewPicture&) = delete;

  // CreateDesignMapPreviewImage up to the drawing: its result, but for a
  // failure of the drawing itself, which Finish gives.
  HRESULT Prepare(const VelIPLMComponent_var& product, const VelUnicodeString& folder,
                  const VelUnicodeString& fileName);
  // Draws, crops and writes what Prepare found: the drawing's failure, else
  // S_OK; created: the picture was handed to the writer. Any thread, once.
  HRESULT Finish(bool& created);
  // After Finish, on the thread that reads shapes: the shape's arrays go to
  // its next read (VelPLMPreviewDrawing::KeepStorage).
  void KeepStorage() { drawing_.KeepStorage(); }

 private:
  bool draw_ = false;  // Prepare read the preview
  VelPLMPreviewDrawing drawing_;
  VelFilePath path_;
};
