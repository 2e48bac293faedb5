/*
 * Wraps an int or a list of handles in a counted object, and reads it back through a handle typed
 * to the box's own class.
 */
#include "VelBoxing.h"

VelBoxedint::VelBoxedint(int value) : value_(value) {}
VelBoxedint::~VelBoxedint() = default;

VelBoxedVelListValVelBaseUnknown_var::VelBoxedVelListValVelBaseUnknown_var(
    const VelListValVelBaseUnknown_var& value)
    : value_(value) {}
VelBoxedVelListValVelBaseUnknown_var::~VelBoxedVelListValVelBaseUnknown_var() = default;

VelBaseUnknown_var VelBoxingOfint::Box(int value) { return VelNewCounted<VelBoxedint>(value); }

HRESULT VelBoxingOfint::Unbox(const VelBaseUnknown_var& boxed, int& value) {
  const VelVar<VelBoxedint> box(boxed);
  // The typed handle is empty for an empty argument and for another kind of box alike; value is
  // still untouched here.
  if (box == nullptr) return E_FAIL;
  value = box->Value();
  return S_OK;
}

VelBaseUnknown_var VelBoxingOfVelListValVelBaseUnknown_var::Box(const VelListValVelBaseUnknown_var& list) {
  return VelNewCounted<VelBoxedVelListValVelBaseUnknown_var>(list);
}

HRESULT VelBoxingOfVelListValVelBaseUnknown_var::Unbox(const VelBaseUnknown_var& boxed,
                                                       VelListValVelBaseUnknown_var& list) {
  const VelVar<VelBoxedVelListValVelBaseUnknown_var> box(boxed);
  if (box == nullptr) return E_FAIL;
  // Value() refers into the boxed object, which box keeps alive during the copy.
  list = box->Value();
  return S_OK;
}
