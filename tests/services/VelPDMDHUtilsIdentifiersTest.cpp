// Design-history identifiers: made, taken apart, and read from PLM objects
// of a real database along both reading paths.
#include "AuthoringSessionFixture.h"

#include "VelCkeObjectAttrReadServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelCkePLMNavPublicServices.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFaults.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelTriangleMesh.h"

#include <string>

namespace {

// UTF-8 text, so that expected values can be written as plain literals, "Träger" and "ß" included.
std::string Text(const VelUnicodeString& text) { return text.ToUTF8(); }

// The three fields are joined with "@@" and no escaping. An empty field is refused before the id
// is written, so "old" survives.
TEST(VelPDMDHUtilsMakeId, JoinsThreeNonEmptyFieldsElseLeavesTheIdAlone) {
  struct Case {
    const char* type;
    const char* name;
    const char* revision;
    HRESULT hr;
    const char* id;
  };
  const Case cases[] = {
      {"DmProduct", "bracket", "A", S_OK, "DmProduct@@bracket@@A"},
      // The fields are not examined for "@".
      {"T", "n@m", "r", S_OK, "T@@n@m@@r"},
      {"", "bracket", "A", E_FAIL, "old"},
      {"DmProduct", "", "A", E_FAIL, "old"},
      {"DmProduct", "bracket", "", E_FAIL, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "|" + c.name + "|" + c.revision);
    VelUnicodeString type(c.type), name(c.name), revision(c.revision), id("old");
    EXPECT_EQ(VelPDMDHUtils::MakeDesignHistoryId(type, name, revision, id), c.hr);
    EXPECT_EQ(Text(id), c.id);
  }
}

// Outputs are written as far as the splitting gets, so they can change although the call fails. A
// field is written once its "@@" is found with something behind it: "DmProduct@@bracket" sets the
// type alone, "DmProduct@@" sets nothing. With an empty field, as in "T@@@@r", the three outputs
// are written and the result is still E_FAIL. The leftmost "@@" counts as the separator, which is
// why "T@@@n@@r" gives the name "@n". A caller must go by the result, not by the outputs.
TEST(VelPDMDHUtilsUnmakeId, SplitsWellFormedIdsAndFailsOnTheOthers) {
  struct Case {
    const char* id;
    HRESULT hr;
    const char* type;  // the outputs start as "-"
    const char* name;
    const char* revision;
  };
  const Case cases[] = {
      {"DmProduct@@bracket 100@@A", S_OK, "DmProduct", "bracket 100", "A"},
      {"Dm@@Träger@@ß", S_OK, "Dm", "Träger", "ß"},
      {"", E_FAIL, "-", "-", "-"},
      {"DmProduct", E_FAIL, "-", "-", "-"},
      {"DmProduct@@", E_FAIL, "-", "-", "-"},
      {"DmProduct@@bracket", E_FAIL, "DmProduct", "-", "-"},
      {"DmProduct@@bracket@@", E_FAIL, "DmProduct", "-", "-"},
      // Three separators: the revision holds the rest, with its "@".
      {"T@@n@@r@@x", E_FAIL, "T", "n", "r@@x"},
      {"T@@n@m@@r", E_FAIL, "T", "n@m", "r"},
      {"T@@@n@@r", E_FAIL, "T", "@n", "r"},
      {"@@n@@r", E_FAIL, "", "n", "r"},
      {"T@@@@r", E_FAIL, "T", "", "r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    VelUnicodeString id(c.id), type("-"), name("-"), revision("-");
    EXPECT_EQ(VelPDMDHUtils::UnmakeDesignHistoryId(id, type, name, revision), c.hr);
    // The id goes in as a changeable variable; splitting it must not consume it.
    EXPECT_EQ(Text(id), c.id);
    EXPECT_EQ(Text(type), c.type);
    EXPECT_EQ(Text(name), c.name);
    EXPECT_EQ(Text(revision), c.revision);
  }
}

// The fields contain a space, an underscore, a dot and "%s", which would come back changed if the
// text were used as a format string. They have no "@", so the split is unambiguous.
TEST(VelPDMDHUtilsUnmakeId, GivesBackTheFieldsThatMakeJoined) {
  VelUnicodeString type("DmShape"), name("wall bracket_2 %s"), revision("B.1"), id;
  ASSERT_EQ(VelPDMDHUtils::MakeDesignHistoryId(type, name, revision, id), S_OK);
  VelUnicodeString t, n, r;
  EXPECT_EQ(VelPDMDHUtils::UnmakeDesignHistoryId(id, t, n, r), S_OK);
  EXPECT_EQ(t, type);
  EXPECT_EQ(n, name);
  EXPECT_EQ(r, revision);
}

class VelPDMDHUtilsIdParams : public AuthoringSessionTest {
 protected:
  // A product with a 3D shape, bound as a component; shape gets the shape.
  VelIPLMComponent_var MakeProduct(const std::string& name, const std::string& title, bool withShape = true) {
    VelPLMNewProduct product;
    product.name = name;
    // Fixed here, and the reason why the expected ids end in "@@B".
    product.revision = "B";
    product.title = title;
    if (withShape) product.shape = VelTriangleMesh::Box(10, 20, 30);
    const VelPLMProductIds ids = CreateProduct(product);
    // Kept in the member because the return value is already taken by the product. Without a
    // shape, the member is left as it was.
    if (withShape) shape = Component(ids.shape);
    return Component(ids.product);
  }

  // A failed ASSERT in a helper returns from the helper alone; the calling test runs on, with the
  // failure recorded.
  static void Write(const VelIPLMComponent_var& object, const char* name, const char* value) {
    ASSERT_EQ(VelPDMDHUtils::SetPLMAttribute(object, name, value), S_OK);
  }

  VelIPLMComponent_var shape;
};

// Both paths: the knowledge services, and (with their first read failing)
// the navigation reader.
struct Path {
  const char* name;
  // When set, the tests arm a fault on GetValueAsString, and the failed first read sends
  // GetDesignMapIDParams to the navigation reader.
  bool firstFails;
};
const Path kPaths[] = {{"knowledge services", false}, {"navigation reader", true}};

// Both paths have to give the same id, stamp and title, so that an object's identifier does not
// depend on which one was used. The call count tells the paths apart: 4 reads through the
// knowledge services, or 1 that fails before the change of path.
TEST_F(VelPDMDHUtilsIdParams, ReadsTheIdStampAndTitleOfAProductOnBothPaths) {
  const VelIPLMComponent_var product = MakeProduct("bracket-100", "Wall bracket");
  for (const Path& path : kPaths) {
    SCOPED_TRACE(path.name);
    VelPLMFaults::Clear();
    if (path.firstFails) VelPLMFaults::Arm(VelPLMFaultPoint::GetValueAsString, E_OUTOFMEMORY);
    VelUnicodeString id, stamp, title;
    EXPECT_EQ(VelPDMDHUtils::GetDesignMapIDParams(product, id, stamp, title), S_OK);
    // The second path reads nothing more through the knowledge services.
    EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::GetValueAsString), path.firstFails ? 1 : 4);
    EXPECT_EQ(Text(id), "DmProduct@@bracket-100@@B");
    // Checked before the comparison, which two empty stamps would pass.
    EXPECT_FALSE(stamp.IsEmpty());
    EXPECT_EQ(Text(stamp), ObjectStamp(product));
    EXPECT_EQ(Text(title), "Wall bracket");
  }
}

