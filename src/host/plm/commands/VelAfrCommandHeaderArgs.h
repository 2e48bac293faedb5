// VelAfrCommandHeaderArgs: the named arguments of a command header, read by
// its command when it starts. A header has one argument object for its
// whole life (VelCommandHeader::GetArgs); the arguments stay set until
// RemoveAll.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelString.h"

#include <utility>
#include <vector>

class DESIGNMAP_HOST_API VelAfrCommandHeaderArgs : public VelBaseUnknown {
 public:
  VelAfrCommandHeaderArgs() = default;

  // Sets the argument name to value (a boxed value, see VelBoxing.h); the
  // object keeps a reference to it. Mode 0, the only mode: the value
  // replaces the one the name had. S_OK; E_INVALIDARG, nothing changed, for
  // an empty name, an empty value or another mode. Fault injection name:
  // "SetCommandArg" (nothing changed).
  HRESULT Set(const VelString& name, const VelBaseUnknown_var& value, int mode);
  // The value of the argument name. S_OK with the value; S_FALSE, value
  // untouched, when the name is not set.
  HRESULT Get(const VelString& name, VelBaseUnknown_var& value) const;
  // Number of arguments set.
  int Size() const { return static_cast<int>(args_.size()); }
  // Removes every argument (releasing their values). S_OK. Fault injection
  // name: "RemoveAllCommandArgs" (nothing removed).
  HRESULT RemoveAll();

 protected:
  ~VelAfrCommandHeaderArgs() override;

 private:
  std::vector<std::pair<VelString, VelBaseUnknown_var>> args_;
};
VEL_DECLARE_VAR(VelAfrCommandHeaderArgs);
