// The 3D shape and the other representations of products made in a real
// database.
#include "AuthoringSessionFixture.h"

#include "VelIPLMNavRepInstance.h"
#include "VelIPLMNavRepReference.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFaults.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelTriangleMesh.h"

#include <string>
#include <vector>

namespace {

// Type and physical flag together decide whether a representation counts as the 3D shape: it must
// be "VelPart" and physical. The tests vary these two and use the name only to tell things apart.
VelPLMNewRepresentation Representation(const std::string& name, const std::string& type, bool physical) {
  VelPLMNewRepresentation representation;
  representation.name = name;
  representation.representationType = type;
  representation.physical = physical;
  return representation;
}

// Each call of MakeProduct overwrites ids, so a test must read the ids of one product before it
// makes the next.
class VelPDMDHUtilsRepresentations : public AuthoringSessionTest {
 protected:
  // A product with or without a 3D shape and with the given other
  // representations; ids gets what was made.
  VelIPLMComponent_var MakeProduct(const std::string& name, bool withShape,
                                   const std::vector<VelPLMNewRepresentation>& others) {
    VelPLMNewProduct product;
    product.name = name;
    // The shape goes in through its own field, not through the list of others, and so gets its own
    // id in ids.shape.
    if (withShape) product.shape = VelTriangleMesh::Box(10, 10, 10);
    product.representations = others;
    ids = CreateProduct(product);
    return Component(ids.product);
  }

  // The physical id of the representation reference that instance names.
  static std::string ReferenceIdOf(const VelIPLMNavRepInstance_var& instance) {
    VelBaseUnknown* reference = nullptr;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(instance->GetRepReference(reference), S_OK);
    // Takes over the pointer that the getter handed out, so that it is let go when the function
    // ends.
    const VelBaseUnknown_var held = VelBaseUnknown_var::Adopt(reference);
    return IdOf(held.Get());
  }

  // A null entry becomes an empty text, so gaps in a list show up in the comparison instead of
  // being skipped.
  static std::vector<std::string> IdsOf(const VelListValVelIPLMComponent_var& list) {
    std::vector<std::string> result;
    for (const VelIPLMComponent_var& component : list) result.push_back(IdOf(component.Get()));
    return result;
  }

