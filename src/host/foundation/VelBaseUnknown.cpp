#include "VelBaseUnknown.h"

VelBaseUnknown::VelBaseUnknown() noexcept : count_(1) {}

VelBaseUnknown::~VelBaseUnknown() = default;

unsigned long VelBaseUnknown::AddRef() noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

unsigned long VelBaseUnknown::Release() noexcept {
  // acq_rel: whatever other holders wrote to the object happens before the
  // deletion by the last one.
  const unsigned long left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

VelBaseUnknown* VelBaseUnknown::QueryExtension(const std::type_info&) { return nullptr; }
