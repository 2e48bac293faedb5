#include "VelError.h"

#include "VelListVal.h"

#include <string>
#include <utility>

VelError::VelError(HRESULT code, std::string message) : code_(code), message_(std::move(message)) {}
VelError::VelError(const VelError&) = default;
VelError& VelError::operator=(const VelError&) = default;
// Defined here so that the type's vtable and type information live in the
// library once, and a VelError raised in one module is caught in another.
VelError::~VelError() = default;

const char* VelError::what() const noexcept { return message_.c_str(); }

void VelThrowErrorNullVar() { throw VelError(E_POINTER, "use of an empty handle"); }

void VelThrowBadListPosition(int position, int size) {
  throw VelError(E_BOUNDS, "list position " + std::to_string(position) + " outside 1.." +
                               std::to_string(size));
}
