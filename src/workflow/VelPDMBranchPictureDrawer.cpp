/*
 * Draws prepared pictures one after another, on a worker thread or on the caller's. Draw starts
 * the worker when first needed and queues the picture; Run takes from the front, and both ways end
 * in DrawHere, which records the first failure and the last picture under mutex_. Finish lets the
 * worker empty the queue, joins it and hands out the failure, after which Draw can start a new
 * worker. Draw and Finish must not overlap, since Finish uses thread_ without the mutex.
 */
#include "VelPDMBranchPictureDrawer.h"

#include "VelPLMPreviewDrawing.h"

#include <new>
#include <system_error>
#include <utility>

namespace {

// The deferral of the manager's thread: how many live, and their drawer.
struct DeferralState {
  int depth = 0;
  VelPDMBranchPictureDrawer* drawer = nullptr;
};
DeferralState& TheDeferral() {
  static DeferralState* const state = new DeferralState();
  return *state;
}

}  // namespace

VelPDMBranchPictureDrawer::Deferral::Deferral() {
  DeferralState& state = TheDeferral();
  if (state.depth++ == 0) state.drawer = new VelPDMBranchPictureDrawer();
}

VelPDMBranchPictureDrawer::Deferral::~Deferral() {
  DeferralState& state = TheDeferral();
  // Two nested deferrals count 1, 2, 1, 0: only the last step deletes the drawer, whose destructor
  // blocks until its queue is drawn.
  if (--state.depth == 0) {
    // A drawing's failure leaves its picture missing: the next pass draws it.
    delete state.drawer;
    state.drawer = nullptr;
  }
}

VelPDMBranchPictureDrawer* VelPDMBranchPictureDrawer::Deferred() { return TheDeferral().drawer; }

VelPDMBranchPictureDrawer::~VelPDMBranchPictureDrawer() { Finish(); }

void VelPDMBranchPictureDrawer::Draw(std::unique_ptr<VelPDMDHPreviewPicture> picture) {
  if (!picture) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable() && !threadFailed_ && VelPLMPreviewDrawing::MayDrawElsewhere()) {
    // Finish left this true; a new worker would otherwise return as soon as its queue ran empty.
    ending_ = false;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      threadFailed_ = true;
    }
  }
  if (!thread_.joinable() || !VelPLMPreviewDrawing::MayDrawElsewhere()) {
    lock.unlock();
    DrawHere(std::move(picture));
    return;
  }
  room_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
  waiting_.push_back(std::move(picture));
  wake_.notify_one();
}

HRESULT VelPDMBranchPictureDrawer::Finish() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  // The shapes are read on this thread: the last one's arrays serve the next.
  if (last_) last_->KeepStorage();
  last_.reset();
  const HRESULT failure = failure_;
  failure_ = S_OK;
  return failure;
}

void VelPDMBranchPictureDrawer::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
    // The end counts only once the queue is empty, so pictures still waiting are drawn first.
    if (waiting_.empty()) return;
    std::unique_ptr<VelPDMDHPreviewPicture> picture = std::move(waiting_.front());
    waiting_.pop_front();
    room_.notify_one();
    // DrawHere locks mutex_ itself, and Draw can queue meanwhile.
    lock.unlock();
    DrawHere(std::move(picture));
    lock.lock();
  }
}

void VelPDMBranchPictureDrawer::DrawHere(std::unique_ptr<VelPDMDHPreviewPicture> picture) {
  bool created = false;
  HRESULT hr = E_OUTOFMEMORY;
  try {
    hr = picture->Finish(created);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  // The picture that goes (the one before) frees its shape here.
  std::unique_ptr<VelPDMDHPreviewPicture> before;
  // Taken after before is declared, so it is released before that picture is destroyed.
  const std::lock_guard<std::mutex> lock(mutex_);
  if (FAILED(hr) && SUCCEEDED(failure_)) failure_ = hr;
  before = std::move(last_);
  last_ = std::move(picture);
}
