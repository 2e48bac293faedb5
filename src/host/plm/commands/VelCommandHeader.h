// VelCommandHeader: a named command of the session, made once and kept in
// the process-wide list of headers, so that later requests find it by name.
// Starting a header runs the command registered for its command class
// (VelCommandRegistry) with the header's arguments.
//
// The list holds one reference to each header: a header that
// GetHeaderFromList or CreateCmdHdrArgs hands out carries no reference for
// the caller and stays valid while it is in the list (AddRef to keep one
// longer).
#pragma once

#include "VelAfrCommandHeaderArgs.h"
#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelString.h"

class VelCommandHeader;

// Makes the header name (library: where its command comes from;
// commandClass: which command it starts; argumentObject: kept with the
// header, may be null; text: its label; resource: where its texts come
// from; state: its initial state, 1 = available) and puts it in the list.
// When the list has a header of that name already, that one is returned
// unchanged. The header (no reference for the caller, see above); null for
// an empty name or command class. Fault injection name: "CreateCmdHdrArgs"
// (null, nothing made).
DESIGNMAP_HOST_API VelCommandHeader* CreateCmdHdrArgs(const VelString& name, const VelString& library,
                                                      const VelString& commandClass, VelBaseUnknown* argumentObject,
                                                      const VelString& text, const VelString& resource, int state);

class DESIGNMAP_HOST_API VelCommandHeader : public VelBaseUnknown {
 public:
  // The header of that name in the list, or null when there is none. The
  // flag selects the list; 0 (the process's list) is the only one and every
  // value reads it. Fault injection name: "GetHeaderFromList" (null).
  static VelCommandHeader* GetHeaderFromList(const VelString& name, int flag);
  // Empties the list (releasing its references), as at the end of a session
  // of the tool.
  static void RemoveAllFromList();

  const VelString& Name() const { return name_; }
  const VelString& Library() const { return library_; }
  const VelString& CommandClass() const { return commandClass_; }
  const VelString& Text() const { return text_; }
  const VelString& Resource() const { return resource_; }
  int State() const { return state_; }
  // The argument object given at creation, or null; no reference added.
  VelBaseUnknown* ArgumentObject() const { return argumentObject_.Get(); }

  // The header's arguments, with one reference for the caller; the same
  // object on every call. Null on an armed fault. Fault injection name:
  // "GetArgs".
  VelAfrCommandHeaderArgs* GetArgs();
  // Runs the command of the header's command class with the header's
  // arguments. The command's result (S_OK when it ran well); E_FAIL when no
  // command is registered for the class. Fault injection name:
  // "StartCommand" (nothing runs).
  HRESULT StartCommand();

 protected:
  ~VelCommandHeader() override;

 private:
  VelCommandHeader(const VelString& name, const VelString& library, const VelString& commandClass,
                   VelBaseUnknown* argumentObject, const VelString& text, const VelString& resource, int state);
  friend VelCommandHeader* CreateCmdHdrArgs(const VelString&, const VelString&, const VelString&, VelBaseUnknown*,
                                            const VelString&, const VelString&, int);

  VelString name_;
  VelString library_;
  VelString commandClass_;
  VelString text_;
  VelString resource_;
  int state_;
  VelBaseUnknown_var argumentObject_;
  VelAfrCommandHeaderArgs_var args_;
};
