/*
 * Keeps the process-wide list of command headers and starts their commands. CreateCmdHdrArgs looks
 * a name up before it adds a header, so names in the list stay unique and FindHeader can stop at
 * its first match. StartCommand asks the registry for the function at each start, so a
 * registration made after the header takes effect at its next start.
 */
#include "VelCommandHeader.h"

#include "VelCommandRegistry.h"
#include "VelPLMFaults.h"

#include <vector>

namespace {

// The process's headers, in the order they were made; one reference each.
std::vector<VelVar<VelCommandHeader>>& HeaderList() {
  static std::vector<VelVar<VelCommandHeader>> headers;
  return headers;
}

VelCommandHeader* FindHeader(const VelString& name) {
  for (const auto& header : HeaderList()) {
    if (header->Name() == name) return header.Get();
  }
  return nullptr;
}

}  // namespace

// The header makes its own argument object here and does not replace it later; Adopt takes over
// the reference that comes with new.
VelCommandHeader::VelCommandHeader(const VelString& name, const VelString& library, const VelString& commandClass,
                                   VelBaseUnknown* argumentObject, const VelString& text, const VelString& resource,
                                   int state)
    : name_(name),
      library_(library),
      commandClass_(commandClass),
      text_(text),
      resource_(resource),
      state_(state),
      argumentObject_(argumentObject),
      args_(VelAfrCommandHeaderArgs_var::Adopt(new VelAfrCommandHeaderArgs())) {}

VelCommandHeader::~VelCommandHeader() = default;

VelCommandHeader* VelCommandHeader::GetHeaderFromList(const VelString& name, int) {
  if (FAILED(VelPLMFaults::Check(VelPLMFaultPoint::GetHeaderFromList))) return nullptr;
  return FindHeader(name);
}

void VelCommandHeader::RemoveAllFromList() {
  // Released after the list is empty, so that a header's release never
  // meets a half-emptied list.
  std::vector<VelVar<VelCommandHeader>> gone;
  gone.swap(HeaderList());
}

VelAfrCommandHeaderArgs* VelCommandHeader::GetArgs() {
  if (FAILED(VelPLMFaults::Check(VelPLMFaultPoint::GetArgs))) return nullptr;
  // The returned raw pointer holds no reference by itself, so the caller's is added here.
  args_->AddRef();
  return args_.Get();
}

HRESULT VelCommandHeader::StartCommand() {
  VEL_PLM_FAULT_POINT(StartCommand);
  const VelCommandFunction command = VelCommandRegistry::Find(commandClass_);
  if (!command) return E_FAIL;
  // Both stay alive while the command runs, even if it empties the list.
  const VelVar<VelCommandHeader> self(this);
  const VelAfrCommandHeaderArgs_var args(args_);
  return command(*this, *args);
}

VelCommandHeader* CreateCmdHdrArgs(const VelString& name, const VelString& library, const VelString& commandClass,
                                   VelBaseUnknown* argumentObject, const VelString& text, const VelString& resource,
                                   int state) {
  if (FAILED(VelPLMFaults::Check(VelPLMFaultPoint::CreateCmdHdrArgs))) return nullptr;
  if (name.IsEmpty() || commandClass.IsEmpty()) return nullptr;
  // The first header of a name wins even when the other arguments differ: a second request with
  // another command class still gets the header with the first class.
  if (VelCommandHeader* existing = FindHeader(name)) return existing;
  // When the vector grows it moves its references, not the headers, so pointers handed out earlier
  // stay valid.
  HeaderList().push_back(VelVar<VelCommandHeader>::Adopt(
      new VelCommandHeader(name, library, commandClass, argumentObject, text, resource, state)));
  return HeaderList().back().Get();
}