// An empty text that reads without error is treated as missing here. For the title this differs
// from GetProductDisplayName, which accepts an empty title and does not look at V_Name.
TEST_F(VelPDMDHUtilsIdParams, AnEmptyNameGivesWayToTheExternalIdAndAnEmptyTitleToVName) {
  const VelIPLMComponent_var product = MakeProduct("bracket-100", "Wall bracket");
  Write(product, VelCkePLMDefinitions::Attribute_name, "");
  Write(product, VelCkePLMDefinitions::Attribute_PLM_ExternalID, "PRD-0042");
  Write(product, VelCkePLMDefinitions::Attribute_Title, "");
  Write(product, VelCkePLMDefinitions::Attribute_V_Name, "Bracket (V_Name)");
  for (const Path& path : kPaths) {
    SCOPED_TRACE(path.name);
    VelPLMFaults::Clear();
    if (path.firstFails) VelPLMFaults::Arm(VelPLMFaultPoint::GetValueAsString, E_FAIL);
    VelUnicodeString id, stamp, title("old");
    EXPECT_EQ(VelPDMDHUtils::GetDesignMapIDParams(product, id, stamp, title), S_OK);
    EXPECT_EQ(Text(id), "DmProduct@@PRD-0042@@B");
    EXPECT_EQ(Text(title), "Bracket (V_Name)");
  }
}

