// Boxing of command arguments: a value wrapped in a counted object, so that
// it can travel where the host passes arguments as VelBaseUnknown_var.
//
// Box makes a new boxed object holding a copy of the value and returns the
// only handle to it. Unbox reads the value back: S_OK and the value on
// success; E_FAIL, value untouched, when the handle is empty or holds
// another kind of boxed value.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelLists.h"

// A boxed int.
class DESIGNMAP_HOST_API VelBoxedint : public VelBaseUnknown {
 public:
  explicit VelBoxedint(int value);
  int Value() const { return value_; }

 protected:
  ~VelBoxedint() override;

 private:
  int value_;
};

// A boxed list of handles; it holds one reference per entry.
class DESIGNMAP_HOST_API VelBoxedVelListValVelBaseUnknown_var : public VelBaseUnknown {
 public:
  explicit VelBoxedVelListValVelBaseUnknown_var(const VelListValVelBaseUnknown_var& value);
  const VelListValVelBaseUnknown_var& Value() const { return value_; }

 protected:
  ~VelBoxedVelListValVelBaseUnknown_var() override;

 private:
  VelListValVelBaseUnknown_var value_;
};

class DESIGNMAP_HOST_API VelBoxingOfint {
 public:
  static VelBaseUnknown_var Box(int value);
  static HRESULT Unbox(const VelBaseUnknown_var& boxed, int& value);
};

class DESIGNMAP_HOST_API VelBoxingOfVelListValVelBaseUnknown_var {
 public:
  static VelBaseUnknown_var Box(const VelListValVelBaseUnknown_var& list);
  static HRESULT Unbox(const VelBaseUnknown_var& boxed, VelListValVelBaseUnknown_var& list);
};
