// VelPLMPreviewDrawing: a product preview whose database reads are done and
// whose drawing is left for later, so that a caller can draw it on another
// thread while it goes on with PLM calls (VelPLM2DCompareServices::
// ReadBest2DComparePreview reads it).
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelPixelImage.h"
#include "VelTriangleMesh.h"

class DESIGNMAP_HOST_API VelPLMPreviewDrawing {
 public:
  // Nothing to draw.
  VelPLMPreviewDrawing() = default;
  VelPLMPreviewDrawing(const VelPLMPreviewDrawing&) = delete;
  VelPLMPreviewDrawing& operator=(const VelPLMPreviewDrawing&) = delete;

  // Whether a shape was read (a preview of none is no image).
  bool HasShape() const { return hasShape_; }

  // Draws what GetBest2DComparePreview draws after its reads: S_OK with one
  // reference for the caller in image (null when there is no shape), or the
  // renderer's failure with image null. No PLM call and nothing shared with
  // other threads but what the renderer locks: it may run on any thread,
  // one at a time.
  HRESULT Draw(VelPixelImage*& image);

  // Whether drawings may be left to another thread now: not while a failure
  // is armed at a fault point of the session, so that a fault sweep's runs
  // make their calls in one order, on one thread.
  static bool MayDrawElsewhere();

  // Hands the shape's arrays to the calling thread's next shape read (after
  // Draw, on the thread that reads shapes), so that a large shape does not
  // take fresh memory at every preview.
  void KeepStorage();

 private:
  friend class VelPLM2DCompareServices;

  bool hasShape_ = false;
  VelTriangleMesh shape_;
  int width_ = 0;
  int height_ = 0;
};
