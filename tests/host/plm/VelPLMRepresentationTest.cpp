/*
 * Checks how products hand out their representations, how a representation answers its kind, and
 * how a save treats stamps and iterations. The tests create objects in the fixture's store and
 * turn an id into the session's live object through Component. From a product they go to an
 * aggregated entity, its representation instance and then the representation itself. The save
 * tests read the store directly, so they see what was written and not only what the session
 * reports. Pointers received from the services are released by the receiver.
 */
#include "PLMSessionFixture.h"
#include "ShapeTestSupport.h"

#include "VelAdpOpenSaveServices.h"
#include "VelIPLMNavRepInstance.h"
#include "VelIPLMNavRepReference.h"
#include "VelIPLMNavReference.h"
#include "VelIPsiRepresentationReference.h"

#include <string>
#include <vector>

using namespace shapes;

namespace {

// The representation ids the product lists, in list order; every entity is
// released.
std::vector<std::string> ListedRepresentations(const VelIPLMComponent_var& product) {
  VelIPLMNavReference_var reference(product);
  EXPECT_NE(reference.Get(), nullptr);
  VelListPtrVelIPLMNavEntity entities;
  EXPECT_EQ(reference->ListAggregatedEntities(entities, 1, 3), S_OK);
  std::vector<std::string> ids;
  for (VelIPLMNavEntity* entity : entities) {
    // The handle takes its own reference first, so the entity outlives the release of the one the
    // list carried. The same order is kept for raw below.
    VelIPLMNavRepInstance_var instance(entity);
    entity->Release();
    VelBaseUnknown* raw = nullptr;
    EXPECT_EQ(instance->GetRepReference(raw), S_OK);
    VelIPLMComponent_var representation(raw);
    raw->Release();
    VelIAdpPLMIdentificator* id = nullptr;
    EXPECT_EQ(representation->GetAdpIdentificator(id), S_OK);
    ids.push_back(id->PhysicalId());
    id->Release();
  }
  return ids;
}

}  // namespace

TEST_F(PLMSessionTest, ProductListsItsRepresentationInstancesInTheOrderAdded) {
  const std::string product = MakeProduct("p");
  const std::string drawing = MakeRepresentation(product, "d", "Drawing", false, VelTriangleMesh());
  const std::string shape = MakeShape(product, "s", VelTriangleMesh::Box(1, 2, 3));
  EXPECT_EQ(ListedRepresentations(Component(product)), (std::vector<std::string>{drawing, shape}));
  EXPECT_EQ(ListedRepresentations(Component(MakeProduct("empty"))), std::vector<std::string>());

  // The reference handed out is the representation's one live object.
  VelIPLMNavReference_var reference(Component(product));
  VelListPtrVelIPLMNavEntity entities;
  ASSERT_EQ(reference->ListAggregatedEntities(entities, 1, 3), S_OK);
  ASSERT_EQ(entities.Size(), 2);
  // The list counts from 1, so with two entries [2] is the last one, the shape added after the
  // drawing.
  VelIPLMNavRepInstance_var instance(entities[2]);
  for (VelIPLMNavEntity* entity : entities) entity->Release();
  VelBaseUnknown* raw = nullptr;
  ASSERT_EQ(instance->GetRepReference(raw), S_OK);
  VelIPLMComponent_var fromInstance(raw);
  raw->Release();
  EXPECT_EQ(fromInstance.Get(), Component(shape).Get());

  VelListPtrVelIPLMNavEntity other;
  // A first argument of 2 is refused and the list stays empty, so there is nothing to release.
  EXPECT_EQ(reference->ListAggregatedEntities(other, 2, 3), E_INVALIDARG);
  EXPECT_EQ(other.Size(), 0);
}

