#include "VelAfrCommandHeaderArgs.h"

#include "VelPLMFaults.h"

VelAfrCommandHeaderArgs::~VelAfrCommandHeaderArgs() = default;

HRESULT VelAfrCommandHeaderArgs::Set(const VelString& name, const VelBaseUnknown_var& value, int mode) {
  VEL_PLM_FAULT_POINT(SetCommandArg);
  if (name.IsEmpty() || !value.Get() || mode != 0) return E_INVALIDARG;
  for (auto& arg : args_) {
    if (arg.first == name) {
      arg.second = value;
      return S_OK;
    }
  }
  args_.emplace_back(name, value);
  return S_OK;
}

HRESULT VelAfrCommandHeaderArgs::Get(const VelString& name, VelBaseUnknown_var& value) const {
  for (const auto& arg : args_) {
    if (arg.first == name) {
      value = arg.second;
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT VelAfrCommandHeaderArgs::RemoveAll() {
  VEL_PLM_FAULT_POINT(RemoveAllCommandArgs);
  // Values are released after the list no longer holds them, in case one's
  // release reaches back into these arguments.
  std::vector<std::pair<VelString, VelBaseUnknown_var>> gone;
  gone.swap(args_);
  return S_OK;
}
