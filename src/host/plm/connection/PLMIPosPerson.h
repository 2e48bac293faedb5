// PLMIPosPerson: a person of the PLM people directory, as the person query
// answers it. It holds what the database had when the query ran.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API PLMIPosPerson : public virtual VelBaseUnknown {
 public:
  // The person's login. Never empty.
  virtual const VelUnicodeString& Login() const = 0;
  // The person's image text: the stored picture, read as UTF-8 text (a
  // picture address or a local file path), possibly empty. S_OK. Fault
  // injection name: "GetPersonImage" (image untouched).
  virtual HRESULT GetImage(VelUnicodeString& image) = 0;
  // The person's name, possibly empty. S_OK. Fault injection name:
  // "GetPersonName" (name untouched).
  virtual HRESULT GetName(VelUnicodeString& name) = 0;
};
VEL_DECLARE_VAR(PLMIPosPerson);