TEST_F(PLMSessionTest, RepresentationAnswersItsKindFromTheDatabase) {
  struct Case {
    const char* representationType;
    bool physical;
  };
  // Both flags are paired with both type names, so an answer worked out from the type alone would
  // fail in two of the four cases.
  const Case cases[] = {{"VelPart", true}, {"VelPart", false}, {"Drawing", false}, {"Drawing", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.representationType) + (c.physical ? " physical" : " accompanying"));
    const VelIPLMComponent_var rep = Component(MakeRepresentation("", "r", c.representationType, c.physical, {}));
    VelIPsiRepresentationReference_var psi(rep);
    VelIPLMNavRepReference_var nav(rep);
    ASSERT_NE(psi.Get(), nullptr);
    ASSERT_NE(nav.Get(), nullptr);
    // Both flags start at the opposite of the expected answer, so a call that returns S_OK without
    // writing is caught. In a physical case, physical starts false and must become true, while
    // accompanying starts true and must become false.
    bool physical = !c.physical;
    bool accompanying = c.physical;
    VelUnicodeString type;
    EXPECT_EQ(psi->IsPhysical(physical), S_OK);
    EXPECT_EQ(nav->IsAccompanying(accompanying), S_OK);
    EXPECT_EQ(psi->GetRepresentationType(type), S_OK);
    EXPECT_EQ(physical, c.physical);
    EXPECT_EQ(accompanying, !c.physical);
    EXPECT_EQ(type, VelUnicodeString(c.representationType));
  }
  // A product is no representation.
  EXPECT_EQ(VelIPsiRepresentationReference_var(Component(MakeProduct("p"))).Get(), nullptr);
}

TEST_F(PLMSessionTest, ProductStructureServicesGiveTheirInjectedFault) {
  const std::string product = MakeProduct("p");
  const VelIPLMComponent_var rep = Component(MakeShape(product, "s", VelTriangleMesh::Box(1, 1, 1)));
  VelIPLMNavReference_var reference(Component(product));
  const HRESULT injected = static_cast<HRESULT>(0x80041234u);
  const VelPLMFaultPoint services[] = {VelPLMFaultPoint::ListAggregatedEntities, VelPLMFaultPoint::GetRepReference,
                                       VelPLMFaultPoint::IsPhysical, VelPLMFaultPoint::IsAccompanying,
                                       VelPLMFaultPoint::GetRepresentationType};
  for (VelPLMFaultPoint service : services) {
    SCOPED_TRACE(VelPLMFaults::Name(service));
    VelPLMFaults::Arm(service, injected);
    VelListPtrVelIPLMNavEntity entities;
    const HRESULT listed = reference->ListAggregatedEntities(entities, 1, 3);
    // Holds the result of the service under test. If the listing fails, the loop has no entity to
    // visit and listed stands; otherwise the product's single shape gives one GetRepReference
    // call, and one of the ifs below overwrites the result when its service is armed.
    HRESULT got = listed;
    for (VelIPLMNavEntity* entity : entities) {
      VelBaseUnknown* raw = nullptr;
      got = VelIPLMNavRepInstance_var(entity)->GetRepReference(raw);
      EXPECT_EQ(raw == nullptr, FAILED(got));
      if (raw) raw->Release();
      entity->Release();
    }
    bool yes = false;
    VelUnicodeString type;
    if (service == VelPLMFaultPoint::IsPhysical) got = VelIPsiRepresentationReference_var(rep)->IsPhysical(yes);
    if (service == VelPLMFaultPoint::IsAccompanying) got = VelIPLMNavRepReference_var(rep)->IsAccompanying(yes);
    if (service == VelPLMFaultPoint::GetRepresentationType)
      got = VelIPsiRepresentationReference_var(rep)->GetRepresentationType(type);
    EXPECT_EQ(got, injected);
    // One call per pass: the product has one shape, so even GetRepReference inside the loop runs
    // once.
    EXPECT_EQ(VelPLMFaults::Calls(service), 1);
    VelPLMFaults::Clear();
  }
}

