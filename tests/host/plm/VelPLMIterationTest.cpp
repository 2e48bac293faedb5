/*
 * Checks selecting a representation, opening, restoring and previewing its saved states, marking a
 * state manual, and the answer on user access. TwoStates saves a shape twice, leaving the box as
 * an iteration and the cylinder as the current state. Tests act through a VelPLMIterationServices
 * object, which keeps the selected representation and the opened iteration, or through the static
 * calls of VelPLMIterationWebServices, and then read the outcome from the shared Store().
 * Restoring needs a representation selected first; opening by stamp does not.
 */
#include "ImageTestSupport.h"
#include "PLMSessionFixture.h"
#include "ShapeTestSupport.h"

#include "VelAdpOpenSaveServices.h"
#include "VelPLMIterationServices.h"
#include "VelPLMIterationWebServices.h"

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace shapes;

namespace {

// A shape saved twice by the store: iteration `first` holds the box, the
// current state (stamp `second`) the cylinder.
struct TwoStates {
  std::string product, shape, first, second;
  // Kept as members because the tests compare stored content and previews with them later, after
  // the constructor has saved them.
  VelTriangleMesh box = VelTriangleMesh::Box(1, 2, 3);
  VelTriangleMesh cylinder = VelTriangleMesh::Cylinder(1, 2, 12);

  TwoStates() {
    product = MakeProduct("p");
    shape = MakeShape(product, "s", box);
    // The second save replaces this stamp, so it has to be noted before that.
    first = StoredStamp(Store(), shape);
    EXPECT_EQ(Store().SaveRepresentation(shape, VelToPLMMesh(cylinder), second), S_OK);
  }
};

VelIAdpPLMIdentificator_var Identificator(const std::string& id) {
  return VelIAdpPLMIdentificator_var::Adopt(new VelPLMIdentificator(id));
}

// Searches the iterations only. The current state is not among them until a later save replaces
// it, so asking for its stamp before then records a failure.
bool IsManual(const std::string& shape, const std::string& stamp) {
  std::vector<VelPLMIteration> iterations;
  EXPECT_EQ(Store().ListIterations(shape, iterations), S_OK);
  for (const VelPLMIteration& iteration : iterations) {
    if (iteration.stamp == stamp) return iteration.manual;
  }
  ADD_FAILURE() << "no iteration " << stamp;
  return false;
}

// The services as the library holds them: a derived object deleted through
// the base.
class DerivedIterationServices : public VelPLMIterationServices {
 public:
  // The override compiles only while the base destructor is virtual, which deletion through a base
  // pointer requires.
  ~DerivedIterationServices() override = default;
};

}  // namespace

TEST_F(PLMSessionTest, RestoringTwiceGivesTheOriginalStateBack) {
  TwoStates s;
  // Held through the base type, so the end of the test runs the derived destructor through the
  // base.
  std::unique_ptr<VelPLMIterationServices> iterations(new DerivedIterationServices());
  const VelIAdpPLMIdentificator_var id = Identificator(s.shape);
  ASSERT_EQ(iterations->SetRepresentation(id), S_OK);
  ASSERT_EQ(iterations->RestoreIteration(s.first.c_str()), S_OK);
  // A null identificator is accepted and clears the selection. Selecting the shape again
  // afterwards shows that the restored state lives in the store, not in the selection.
  ASSERT_EQ(iterations->SetRepresentation(nullptr), S_OK);
  EXPECT_EQ(iterations->GetRepresentationId(), "");
  ASSERT_EQ(iterations->SetRepresentation(id), S_OK);
  EXPECT_EQ(StoredStamp(Store(), s.shape), s.first);
  EXPECT_TRUE(SameMesh(ContentOf(s.shape), s.box));

  // The first restore turned the cylinder state into an iteration, so its stamp can be restored in
  // turn. Both states come back under their own stamps; a restore makes no new one.
  ASSERT_EQ(iterations->RestoreIteration(s.second.c_str()), S_OK);
  EXPECT_EQ(StoredStamp(Store(), s.shape), s.second);
  EXPECT_TRUE(SameMesh(ContentOf(s.shape), s.cylinder));
  // The current stamp: nothing to do.
  EXPECT_EQ(iterations->RestoreIteration(s.second.c_str()), S_OK);
  EXPECT_EQ(StoredStamp(Store(), s.shape), s.second);
}