// A failed read after the first does not change the path. The name is still "bracket-100" in the
// database, so the navigation reader would have put that into the id; "PRD-0042" shows that the
// knowledge services went on to the external identifier.
TEST_F(VelPDMDHUtilsIdParams, AnUnreadableNameGivesWayToTheExternalId) {
  const VelIPLMComponent_var product = MakeProduct("bracket-100", "Wall bracket");
  Write(product, VelCkePLMDefinitions::Attribute_PLM_ExternalID, "PRD-0042");
  // The stamp read passes, the name read fails.
  VelPLMFaults::Arm(VelPLMFaultPoint::GetValueAsString, E_FAIL, 1, 1);
  VelUnicodeString id, stamp, title;
  EXPECT_EQ(VelPDMDHUtils::GetDesignMapIDParams(product, id, stamp, title), S_OK);
  EXPECT_EQ(Text(id), "DmProduct@@PRD-0042@@B");
}

// The name has a substitute and the revision has none. Emptying the revision is therefore enough
// to fail, while the name row has to empty the external identifier too.
TEST_F(VelPDMDHUtilsIdParams, AMissingFieldFailsOnBothPathsAndLeavesTheIdAlone) {
  struct Case {
    const char* name;
    const char* attribute;  // set to the empty text
    const char* second;     // and this one too, when not null
  };
  const Case cases[] = {
      {"empty revision", VelCkePLMDefinitions::Attribute_revision, nullptr},
      {"empty name and external id", VelCkePLMDefinitions::Attribute_name,
       VelCkePLMDefinitions::Attribute_PLM_ExternalID},
  };
  for (const Case& c : cases) {
    for (const Path& path : kPaths) {
      SCOPED_TRACE(std::string(c.name) + ", " + path.name);
      VelPLMFaults::Clear();
      // A new product for each row and path, with both in its name, so that the passes do not work
      // on one another's emptied attributes.
      const VelIPLMComponent_var product = MakeProduct(std::string("p-") + c.name + path.name, "T");
      Write(product, c.attribute, "");
      if (c.second) Write(product, c.second, "");
      // Armed after the writes, so the fault is still unused when the id is read.
      if (path.firstFails) VelPLMFaults::Arm(VelPLMFaultPoint::GetValueAsString, E_FAIL);
      VelUnicodeString id("old"), stamp, title;
      EXPECT_EQ(VelPDMDHUtils::GetDesignMapIDParams(product, id, stamp, title), E_FAIL);
      EXPECT_EQ(Text(id), "old");
    }
  }
}

// An empty handle is refused before an output is touched, the stamp and the title included.
TEST_F(VelPDMDHUtilsIdParams, AnEmptyHandleFailsWithTheOutputsAsTheyWere) {
  VelUnicodeString id("i"), stamp("s"), title("t");
  EXPECT_EQ(VelPDMDHUtils::GetDesignMapIDParams(VelIPLMComponent_var(), id, stamp, title), E_FAIL);
  EXPECT_EQ(Text(id), "i");
  EXPECT_EQ(Text(stamp), "s");
  EXPECT_EQ(Text(title), "t");
}

// The id of the shape differs from the product's in its type, DmShape instead of DmProduct; name,
// revision and title are the same. The stamp has to be compared with the shape's own, or a change
// to one object would be mistaken for a change to the other.
TEST_F(VelPDMDHUtilsIdParams, TheRepresentationIdIsThatOfTheProductsShape) {
  const VelIPLMComponent_var product = MakeProduct("bracket-100", "Wall bracket");
  VelUnicodeString id, stamp, title;
  EXPECT_EQ(VelPDMDHUtils::GetDesignMapProductRepRefIDParams(product, id, stamp, title), S_OK);
  EXPECT_EQ(Text(id), "DmShape@@bracket-100@@B");
  EXPECT_EQ(Text(stamp), ObjectStamp(shape));
  EXPECT_EQ(Text(title), "Wall bracket");
  // A representation's stamp is its own, not the product's.
  EXPECT_NE(Text(stamp), ObjectStamp(product));
}

// The lack of a shape is an E_FAIL with the outputs unchanged; the product's own id is not given
// as a substitute.
TEST_F(VelPDMDHUtilsIdParams, AProductWithoutAShapeHasNoRepresentationId) {
  const VelIPLMComponent_var product = MakeProduct("plate", "Plate", false);
  VelUnicodeString id("i"), stamp("s"), title("t");
  EXPECT_EQ(VelPDMDHUtils::GetDesignMapProductRepRefIDParams(product, id, stamp, title), E_FAIL);
  EXPECT_EQ(Text(id), "i");
  EXPECT_EQ(Text(stamp), "s");
  EXPECT_EQ(Text(title), "t");
}

}  // namespace
