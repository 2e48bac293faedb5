// VelIPLMComponent: a PLM object of the session (a product, a representation,
// a document). Every PLM object handle of the library is one of these.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIAdpPLMIdentificator.h"
#include "VelString.h"

class DESIGNMAP_HOST_API VelIPLMComponent : public virtual VelBaseUnknown {
 public:
  // The object's identificator, with one reference for the caller. Always
  // S_OK: the identity stays even when the object has since gone from the
  // database (opening or reading it then fails).
  virtual HRESULT GetAdpIdentificator(VelIAdpPLMIdentificator*& id) = 0;
  // The implementation object behind the interface (flag 0), without an
  // added reference: valid as long as the caller holds the component.
  virtual VelBaseUnknown* GetUnderlyingObject(int flag) = 0;
  // The adaptor type: the object's PLM type name, which VelPLMTypeH turns
  // into a dictionary type. S_OK, or E_FAIL when the object is gone.
  virtual HRESULT GetAdaptorType(VelString& type) = 0;
};
VEL_DECLARE_VAR(VelIPLMComponent);
