// VelIPLMDocumentedReference: a product reference that documents hang on.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelILinkableObject.h"
#include "VelPLMLists.h"

class DESIGNMAP_HOST_API VelIPLMDocumentedReference : public virtual VelBaseUnknown {
 public:
  // Appends the documents attached to the product, in the order they were
  // attached, each with one reference for the caller. S_OK; E_FAIL when the
  // product is gone.
  virtual HRESULT ListDocuments(VelListPtrVelIPLMComponent& documents) = 0;
  // Attaches document in environment (the session's current environment);
  // link receives the link object with one reference for the caller. S_OK
  // (also when it was attached already); E_INVALIDARG for a null document or
  // environment.
  virtual HRESULT AttachDocument(VelILinkableObject* document, VelBaseUnknown* environment,
                                 VelBaseUnknown*& link) = 0;
  // Detaches the document whose implementation object is document. S_OK;
  // S_FALSE when it was not attached; E_INVALIDARG for a null document.
  virtual HRESULT DetachDocument(VelBaseUnknown* document) = 0;
  // The implementation object (flag 0), without an added reference: what is
  // saved after a change of the document links.
  virtual VelBaseUnknown* GetReferenceObject(int flag) = 0;
};
VEL_DECLARE_VAR(VelIPLMDocumentedReference);
