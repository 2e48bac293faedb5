/*
 * Attaches documents to products, lists and detaches them, and checks the reference counts and
 * results on the way. The fixture fetches the session's current environment once, since attaching
 * needs it, and its helpers release the links and list entries they receive. The list on the
 * product is the state most tests look at: it keeps attach order, holds a document once, and must
 * be unchanged after a refused or failed call. The remaining tests cover the session helpers that
 * supply the environment, and every service without a database.
 */
#include "PLMDocumentFixture.h"

#include "NoDatabase.h"
#include "ProductComponents.h"

#include "PLMPSISessionHelpers.h"
#include "VelILinkableObject.h"
#include "VelIPLMDocumentedReference.h"
#include "VelPLMFaults.h"
#include "VelPLMLists.h"

#include <string>
#include <vector>

namespace {

class VelPLMProductDocumentsTest : public PLMDocumentFixture {
 protected:
  void SetUp() override {
    PLMDocumentFixture::SetUp();
    PLMPSISessionHelpers* helpers = nullptr;
    ASSERT_EQ(PLMPSISessionHelpers::GetSessionHelpers(helpers), S_OK);
    VelBaseUnknown* raw = nullptr;
    ASSERT_EQ(helpers->GetCurrentEnvironment(raw), S_OK);
    // The environment arrives with a reference of its own, which the member takes over and holds
    // for the whole test.
    environment = VelBaseUnknown_var::Adopt(raw);
  }

  static VelIPLMDocumentedReference_var MakeProduct(const std::string& name) {
    return VelIPLMDocumentedReference_var(ProductComponent(name));
  }

  // Attaches as the map-document code does: the document as linkable, the
  // current environment, the link released.
  HRESULT Attach(const VelIPLMDocumentedReference_var& product, const VelIPLMDmtDocument_var& document) {
    VelBaseUnknown* link = nullptr;
    const HRESULT hr = product->AttachDocument(VelILinkableObject_var(document), environment.Get(), link);
    if (SUCCEEDED(hr)) {
      EXPECT_NE(link, nullptr);
    }
    // Released outside the success check, so a link returned along with a failure would not leak.
    if (link) link->Release();
    return hr;
  }

  static HRESULT Detach(const VelIPLMDocumentedReference_var& product, const VelIPLMDmtDocument_var& document) {
    // Detaching takes the document's linkable object, not the link that attaching returned, which
    // is why Attach can drop that link.
    return product->DetachDocument(VelILinkableObject_var(document)->GetLinkableObject(0));
  }

  // The listed documents' file names, in list order; the entries' references
  // are released.
  static std::vector<std::string> Listed(const VelIPLMDocumentedReference_var& product) {
    VelListPtrVelIPLMComponent documents;
    EXPECT_EQ(product->ListDocuments(documents), S_OK);
    std::vector<std::string> names;
    for (VelIPLMComponent* entry : documents) {
      // The holder has its own reference to the document, so the entry's reference still has to be
      // released separately below.
      VelIPLMDmtDocument_var document(entry);
      VelUnicodeString name;
      // An entry that is no document leaves the holder null. E_FAIL then fails the check without a
      // call through a null pointer.
      EXPECT_EQ(document.Get() ? document->GetFileName(name) : E_FAIL, S_OK);
      names.push_back(name.ToUTF8());
      entry->Release();
    }
    return names;
  }