TEST_F(PLMSessionTest, SaveKeepsTheReplacedStateAsAnIterationAndGivesANewStamp) {
  const std::string product = MakeProduct("p");
  const VelTriangleMesh box = VelTriangleMesh::Box(1, 2, 3);
  const std::string shape = MakeShape(product, "s", box);
  // Taken before the save, because this stamp later serves as the key of the iteration that keeps
  // the replaced state.
  const std::string before = StoredStamp(Store(), shape);
  Session().MarkDirty(shape);
  Session().MarkDirty(product);

  VelIPLMComponent_var rep = Component(shape);
  VelIPLMComponent_var prd = Component(product);
  VelListPtrVelBaseUnknown objects;
  objects.Append(rep.Get());
  objects.Append(prd.Get());
  ASSERT_EQ(VelAdpOpenSaveServices::Save(objects, nullptr), S_OK);

  const std::string after = StoredStamp(Store(), shape);
  EXPECT_GT(after, before);
  std::vector<VelPLMIteration> iterations;
  ASSERT_EQ(Store().ListIterations(shape, iterations), S_OK);
  ASSERT_EQ(iterations.size(), 1u);
  EXPECT_EQ(iterations[0].stamp, before);
  EXPECT_FALSE(iterations[0].manual);
  VelPLMIteration iteration;
  VelPLMMesh kept;
  ASSERT_EQ(Store().GetIteration(before, iteration, kept), S_OK);
  // The mesh was not edited, so the kept iteration and the current content both equal the box:
  // saving unchanged content still leaves an iteration.
  EXPECT_TRUE(SameMesh(VelToTriangleMesh(kept), box));
  EXPECT_TRUE(SameMesh(ContentOf(shape), box));
  EXPECT_FALSE(Session().IsDirty(shape));
  EXPECT_FALSE(Session().IsDirty(product));

  // A representation without content gets the empty mesh and no iteration.
  const std::string bare = MakeRepresentation("", "bare", "VelPart", true, {});
  VelIPLMComponent_var bareRep = Component(bare);
  VelListPtrVelBaseUnknown one;
  one.Append(bareRep.Get());
  ASSERT_EQ(VelAdpOpenSaveServices::Save(one, nullptr), S_OK);
  EXPECT_TRUE(SameMesh(ContentOf(bare), VelTriangleMesh()));
  // The vector still holds the shape's iteration from above, so a size of 0 also shows that the
  // listing replaces old entries.
  ASSERT_EQ(Store().ListIterations(bare, iterations), S_OK);
  EXPECT_EQ(iterations.size(), 0u);
}

TEST_F(PLMSessionTest, SaveThatFailsChangesNothing) {
  // Guards against a partial save: an earlier object saved before a later one fails.
  const std::string product = MakeProduct("p");
  const std::string shape = MakeShape(product, "s", VelTriangleMesh::Box(1, 1, 1));
  const std::string before = StoredStamp(Store(), shape);
  const std::string gone = MakeProduct("gone");
  VelIPLMComponent_var rep = Component(shape);
  VelIPLMComponent_var goneProduct = Component(gone);
  // Deleted only after Component has returned the live object, so the save meets an object that
  // the store no longer has.
  ASSERT_EQ(Store().DeleteObject(gone), S_OK);
  Session().MarkDirty(shape);
  VelBaseUnknown_var notPLM = VelNewCounted<VelBaseUnknown>();

  struct Case {
    const char* what;
    VelBaseUnknown* second;
    HRESULT expected;
  };
  const HRESULT injected = static_cast<HRESULT>(0x80041235u);
  const Case cases[] = {{"object gone from the database", goneProduct.Get(), E_INVALIDARG},
                        {"no PLM object", notPLM.Get(), E_INVALIDARG},
                        {"null entry", nullptr, E_INVALIDARG},
                        {"injected fault", nullptr, injected}};
  // The good shape goes first each time, so a save working entry by entry would already have
  // written it when the second one fails. Nothing changes between passes, so each case starts from
  // the same stamp, no iterations and a dirty shape.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.expected == injected) VelPLMFaults::Arm(VelPLMFaultPoint::Save, injected);
    VelListPtrVelBaseUnknown objects;
    objects.Append(rep.Get());
    // The fault case leaves its null second entry out, since a null alone gives E_INVALIDARG and
    // would blur where the failure came from.
    if (c.expected != injected) objects.Append(c.second);
    EXPECT_EQ(VelAdpOpenSaveServices::Save(objects, nullptr), c.expected);
    EXPECT_EQ(StoredStamp(Store(), shape), before);
    std::vector<VelPLMIteration> iterations;
    ASSERT_EQ(Store().ListIterations(shape, iterations), S_OK);
    EXPECT_EQ(iterations.size(), 0u);
    EXPECT_TRUE(Session().IsDirty(shape));
  }
  VelListPtrVelBaseUnknown none;
  EXPECT_EQ(VelAdpOpenSaveServices::Save(none, nullptr), S_OK);
}
