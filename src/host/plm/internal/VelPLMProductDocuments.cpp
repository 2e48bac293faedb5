// The documents attached to a product reference. Links live in the database
// (in attach order), so every process lists the same documents; the listed
// documents are the session's live objects.
//
// Service names for fault injection (VelPLMFaults): "ListDocuments",
// "AttachDocument", "DetachDocument".
#include "VelPLMFaults.h"
#include "VelPLMProduct.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <string>
#include <vector>

namespace {

// What AttachDocument hands back: the link of one document to one product.
class VelPLMDocumentLink : public VelBaseUnknown {
 public:
  VelPLMDocumentLink(std::string productId, std::string documentId)
      : productId_(std::move(productId)), documentId_(std::move(documentId)) {}
  const std::string& ProductId() const { return productId_; }
  const std::string& DocumentId() const { return documentId_; }

 private:
  std::string productId_;
  std::string documentId_;
};

}  // namespace

HRESULT VelPLMProduct::ListDocuments(VelListPtrVelIPLMComponent& documents) {
  VEL_PLM_FAULT_POINT(ListDocuments);
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  std::vector<std::string> ids;
  if (FAILED(store->ListDocuments(Id(), ids))) return E_FAIL;
  // Bind them all before handing any out, so that a failure leaves the
  // caller's list as it was.
  std::vector<VelIPLMComponent_var> bound(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (FAILED(VelPLMSession::Get().Bind(ids[i], bound[i]))) return E_FAIL;
  }
  for (VelIPLMComponent_var& document : bound) documents.Append(document.Detach());
  return S_OK;
}

HRESULT VelPLMProduct::AttachDocument(VelILinkableObject* document, VelBaseUnknown* environment,
                                      VelBaseUnknown*& link) {
  link = nullptr;  // callers release what comes back, also after a failure
  VEL_PLM_FAULT_POINT(AttachDocument);
  if (!document || !environment) return E_INVALIDARG;
  const std::string documentId = VelPLMSession::PhysicalIdOf(document->GetLinkableObject(0));
  if (documentId.empty()) return E_INVALIDARG;
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  // S_FALSE (linked already) is a success here: the document hangs on the
  // product either way.
  const HRESULT hr = store->AttachDocument(Id(), documentId);
  if (hr == E_INVALIDARG) return E_INVALIDARG;  // not a document of the database
  if (FAILED(hr)) return E_FAIL;
  link = new VelPLMDocumentLink(Id(), documentId);
  return S_OK;
}

HRESULT VelPLMProduct::DetachDocument(VelBaseUnknown* document) {
  VEL_PLM_FAULT_POINT(DetachDocument);
  if (!document) return E_INVALIDARG;
  const std::string documentId = VelPLMSession::PhysicalIdOf(document);
  if (documentId.empty()) return E_INVALIDARG;
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  const HRESULT hr = store->DetachDocument(Id(), documentId);
  if (hr == E_INVALIDARG) return E_INVALIDARG;
  return FAILED(hr) ? E_FAIL : hr;
}

VelBaseUnknown* VelPLMProduct::GetReferenceObject(int) { return static_cast<VelIPLMComponent*>(this); }