TEST_F(PLMSessionTest, IterationServicesRejectWhatTheyDoNotAddress) {
  TwoStates s;
  // A second shape in the same store. Its stamps are known there but belong to another
  // representation, which differs from a stamp that does not exist.
  TwoStates other;
  VelPLMIterationServices iterations;
  const VelIAdpPLMIdentificator_var id = Identificator(s.shape);

  EXPECT_EQ(iterations.RestoreIteration(s.first.c_str()), E_FAIL);  // none selected
  // A product has an id but is not a representation, so it is refused and the selection stays
  // empty.
  EXPECT_EQ(iterations.SetRepresentation(Identificator(s.product)), E_INVALIDARG);
  EXPECT_EQ(iterations.GetRepresentationId(), "");
  // Without a selection any iteration opens.
  EXPECT_EQ(iterations.OpenIteration(other.first.c_str()), S_OK);
  EXPECT_EQ(iterations.GetOpenedIteration(), other.first);

  ASSERT_EQ(iterations.SetRepresentation(id), S_OK);
  struct Case {
    const char* what;
    std::string stamp;
    HRESULT open, restore;
  };
  const Case cases[] = {{"own iteration", s.first, S_OK, S_OK},
                        {"current stamp", "", S_OK, S_OK},
                        {"iteration of another representation", other.first, E_INVALIDARG, E_INVALIDARG},
                        {"unknown stamp", "20990101-000000-000000-0000000001", E_INVALIDARG, E_INVALIDARG},
                        {"date-time text", "2024-05-01 10:00", E_INVALIDARG, E_INVALIDARG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The current stamp is looked up in each row because the first row restores the box and so
    // changes it from s.second to s.first.
    const std::string stamp = c.stamp.empty() ? StoredStamp(Store(), s.shape) : c.stamp;
    const std::string current = StoredStamp(Store(), s.shape);
    EXPECT_EQ(iterations.OpenIteration(stamp.c_str()), c.open);
    EXPECT_EQ(StoredStamp(Store(), s.shape), current);  // opening changes nothing
    EXPECT_EQ(iterations.RestoreIteration(stamp.c_str()), c.restore);
    // After a successful restore the stamp may differ from the one noted above, so only the
    // refused rows are compared with it.
    if (FAILED(c.restore)) {
      EXPECT_EQ(StoredStamp(Store(), s.shape), current);
    }
  }
  EXPECT_EQ(StoredStamp(Store(), other.shape), other.second);
}

TEST_F(PLMSessionTest, IterationPreviewDrawsThatState) {
  TwoStates s;
  VelPLMIterationServices iterations;
  ASSERT_EQ(iterations.SetRepresentation(Identificator(s.shape)), S_OK);
  struct Case {
    std::string stamp;
    const VelTriangleMesh* mesh;
  };
  // One stamp names an iteration and the other the current state; a preview has to work for both.
  // The pointers lead into s, which outlives the rows.
  const Case cases[] = {{s.first, &s.box}, {s.second, &s.cylinder}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    VelPixelImage* image = nullptr;
    ASSERT_EQ(iterations.GetIterationPreview(c.stamp.c_str(), 1200.0f, 960.0f, image), S_OK);
    // The caller owns the image it gets. The handle releases it at the end of each turn, and the
    // raw pointer is valid only until then.
    VelPixelImage_var held = VelPixelImage_var::Adopt(image);
    EXPECT_EQ(image->GetWidth(), 1200);
    EXPECT_EQ(image->GetHeight(), 960);
    EXPECT_GE(BoundsOfOthers(*image, VelMeshRenderer::kBackground).right, 0);
    EXPECT_TRUE(IsRenderingOf(*image, *c.mesh));
  }
  VelPixelImage* placeholder = nullptr;
  ASSERT_EQ(VelPixelImage::Create(1, 1, VelPixel{}, placeholder), S_OK);
  VelPixelImage_var heldPlaceholder = VelPixelImage_var::Adopt(placeholder);
  // Starts out non-null, so the null checked after the call shows that a failing preview clears
  // the output. The reference to the placeholder stays with its own handle and is not lost when
  // the pointer is overwritten.
  VelPixelImage* image = placeholder;
  EXPECT_EQ(iterations.GetIterationPreview("unknown", 100.0f, 100.0f, image), E_INVALIDARG);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(iterations.GetIterationPreview(s.first.c_str(), 0.0f, 100.0f, image), E_INVALIDARG);
  EXPECT_EQ(image, nullptr);
}

TEST_F(PLMSessionTest, SavedStateIsMadeManualOnlyForItsRepresentation) {
  const std::string product = MakeProduct("p");
  const std::string shape = MakeShape(product, "s", VelTriangleMesh::Box(1, 1, 1));
  const std::string other = MakeShape(product, "o", VelTriangleMesh::Box(2, 2, 2));
  // The stamp of the current state for now; the save below turns that state into an iteration,
  // where IsManual can find it.
  const std::string before = StoredStamp(Store(), shape);
  VelIPLMComponent_var rep = Component(shape);
  VelListPtrVelBaseUnknown objects;
  objects.Append(rep.Get());
  ASSERT_EQ(VelAdpOpenSaveServices::Save(objects, nullptr), S_OK);

  const VelUnicodeString id(shape.c_str());
  // The stamp is real but belongs to the other shape, so the pair must be refused without marking
  // the state.
  EXPECT_EQ(VelPLMIterationWebServices::MakeManual(VelUnicodeString(other.c_str()), before.c_str()), E_INVALIDARG);
  EXPECT_FALSE(IsManual(shape, before));
  EXPECT_EQ(VelPLMIterationWebServices::MakeManual(id, before.c_str()), S_OK);
  EXPECT_TRUE(IsManual(shape, before));
  EXPECT_EQ(VelPLMIterationWebServices::MakeManual(id, before.c_str()), S_OK);

  // The current state stays manual once a save makes it an iteration.
  const std::string current = StoredStamp(Store(), shape);
  // Marks the state while it is still current and not yet listed as an iteration. The mark can be
  // checked only after the next save, which has to carry it over.
  EXPECT_EQ(VelPLMIterationWebServices::MakeManual(id, current.c_str()), S_OK);
  ASSERT_EQ(VelAdpOpenSaveServices::Save(objects, nullptr), S_OK);
  EXPECT_TRUE(IsManual(shape, current));

  EXPECT_EQ(VelPLMIterationWebServices::MakeManual(VelUnicodeString(product.c_str()), before.c_str()), E_INVALIDARG);
  EXPECT_EQ(VelPLMIterationWebServices::MakeManual(id, "unknown"), E_INVALIDARG);
  EXPECT_EQ(VelPLMIterationWebServices::MakeManual(id, ""), E_INVALIDARG);
}

TEST_F(PLMSessionTest, MakingManualAndSavingAgainNeverReadTheContent) {
  // Guards against a manual mark or a save that decodes the shape, whose
  // cost grows with it: with every stored content unreadable, both still
  // work from the metadata alone, while a read of the content sees the
  // damage.
  TwoStates s;
  sqlite3* db = nullptr;
  // A connection of its own, past the store, so the content can be damaged without the store
  // taking part.
  ASSERT_EQ(sqlite3_open(dir.File("plm.db").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE contents SET data = x'00'", nullptr, nullptr, nullptr), SQLITE_OK);
  // Closed before the services run, so that this connection cannot hold up their writes.
  sqlite3_close(db);

  const VelUnicodeString id(s.shape.c_str());
  EXPECT_EQ(VelPLMIterationWebServices::MakeManual(id, s.first.c_str()), S_OK);
  EXPECT_TRUE(IsManual(s.shape, s.first));
  EXPECT_EQ(VelPLMIterationWebServices::MakeManual(id, s.second.c_str()), S_OK);
  VelIPLMComponent_var rep = Component(s.shape);
  VelListPtrVelBaseUnknown objects;
  objects.Append(rep.Get());
  // Makes the second state an iteration, although its content can no longer be decoded.
  ASSERT_EQ(VelAdpOpenSaveServices::Save(objects, nullptr), S_OK);
  EXPECT_TRUE(IsManual(s.shape, s.second));

  VelPLMIteration iteration;
  VelPLMMesh mesh;
  // Proves that the damage took effect. If these reads succeeded, the calls above would show
  // nothing about whether they read the content.
  EXPECT_EQ(Store().GetIteration(s.first, iteration, mesh), E_FAIL);
  EXPECT_EQ(Store().GetRepresentationContent(s.shape, mesh), E_FAIL);
}

TEST_F(PLMSessionTest, AccessIsGrantedUnlessAnotherUserHoldsTheObject) {
  const std::string free = MakeProduct("free");
  const std::string mine = MakeProduct("mine");
  const std::string theirs = MakeProduct("theirs");
  std::string stamp;
  // Products are held through this attribute and documents through Reserve, and the answer has to
  // respect both. A hold by the session's own user does not count against it.
  ASSERT_EQ(Store().SetAttributes(mine, {{"V_CheckedOutUser", "ada"}}, stamp), S_OK);
  ASSERT_EQ(Store().SetAttributes(theirs, {{"V_CheckedOutUser", "bob"}}, stamp), S_OK);
  std::string document;
  ASSERT_EQ(Store().CreateDocument({{"name", "map"}}, "map.json", "{}", document), S_OK);
  ASSERT_EQ(Store().Reserve(document, "bob"), S_OK);

  struct Case {
    std::string id;
    const char* access;
    HRESULT hr;
    bool granted;
  };
  // A hold by another user blocks writing but not reading. Letter case in the access word is
  // ignored, as "WRITE" and "Read" show. An unknown word is a valid question answered with no,
  // while an unknown object is an error.
  const Case cases[] = {{free, "read", S_OK, true},      {free, "WRITE", S_OK, true},
                        {mine, "write", S_OK, true},     {theirs, "write", S_OK, false},
                        {theirs, "read", S_OK, true},    {document, "write", S_OK, false},
                        {document, "Read", S_OK, true},  {free, "delete", S_OK, false},
                        {"0123456789abcdef0123456789abcdef", "read", E_INVALIDARG, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id + " " + c.access);
    // Starts as the opposite of the expected answer, so an output that was never written fails the
    // row.
    bool granted = !c.granted;
    EXPECT_EQ(VelPLMIterationWebServices::DoesUserHaveAccess(c.id.c_str(), c.access, granted), c.hr);
    EXPECT_EQ(granted, c.granted);
  }
}

TEST_F(PLMSessionTest, IterationServicesGiveTheirInjectedFault) {
  TwoStates s;
  const HRESULT injected = static_cast<HRESULT>(0x80041236u);
  const VelIAdpPLMIdentificator_var id = Identificator(s.shape);
  const VelUnicodeString first(s.first.c_str());
  struct Case {
    VelPLMFaultPoint service;
    std::function<HRESULT(VelPLMIterationServices&)> call;
  };
  // The lambdas capture by reference and run in the loop below, while s, id and first are still
  // alive. The two static services ignore the object passed to them.
  const std::vector<Case> cases = {
      {VelPLMFaultPoint::SetRepresentation, [&](VelPLMIterationServices& it) { return it.SetRepresentation(id); }},
      {VelPLMFaultPoint::OpenIteration, [&](VelPLMIterationServices& it) { return it.OpenIteration(first); }},
      {VelPLMFaultPoint::RestoreIteration, [&](VelPLMIterationServices& it) { return it.RestoreIteration(first); }},
      {VelPLMFaultPoint::GetIterationPreview,
       [&](VelPLMIterationServices& it) {
         VelPixelImage* image = nullptr;
         const HRESULT hr = it.GetIterationPreview(first, 10.0f, 10.0f, image);
         EXPECT_EQ(image, nullptr);
         return hr;
       }},
      {VelPLMFaultPoint::MakeManual,
       [&](VelPLMIterationServices&) { return VelPLMIterationWebServices::MakeManual(s.shape.c_str(), first); }},
      {VelPLMFaultPoint::DoesUserHaveAccess, [&](VelPLMIterationServices&) {
         // Starts as true, so that the false checked below shows a fault never leaves access
         // granted.
         bool granted = true;
         const HRESULT hr = VelPLMIterationWebServices::DoesUserHaveAccess(s.shape.c_str(), "read", granted);
         EXPECT_FALSE(granted);
         return hr;
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(VelPLMFaults::Name(c.service));
    VelPLMIterationServices iterations;
    // Selected before the fault is armed; otherwise the SetRepresentation row would already fail
    // here.
    ASSERT_EQ(iterations.SetRepresentation(id), S_OK);
    VelPLMFaults::Arm(c.service, injected);
    EXPECT_EQ(c.call(iterations), injected);
    // A call that fails leaves no trace: the selection, the current state and the manual mark are
    // as they were before it.
    EXPECT_EQ(iterations.GetRepresentationId(), s.shape);
    EXPECT_EQ(StoredStamp(Store(), s.shape), s.second);
    EXPECT_FALSE(IsManual(s.shape, s.first));
    // Keeps a fault that was not used up from reaching the next row.
    VelPLMFaults::Clear();
  }
}
