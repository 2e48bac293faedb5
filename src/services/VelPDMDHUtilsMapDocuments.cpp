// Documents and products: attach, detach and create documents, and the
// three exported entry points over the map document services.
#include "VelPDMDHUtils.h"

#include "PLMPSISessionHelpers.h"
#include "VelAdpOpenSaveServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelILinkableObject.h"
#include "VelIPLMDocumentedReference.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPLMDocManager.h"

HRESULT VelPDMDHUtils::AttachDocumentToProduct(const VelIPLMComponent_var& product, VelIPLMComponent* document,
                                               bool save) {
  if (document == nullptr) return E_FAIL;
  VelILinkableObject* linkablePointer = nullptr;
  HRESULT hr = document->QueryInterface(&linkablePointer);
  if (FAILED(hr)) return hr;
  // Handles from here on, so that every view taken is released on each way
  // out (a host error raised by a call included).
  const VelILinkableObject_var linkable = VelILinkableObject_var::Adopt(linkablePointer);
  // A query, or one of the next two steps, that succeeds with nothing gives
  // E_FAIL, not that success: an attach that was never made is not reported
  // as done. The host never answers so.
  if (linkable.Get() == nullptr) return E_FAIL;

  // A null product has nothing to attach to: E_FAIL (the host's null-handle
  // error would otherwise be raised by the query).
  if (product.Get() == nullptr) return E_FAIL;
  VelIPLMDocumentedReference* referencePointer = nullptr;
  hr = product->QueryInterface(&referencePointer);
  if (FAILED(hr)) return hr;
  const VelIPLMDocumentedReference_var reference = VelIPLMDocumentedReference_var::Adopt(referencePointer);
  if (reference.Get() == nullptr) return E_FAIL;

  PLMPSISessionHelpers* helpers = nullptr;
  hr = PLMPSISessionHelpers::GetSessionHelpers(helpers);
  if (FAILED(hr)) return hr;
  if (helpers == nullptr) return E_FAIL;
  VelBaseUnknown* environmentPointer = nullptr;
  hr = helpers->GetCurrentEnvironment(environmentPointer);
  const VelBaseUnknown_var environment = VelBaseUnknown_var::Adopt(environmentPointer);
  if (FAILED(hr)) return hr;
  if (environment.Get() == nullptr) return E_FAIL;

  VelBaseUnknown* linkPointer = nullptr;
  hr = reference->AttachDocument(linkable.Get(), environment.Get(), linkPointer);
  // The link is not used: its handle drops the reference it came with.
  const VelBaseUnknown_var link = VelBaseUnknown_var::Adopt(linkPointer);
  if (FAILED(hr)) return hr;

  if (save) {
    VelListPtrVelBaseUnknown objects;
    objects.Append(reference.Get());
    hr = VelAdpOpenSaveServices::Save(objects, nullptr);
  }
  return hr;
}

HRESULT VelPDMDHUtils::DetachDocumentFromProduct(const VelIPLMComponent_var& product,
                                                 const VelIPLMDmtDocument_var& document) {
  if (document.Get() == nullptr || product.Get() == nullptr) return E_FAIL;
  const VelIPLMDocumentedReference_var reference(product);
  const VelILinkableObject_var linkable(document);
  if (reference.Get() == nullptr || linkable.Get() == nullptr) return E_FAIL;

  HRESULT hr = reference->DetachDocument(linkable->GetLinkableObject(0));
  if (SUCCEEDED(hr)) {
    VelListPtrVelBaseUnknown objects;
    objects.Append(reference->GetReferenceObject(0));
    hr = VelAdpOpenSaveServices::Save(objects, nullptr);
  }
  return hr;
}

HRESULT VelPDMDHUtils::CreateAndSaveDocumentFromFiles(const VelUnicodeString& path, const VelUnicodeString& title,
                                                      const VelUnicodeString& unused, const VelUnicodeString& format,
                                                      const VelUnicodeString& description,
                                                      VelIPLMDmtDocument** document) {
  (void)unused;  // accepted and not read
  // Without a place to hand the document to, a document made would be lost
  // in the database: refused before anything is made.
  if (document == nullptr) return E_FAIL;

  VelListValVelUnicodeString names, values;
  names.Append(VelUnicodeString(VelCkePLMDefinitions::Attribute_PLM_ExternalID));
  values.Append(title);
  names.Append(VelUnicodeString("V_description"));
  values.Append(description);
  names.Append(VelUnicodeString(VelCkePLMDefinitions::Attribute_V_Name));
  values.Append(title);
  names.Append(VelUnicodeString("V_DocumentName"));
  values.Append(title);
  names.Append(VelUnicodeString("V_PrimaryFileName"));
  values.Append(path);
  names.Append(VelUnicodeString("V_DocType"));
  values.Append(VelUnicodeString("1"));

  VelIPLMDmtDocument* made = nullptr;
  const HRESULT hr = VelPLMDocManager::CreatePLMDmtDocumentFromFile(
      names, values, made, VelUnicodeString("PLMDmtDocument"), path, format, nullptr, 0, nullptr);
  if (made != nullptr) *document = made;
  return hr;
}

bool VelPDMDHUtils::DoesDesignMapExist(const VelIPLMComponent_var& product) {
  return VelPDMDHMapDocumentServices::GetMapDocumentServices()->HasMapDocument(product);
}

HRESULT VelPDMDHUtils::IsDesignedMapLockedByOther(const VelIPLMComponent_var& product, bool& locked) {
  return VelPDMDHMapDocumentServices::GetMapDocumentServices()->IsMapDocumentLockedByOther(product, locked);
}

HRESULT VelPDMDHUtils::RemoveProductMap(const VelIPLMComponent_var& product) {
  return VelPDMDHMapDocumentServices::GetMapDocumentServices()->DetachMapDocument(product);
}