  VelBaseUnknown_var environment;
};

TEST_F(VelPLMProductDocumentsTest, DocumentsAreListedInAttachOrder) {
  VelIPLMDocumentedReference_var product = MakeProduct("p");
  EXPECT_EQ(Listed(product), std::vector<std::string>{});
  VelIPLMDmtDocument_var a = MakeDocument("a.txt", "a"), b = MakeDocument("b.txt", "b"),
                         c = MakeDocument("ConceptMap_c.txt", "c");
  // The order b, c, a matches neither the names nor the order of creation, so only attach order
  // can give the list expected below.
  EXPECT_EQ(Attach(product, b), S_OK);
  EXPECT_EQ(Attach(product, c), S_OK);
  EXPECT_EQ(Attach(product, a), S_OK);
  EXPECT_EQ(Attach(product, b), S_OK);  // attached already: listed once, in its first place
  EXPECT_EQ(Listed(product), (std::vector<std::string>{"b.txt", "ConceptMap_c.txt", "a.txt"}));

  EXPECT_EQ(Detach(product, c), S_OK);
  // Detaching what is no longer attached succeeds with S_FALSE and changes nothing.
  EXPECT_EQ(Detach(product, c), S_FALSE);
  EXPECT_EQ(Listed(product), (std::vector<std::string>{"b.txt", "a.txt"}));
}

TEST_F(VelPLMProductDocumentsTest, EntriesAreTheLiveDocumentsWithOneReferenceEach) {
  VelIPLMDocumentedReference_var product = MakeProduct("p");
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_1.txt", "map");
  ASSERT_EQ(Attach(product, document), S_OK);
  // AddRef returns the count including the new reference, so one less is the count before the
  // call. The Release below undoes the probe.
  const unsigned long before = document->AddRef() - 1;
  document->Release();

  VelListPtrVelIPLMComponent documents;
  documents.Append(nullptr);  // what the caller had stays in front
  ASSERT_EQ(product->ListDocuments(documents), S_OK);
  ASSERT_EQ(documents.Size(), 2);
  EXPECT_EQ(VelIPLMDmtDocument_var(documents[2]).Get(), document.Get());
  // The list entry adds exactly one reference. With 2 before, the entry makes it 3, AddRef returns
  // 4, and 4 - 1 equals 2 + 1.
  EXPECT_EQ(documents[2]->AddRef() - 1, before + 1);
  // The first Release undoes the AddRef of the check above, the second gives up the reference that
  // came with the list entry.
  documents[2]->Release();
  documents[2]->Release();
  EXPECT_EQ(document->AddRef() - 1, before);
  document->Release();

  VelIPLMComponent_var component(product);
  // The reference object is the product's own component, compared here by its VelBaseUnknown
  // address.
  EXPECT_EQ(product->GetReferenceObject(0), static_cast<VelBaseUnknown*>(component.Get()));
}

TEST_F(VelPLMProductDocumentsTest, SeveralProductsShareOneDocument) {
  VelIPLMDocumentedReference_var first = MakeProduct("p1"), second = MakeProduct("p2");
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_2.txt", "map");
  ASSERT_EQ(Attach(first, document), S_OK);
  ASSERT_EQ(Attach(second, document), S_OK);
  EXPECT_EQ(Listed(first), std::vector<std::string>{"ConceptMap_2.txt"});
  EXPECT_EQ(Listed(second), std::vector<std::string>{"ConceptMap_2.txt"});
  // Detaching removes the document from this product's list only; the other product keeps it.
  EXPECT_EQ(Detach(first, document), S_OK);
  EXPECT_EQ(Listed(first), std::vector<std::string>{});
  EXPECT_EQ(Listed(second), std::vector<std::string>{"ConceptMap_2.txt"});
}

TEST_F(VelPLMProductDocumentsTest, AttachAndDetachRefuseWhatIsNotADocument) {
  VelIPLMDocumentedReference_var product = MakeProduct("p"), other = MakeProduct("q");
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_3.txt", "map");
  // A pointer that is not null at the start shows that a refused attach sets link to null and does
  // not just leave it alone.
  VelBaseUnknown* link = reinterpret_cast<VelBaseUnknown*>(0x1);
  EXPECT_EQ(product->AttachDocument(nullptr, environment.Get(), link), E_INVALIDARG);
  EXPECT_EQ(link, nullptr);
  EXPECT_EQ(product->AttachDocument(VelILinkableObject_var(document), nullptr, link), E_INVALIDARG);
  EXPECT_EQ(link, nullptr);
  EXPECT_EQ(product->DetachDocument(nullptr), E_INVALIDARG);
  // A live object this time, but a product's and not a document's, so it is refused like null.
  EXPECT_EQ(product->DetachDocument(other->GetReferenceObject(0)), E_INVALIDARG);
  EXPECT_EQ(Listed(product), std::vector<std::string>{});
}

TEST_F(VelPLMProductDocumentsTest, TheEnvironmentIsTheSessionsOne) {
  PLMPSISessionHelpers *first = nullptr, *second = nullptr;
  ASSERT_EQ(PLMPSISessionHelpers::GetSessionHelpers(first), S_OK);
  ASSERT_EQ(PLMPSISessionHelpers::GetSessionHelpers(second), S_OK);
  EXPECT_NE(first, nullptr);
  // Both calls give the same helpers object, and no test releases it.
  EXPECT_EQ(first, second);
  // Space and user are set after SetUp fetched its environment, so the one fetched below has to
  // reflect the session as it is now.
  ASSERT_EQ(Store().SetSetting(VelPLMSettings::kCollaborativeSpace, "Design"), S_OK);
  ASSERT_EQ(Session().SetCurrentUser("grace"), S_OK);
  VelBaseUnknown* raw = nullptr;
  ASSERT_EQ(first->GetCurrentEnvironment(raw), S_OK);
  VelBaseUnknown_var current = VelBaseUnknown_var::Adopt(raw);
  auto* env = dynamic_cast<PLMPSIEnvironment*>(current.Get());
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->User(), "grace");
  EXPECT_EQ(env->CollaborativeSpace(), "Design");
  // The count of 2 is the holder's reference plus this one. The fixture still holds the
  // environment from SetUp, so this must be a separate object made for this call.
  EXPECT_EQ(current->AddRef(), 2u);
  current->Release();
}

