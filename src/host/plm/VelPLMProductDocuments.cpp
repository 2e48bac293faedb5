/*
 * Answers the document calls with E_NOTIMPL, nulling the link output of an attach; the reference
 * object is the product itself, with no reference added.
 */
#include "VelPLMProduct.h"

HRESULT VelPLMProduct::ListDocuments(VelListPtrVelIPLMComponent&) { return E_NOTIMPL; }
HRESULT VelPLMProduct::AttachDocument(VelILinkableObject*, VelBaseUnknown*, VelBaseUnknown*& link) {
  link = nullptr;
  return E_NOTIMPL;
}
HRESULT VelPLMProduct::DetachDocument(VelBaseUnknown*) { return E_NOTIMPL; }
VelBaseUnknown* VelPLMProduct::GetReferenceObject(int) { return static_cast<VelIPLMComponent*>(this); }
