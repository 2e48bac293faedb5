// VelPDMBranchPictureDrawer: the live pictures of one image pass, drawn on a
// thread of its own while the pass goes on with its PLM calls (internal to
// the workflow layer).
//
// A picture is prepared on the pass's thread (VelPDMDHPreviewPicture::
// Prepare: every PLM call, in the order the pass makes them) and handed
// over; the drawer's thread draws, crops and writes it, which makes no PLM
// call. The drawing of a large shape takes about as long as the pass's look
// at a thousand other products, so the two overlap. The pass waits for the
// drawer before it ends: every picture it drew is then in the folder.
//
// While a failure is armed at a fault point, and where no thread can be
// started, a picture is drawn at once on the pass's thread, as the pass drew
// it before: a fault sweep's runs then make their calls in one order.
#pragma once

#include "VelHRESULT.h"
#include "VelPDMDHPreviewPicture.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class VelPDMBranchPictureDrawer {
 public:
  // While one lives, the image passes leave the pictures they hand over to
  // be drawn until it goes, instead of waiting for them at their end: a
  // command that reads none of them (a design point) goes on with its own
  // steps meanwhile. Nested ones wait with the outermost.
  class Deferral {
   public:
    Deferral();
    ~Deferral();
    Deferral(const Deferral&) = delete;
    Deferral& operator=(const Deferral&) = delete;
  };
  // The drawer of the living Deferral, or none.
  static VelPDMBranchPictureDrawer* Deferred();

  VelPDMBranchPictureDrawer() = default;
  ~VelPDMBranchPictureDrawer();
  VelPDMBranchPictureDrawer(const VelPDMBranchPictureDrawer&) = delete;
  VelPDMBranchPictureDrawer& operator=(const VelPDMBranchPictureDrawer&) = delete;

  // Draws the prepared picture (at once or on the drawer's thread). Waits
  // while kMostWaiting pictures wait already, so that prepared shapes do
  // not pile up in memory.
  void Draw(std::unique_ptr<VelPDMDHPreviewPicture> picture);

  // Waits until every picture handed over is drawn; the first failure of a
  // drawing, else S_OK. The last shape's arrays go to this thread's next
  // shape read.
  HRESULT Finish();

 private:
  static constexpr std::size_t kMostWaiting = 2;

  void Run();
  // Draws one picture on the calling thread, and keeps it as the last.
  void DrawHere(std::unique_ptr<VelPDMDHPreviewPicture> picture);

  std::mutex mutex_;
  std::condition_variable wake_;  // the drawer's thread: a picture or the end
  std::condition_variable room_;  // the pass: room in the queue
  std::deque<std::unique_ptr<VelPDMDHPreviewPicture>> waiting_;
  bool ending_ = false;
  bool threadFailed_ = false;
  std::thread thread_;
  HRESULT failure_ = S_OK;
  std::unique_ptr<VelPDMDHPreviewPicture> last_;  // the last picture drawn, with its shape
};