TEST_F(VelPLMProductDocumentsTest, EachServiceFailsWithTheArmedResultAndChangesNothing) {
  VelIPLMDocumentedReference_var product = MakeProduct("p");
  VelIPLMDmtDocument_var kept = MakeDocument("kept.txt", "k"), added = MakeDocument("added.txt", "a");
  ASSERT_EQ(Attach(product, kept), S_OK);
  VelPLMFaults::Clear();  // counts only the calls below

  VelPLMFaults::Arm(VelPLMFaultPoint::ListDocuments, E_OUTOFMEMORY);
  VelListPtrVelIPLMComponent documents;
  EXPECT_EQ(product->ListDocuments(documents), E_OUTOFMEMORY);
  EXPECT_EQ(documents.Size(), 0);
  VelPLMFaults::Arm(VelPLMFaultPoint::AttachDocument, E_OUTOFMEMORY);
  EXPECT_EQ(Attach(product, added), E_OUTOFMEMORY);
  VelPLMFaults::Arm(VelPLMFaultPoint::DetachDocument, E_OUTOFMEMORY);
  EXPECT_EQ(Detach(product, kept), E_OUTOFMEMORY);

  VelPLMFaults::Arm(VelPLMFaultPoint::GetSessionHelpers, E_OUTOFMEMORY);
  // Both out pointers start as junk in this test, so finding null proves that the failing call
  // reset them.
  PLMPSISessionHelpers* helpers = reinterpret_cast<PLMPSISessionHelpers*>(0x1);
  EXPECT_EQ(PLMPSISessionHelpers::GetSessionHelpers(helpers), E_OUTOFMEMORY);
  EXPECT_EQ(helpers, nullptr);
  ASSERT_EQ(PLMPSISessionHelpers::GetSessionHelpers(helpers), S_OK);
  VelPLMFaults::Arm(VelPLMFaultPoint::GetCurrentEnvironment, E_OUTOFMEMORY);
  VelBaseUnknown* raw = reinterpret_cast<VelBaseUnknown*>(0x1);
  EXPECT_EQ(helpers->GetCurrentEnvironment(raw), E_OUTOFMEMORY);
  EXPECT_EQ(raw, nullptr);
  for (VelPLMFaultPoint service :
       {VelPLMFaultPoint::ListDocuments, VelPLMFaultPoint::AttachDocument, VelPLMFaultPoint::DetachDocument,
        VelPLMFaultPoint::GetSessionHelpers, VelPLMFaultPoint::GetCurrentEnvironment}) {
    // Failed calls count too. The helpers were asked for twice, once failing and once not, and
    // every other service was called once.
    EXPECT_EQ(VelPLMFaults::Calls(service), service == VelPLMFaultPoint::GetSessionHelpers ? 2 : 1)
        << VelPLMFaults::Name(service);
  }
  // Listed only after the counts are checked, as it calls ListDocuments itself. The failed attach
  // added nothing and the failed detach removed nothing.
  EXPECT_EQ(Listed(product), std::vector<std::string>{"kept.txt"});
}

TEST_F(VelPLMProductDocumentsTest, WithoutADatabaseEveryServiceFails) {
  VelIPLMDocumentedReference_var product = MakeProduct("p");
  VelIPLMDmtDocument_var document = MakeDocument("ConceptMap_4.txt", "map");
  // Product and document are made first, while there is a database to store them in.
  NoDatabase none;
  VelListPtrVelIPLMComponent documents;
  EXPECT_EQ(product->ListDocuments(documents), E_FAIL);
  EXPECT_EQ(documents.Size(), 0);
  EXPECT_EQ(Attach(product, document), E_FAIL);
  EXPECT_EQ(Detach(product, document), E_FAIL);
  PLMPSISessionHelpers* helpers = nullptr;
  // The helpers themselves can be had without a database; only the environment they supply needs
  // one.
  ASSERT_EQ(PLMPSISessionHelpers::GetSessionHelpers(helpers), S_OK);
  VelBaseUnknown* raw = reinterpret_cast<VelBaseUnknown*>(0x1);
  EXPECT_EQ(helpers->GetCurrentEnvironment(raw), E_FAIL);
  EXPECT_EQ(raw, nullptr);
}

}  // namespace