  VelPLMProductIds ids;
};

TEST_F(VelPDMDHUtilsRepresentations, TheShapeIsFoundAndTheOthersListedInOrder) {
  // Neither of the two others is physical, and "sheet" has no type at all; both must still be
  // listed.
  const VelIPLMComponent_var product =
      MakeProduct("bracket", true, {Representation("drawing", "Drawing", false), Representation("sheet", "", false)});

  const VelIPLMNavRepInstance_var instance = VelPDMDHUtils::Get3DShapeRepInstance(product.Get());
  ASSERT_NE(instance.Get(), nullptr);
  // The instance is not the object that ids.shape names. It has to be followed to its reference
  // before the ids can be compared.
  EXPECT_EQ(ReferenceIdOf(instance), ids.shape);

  const VelBaseUnknown_var reference = VelPDMDHUtils::Get3DShapeRepRef(product.Get());
  ASSERT_NE(reference.Get(), nullptr);
  // Asks the result for the reference interface, to show that this call returns the reference
  // itself and not the instance.
  EXPECT_NE(VelIPLMNavRepReference_var(reference).Get(), nullptr);
  EXPECT_EQ(IdOf(reference.Get()), ids.shape);

  VelIPLMComponent_var shape;
  EXPECT_EQ(VelPDMDHUtils::GetProduct3DShapeRepReference(product, shape), S_OK);
  EXPECT_EQ(IdOf(shape.Get()), ids.shape);

  VelListValVelIPLMComponent_var others;
  others.Append(VelIPLMComponent_var());  // entries there before stay
  EXPECT_EQ(VelPDMDHUtils::GetProductNon3DShapeAggregatedRepReferences(product, others), S_OK);
  // One null entry from before plus two found ones. It is an ASSERT because the next line reads an
  // entry, and this list counts from 1: others[1] is the null entry, while ids.others[0] is the
  // first of a plain vector.
  ASSERT_EQ(others.Size(), 3);
  EXPECT_EQ(others[1].Get(), nullptr);
  EXPECT_EQ(IdsOf(others), (std::vector<std::string>{"", ids.others[0], ids.others[1]}));
}

TEST_F(VelPDMDHUtilsRepresentations, WithTwoQualifyingRepresentationsTheFirstIsTheShape) {
  // The added representation meets both conditions too, so only its place after the shape decides
  // which one is returned.
  const VelIPLMComponent_var product = MakeProduct("bracket", true, {Representation("second", "VelPart", true)});
  const VelIPLMNavRepInstance_var instance = VelPDMDHUtils::Get3DShapeRepInstance(product.Get());
  ASSERT_NE(instance.Get(), nullptr);
  EXPECT_EQ(ReferenceIdOf(instance), ids.shape);
  // Every physical "VelPart" counts as the 3D shape for the other list.
  VelListValVelIPLMComponent_var others;
  EXPECT_EQ(VelPDMDHUtils::GetProductNon3DShapeAggregatedRepReferences(product, others), S_OK);
  // The second "VelPart" is reported by neither call: the shape lookup stops at the first, and
  // this list leaves out both. A caller that joins the two results does not get the full set.
  EXPECT_EQ(others.Size(), 0);
}

TEST_F(VelPDMDHUtilsRepresentations, ARepresentationThatIsNotPhysicalIsNeverTheShape) {
  struct Case {
    const char* name;
    std::vector<VelPLMNewRepresentation> representations;
  };
  // The second row breaks only the physical condition and the third only the type, so a check that
  // tested just one of them would fail here.
  const Case cases[] = {
      {"no representation", {}},
      {"VelPart that is not physical", {Representation("flat", "VelPart", false)}},
      {"physical of another type", {Representation("mesh", "VelMesh", true)}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VelIPLMComponent_var product = MakeProduct("plate" + std::to_string(++n), false, c.representations);
    EXPECT_EQ(VelPDMDHUtils::Get3DShapeRepInstance(product.Get()).Get(), nullptr);
    EXPECT_EQ(VelPDMDHUtils::Get3DShapeRepRef(product.Get()).Get(), nullptr);
    // A handle the caller held before is not taken for a find.
    VelIPLMComponent_var rep = product;
    // The failed call leaves rep as it was, so a caller must go by the result and not by whether
    // the handle is null.
    EXPECT_EQ(VelPDMDHUtils::GetProduct3DShapeRepReference(product, rep), E_FAIL);
    EXPECT_EQ(rep.Get(), product.Get());

    VelListValVelIPLMComponent_var others;
    EXPECT_EQ(VelPDMDHUtils::GetProductNon3DShapeAggregatedRepReferences(product, others), S_OK);
    // With no shape to leave out, the list holds everything the product has. For the first row
    // that is an empty list, still with S_OK.
    EXPECT_EQ(IdsOf(others), ids.others);
  }
}

// An empty list with S_OK means a product without others; an object that is no product gives
// E_FAIL instead, as the next test shows.
TEST_F(VelPDMDHUtilsRepresentations, AProductWhoseOnlyRepresentationIsItsShapeHasNoOthers) {
  const VelIPLMComponent_var product = MakeProduct("bracket", true, {});
  VelListValVelIPLMComponent_var others;
  EXPECT_EQ(VelPDMDHUtils::GetProductNon3DShapeAggregatedRepReferences(product, others), S_OK);
  EXPECT_EQ(others.Size(), 0);
}

TEST_F(VelPDMDHUtilsRepresentations, AnObjectThatIsNoProductReferenceHasNoRepresentations) {
  // The returned handle is not needed; the call is made for the ids, which give the document its
  // product and the second case its representation.
  MakeProduct("bracket", true, {});
  std::string documentId;
  ASSERT_EQ(fixture.CreateDocument("doc", "doc.txt", "x", ids.product, documentId), S_OK) << fixture.LastError();
  struct Case {
    const char* name;
    std::string id;
  };
  const Case cases[] = {{"document", documentId}, {"representation", ids.shape}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VelIPLMComponent_var object = Component(c.id);
    EXPECT_EQ(VelPDMDHUtils::Get3DShapeRepInstance(object.Get()).Get(), nullptr);
    EXPECT_EQ(VelPDMDHUtils::Get3DShapeRepRef(object.Get()).Get(), nullptr);
    VelIPLMComponent_var rep;
    EXPECT_EQ(VelPDMDHUtils::GetProduct3DShapeRepReference(object, rep), E_FAIL);
    VelListValVelIPLMComponent_var others;
    EXPECT_EQ(VelPDMDHUtils::GetProductNon3DShapeAggregatedRepReferences(object, others), E_FAIL);
    EXPECT_EQ(others.Size(), 0);
  }
  EXPECT_EQ(VelPDMDHUtils::Get3DShapeRepInstance(nullptr).Get(), nullptr);
  VelListValVelIPLMComponent_var others;
  EXPECT_EQ(VelPDMDHUtils::GetProductNon3DShapeAggregatedRepReferences(VelIPLMComponent_var(), others), E_FAIL);
}

TEST_F(VelPDMDHUtilsRepresentations, HostFailuresOnTheWay) {
  const VelIPLMComponent_var product = MakeProduct("bracket", true, {Representation("drawing", "Drawing", false)});
  struct Case {
    const char* name;
    VelPLMFaultPoint fault;  // its call number skip + 1 fails with E_OUTOFMEMORY
    int skip;
    bool shapeFound;
    HRESULT othersResult;
    bool shapeListed;
    bool drawingListed;
  };
  // Reference requests are counted in list order, the shape first and the drawing second, so skip
  // 0 hits the shape and skip 1 the drawing. In the third row the shape is still found, because
  // that search ends before the second request.
  const Case cases[] = {
      {"listing fails", VelPLMFaultPoint::ListAggregatedEntities, 0, false, E_OUTOFMEMORY, false, false},
      // The shape's reference does not come back: it is skipped, and the scan
      // goes on to the drawing, which is no shape.
      {"shape reference request fails", VelPLMFaultPoint::GetRepReference, 0, false, S_OK, false, true},
      // The result is that of the last reference request.
      {"drawing reference request fails", VelPLMFaultPoint::GetRepReference, 1, true, E_OUTOFMEMORY, false, false},
      // A shape that does not answer yes is not the 3D shape: it is listed.
      {"shape cannot say it is physical", VelPLMFaultPoint::IsPhysical, 0, false, S_OK, true, true},
      {"shape cannot say its type", VelPLMFaultPoint::GetRepresentationType, 0, false, S_OK, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMFaults::Clear();
    VelPLMFaults::Arm(c.fault, E_OUTOFMEMORY, 1, c.skip);
    EXPECT_EQ(VelPDMDHUtils::Get3DShapeRepInstance(product.Get()).Get() != nullptr, c.shapeFound);

    // The first call has used up the armed fault and moved the call count on. Without clearing and
    // arming again, the second call would run without the fault or meet it at another place.
    VelPLMFaults::Clear();
    VelPLMFaults::Arm(c.fault, E_OUTOFMEMORY, 1, c.skip);
    VelListValVelIPLMComponent_var others;
    // S_OK does not prove the list complete: in the second row the shape's request failed, yet the
    // later success of the drawing's request decides the result.
    EXPECT_EQ(VelPDMDHUtils::GetProductNon3DShapeAggregatedRepReferences(product, others), c.othersResult);
    std::vector<std::string> expected;
    if (c.shapeListed) expected.push_back(ids.shape);
    if (c.drawingListed) expected.push_back(ids.others[0]);
    EXPECT_EQ(IdsOf(others), expected);
  }
}

}  // namespace
