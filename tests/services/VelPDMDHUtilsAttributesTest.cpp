// PLM attributes of components, a product's maturity and display name, and
// person data of the people directory, on a real database.
#include "AuthoringSessionFixture.h"

#include "VelCkeObjectAttrReadServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelCkePLMNavPublicServices.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFaults.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"

#include <optional>
#include <string>

namespace {

// Lets the tests compare a VelUnicodeString with a plain UTF-8 literal, accents included, and has
// gtest print readable text on a mismatch.
std::string Text(const VelUnicodeString& text) { return text.ToUTF8(); }

class VelPDMDHUtilsAttributes : public AuthoringSessionTest {
 protected:
  // A product titled "Title of <name>", bound as a component.
  VelIPLMComponent_var MakeProduct(const std::string& name, const std::string& maturity = std::string()) {
    VelPLMNewProduct product;
    product.name = name;
    product.title = "Title of " + name;
    // Left empty, the product counts as having no maturity, which the maturity test relies on to
    // reach the V_maturity fallback.
    product.maturity = maturity;
    return Component(CreateProduct(product).product);
  }
};

// The written text carries a non-ASCII letter and a percent sign, which a narrowing conversion or
// use as a format string would damage. The read starts from "old", so a call that returns S_OK
// without writing its output fails too.
TEST_F(VelPDMDHUtilsAttributes, ReadsAndWritesAnAttributeAsText) {
  const VelIPLMComponent_var product = MakeProduct("bracket");
  EXPECT_EQ(VelPDMDHUtils::SetPLMAttribute(product, "description", "Träger 100%"), S_OK);
  VelUnicodeString value("old");
  EXPECT_EQ(VelPDMDHUtils::GetPLMAttribute(product, "description", value), S_OK);
  EXPECT_EQ(Text(value), "Träger 100%");
}

// Guards against a shortcut that skips the write of an unchanged value: the call must reach the
// host and renew the object's stamp although the title stays the same.
TEST_F(VelPDMDHUtilsAttributes, WritingTheValueJustReadStillReachesTheHost) {
  const VelIPLMComponent_var product = MakeProduct("bracket");
  VelUnicodeString title;
  ASSERT_EQ(VelPDMDHUtils::GetPLMAttribute(product, VelCkePLMDefinitions::Attribute_Title, title), S_OK);
  const std::string before = ObjectStamp(product);
  EXPECT_EQ(VelPDMDHUtils::SetPLMAttribute(product, VelCkePLMDefinitions::Attribute_Title, title), S_OK);
  // VelPLMFaults counts calls as well as failing them. With no Clear() in this test, the count of
  // 1 holds as long as MakeProduct and the title read stay off SetValueWithString.
  EXPECT_EQ(VelPLMFaults::Calls(VelPLMFaultPoint::SetValueWithString), 1);
  EXPECT_NE(ObjectStamp(product), before);
  VelUnicodeString after;
  EXPECT_EQ(VelPDMDHUtils::GetPLMAttribute(product, VelCkePLMDefinitions::Attribute_Title, after), S_OK);
  EXPECT_EQ(after, title);
}

// A failed read must leave the output alone, and a failed write must leave the stored title alone.
// In both tables hr does double duty: it is the expected result and, where a fault is named, also
// the code the host is made to return. The host-failure rows thus show E_OUTOFMEMORY passing
// through unchanged.
TEST_F(VelPDMDHUtilsAttributes, FailuresLeaveTheValueAsItWas) {
  const VelIPLMComponent_var product = MakeProduct("bracket");
  struct Case {
    const char* name;
    VelIPLMComponent_var component;
    const char* attribute;
    std::optional<VelPLMFaultPoint> fault;
    HRESULT hr;
  };
  const Case reads[] = {
      {"no component", VelIPLMComponent_var(), VelCkePLMDefinitions::Attribute_Title, std::nullopt, E_FAIL},
      {"unknown attribute", product, "no_such_attribute", std::nullopt, E_FAIL},
      {"host failure", product, VelCkePLMDefinitions::Attribute_Title, VelPLMFaultPoint::GetValueAsString,
       E_OUTOFMEMORY},
  };
  for (const Case& c : reads) {
    SCOPED_TRACE(std::string("read: ") + c.name);
    VelPLMFaults::Clear();
    if (c.fault) VelPLMFaults::Arm(*c.fault, c.hr);
    VelUnicodeString value("old");
    EXPECT_EQ(VelPDMDHUtils::GetPLMAttribute(c.component, c.attribute, value), c.hr);
    EXPECT_EQ(Text(value), "old");
  }
  const Case writes[] = {
      {"no component", VelIPLMComponent_var(), VelCkePLMDefinitions::Attribute_Title, std::nullopt, E_FAIL},
      {"read-only attribute", product, VelCkePLMDefinitions::Attribute_C_created, std::nullopt, E_FAIL},
      {"host failure", product, VelCkePLMDefinitions::Attribute_Title, VelPLMFaultPoint::SetValueWithString,
       E_OUTOFMEMORY},
  };
  for (const Case& c : writes) {
    SCOPED_TRACE(std::string("write: ") + c.name);
    VelPLMFaults::Clear();
    if (c.fault) VelPLMFaults::Arm(*c.fault, c.hr);
    EXPECT_EQ(VelPDMDHUtils::SetPLMAttribute(c.component, c.attribute, "new"), c.hr);
  }
  VelUnicodeString title;
  VelPLMFaults::Clear();
  // The host-failure row aimed at this product's title, so a write that landed in spite of its
  // error would read back as "new" here.
  EXPECT_EQ(VelPDMDHUtils::GetPLMAttribute(product, VelCkePLMDefinitions::Attribute_Title, title), S_OK);
  EXPECT_EQ(Text(title), "Title of bracket");
}

// The maturity attribute is read first, and the V_maturity read decides the result when the first
// is not S_OK. With IN_WORK and RELEASED set, one failed read gives S_OK and "RELEASED", while two
// give E_OUTOFMEMORY and an empty text. Unlike GetPLMAttribute, a failure empties the output
// instead of keeping "old".
TEST_F(VelPDMDHUtilsAttributes, MaturityFallsBackToVMaturityUnlessTheFirstReadIsSOk) {
  struct Case {
    const char* name;
    const char* maturity;    // empty: the product has none
    const char* vMaturity;   // null: not set
    int faultedReads;        // GetValueAsString calls that fail first
    HRESULT hr;
    const char* value;       // the output starts as "old"
  };
  const Case cases[] = {
      {"maturity", "IN_WORK", "V", 0, S_OK, "IN_WORK"},
      {"no maturity: V_maturity", "", "RELEASED", 0, S_OK, "RELEASED"},
      {"maturity read fails: V_maturity", "IN_WORK", "RELEASED", 1, S_OK, "RELEASED"},
      {"both reads fail", "IN_WORK", "RELEASED", 2, E_OUTOFMEMORY, ""},
      {"neither attribute", "", nullptr, 0, E_FAIL, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMFaults::Clear();
    // The running number gives the products of the rows distinct names, p1 to p5.
    const VelIPLMComponent_var product = MakeProduct("p" + std::to_string(++n), c.maturity);
    if (c.vMaturity) {
      ASSERT_EQ(VelPDMDHUtils::SetPLMAttribute(product, VelCkePLMDefinitions::Attribute_V_maturity, c.vMaturity),
                S_OK);
    }
    // Armed after the product is set up, so that the faulted reads are those of GetProductMaturity
    // and not spent on the preparation.
    if (c.faultedReads) VelPLMFaults::Arm(VelPLMFaultPoint::GetValueAsString, E_OUTOFMEMORY, c.faultedReads);
    VelUnicodeString maturity("old");
    EXPECT_EQ(VelPDMDHUtils::GetProductMaturity(product, maturity), c.hr);
    EXPECT_EQ(Text(maturity), c.value);
  }
}

// The function returns the text itself and no HRESULT, so a caller cannot tell an empty title from
// two failed reads: both rows give "".
TEST_F(VelPDMDHUtilsAttributes, DisplayNameIsTheTitleElseVNameElseEmpty) {
  struct Case {
    const char* name;
    const char* title;
    int faultedReads;
    const char* displayName;
  };
  const Case cases[] = {
      {"title", "The title", 0, "The title"},
      // An empty title that reads is the answer: V_Name is not looked at.
      {"empty title", "", 0, ""},
      {"title unreadable: V_Name", "The title", 1, "The V_Name"},
      {"neither readable", "The title", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMFaults::Clear();
    VelIPLMComponent_var product = MakeProduct("bracket-" + std::string(c.name));
    // V_Name is filled in for each row. Without it, the empty-title row could not show that the
    // fallback was left out, since an empty V_Name would give the same answer.
    ASSERT_EQ(VelPDMDHUtils::SetPLMAttribute(product, VelCkePLMDefinitions::Attribute_V_Name, "The V_Name"), S_OK);
    ASSERT_EQ(VelPDMDHUtils::SetPLMAttribute(product, VelCkePLMDefinitions::Attribute_Title, c.title), S_OK);
    if (c.faultedReads) VelPLMFaults::Arm(VelPLMFaultPoint::GetValueAsString, E_FAIL, c.faultedReads);
    EXPECT_EQ(Text(VelPDMDHUtils::GetProductDisplayName(product)), c.displayName);
  }
  // An empty handle is accepted and gives an empty name.
  VelIPLMComponent_var none;
  EXPECT_EQ(Text(VelPDMDHUtils::GetProductDisplayName(none)), "");
}

class VelPDMDHUtilsPosInfo : public VelPDMDHUtilsAttributes {
 protected:
  void SetUp() override {
    // The base set-up comes first, since adding persons goes through the fixture it prepares. The
    // second person has a non-ASCII login and no picture, which covers the text conversion and the
    // empty image.
    VelPDMDHUtilsAttributes::SetUp();
    ASSERT_EQ(fixture.AddPerson("ada", "Ada Byron", "/pictures/ada.png"), S_OK) << fixture.LastError();
    ASSERT_EQ(fixture.AddPerson("zoë", "Zoë Ångström", ""), S_OK) << fixture.LastError();
  }
};

TEST_F(VelPDMDHUtilsPosInfo, GivesTheNameAndImageOfAKnownLogin) {
  struct Case {
    const char* login;
    const char* name;
    const char* image;
  };
  const Case cases[] = {{"ada", "Ada Byron", "/pictures/ada.png"}, {"zoë", "Zoë Ångström", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.login);
    // Starting from "old" shows that the empty image of "zoë" is really written: a person without
    // a picture is a success with an empty text.
    VelUnicodeString name("old"), image("old");
    EXPECT_EQ(VelPDMDHUtils::GetPLMPosInfo(c.login, name, image), S_OK);
    EXPECT_EQ(Text(name), c.name);
    EXPECT_EQ(Text(image), c.image);
  }
}

// These failures come back as E_FAIL, also where the service was made to fail with E_OUTOFMEMORY,
// so the caller does not learn the service's own code. The "ADA" row fixes that logins are matched
// by case.
TEST_F(VelPDMDHUtilsPosInfo, FailsWithTheNameEmptiedAndTheImageUntouched) {
  struct Case {
    const char* name;
    const char* login;
    std::optional<VelPLMFaultPoint> fault;  // armed with E_OUTOFMEMORY
  };
  const Case cases[] = {
      {"unknown login", "nobody", std::nullopt},
      {"empty login", "", std::nullopt},
      {"login in another case", "ADA", std::nullopt},
      {"no access service", "ada", VelPLMFaultPoint::GetPosAccessService},
      {"no person query service", "ada", VelPLMFaultPoint::GetPersonQueryService},
      {"query fails", "ada", VelPLMFaultPoint::QueryPersons},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMFaults::Clear();
    if (c.fault) VelPLMFaults::Arm(*c.fault, E_OUTOFMEMORY);
    VelUnicodeString name("old"), image("old");
    EXPECT_EQ(VelPDMDHUtils::GetPLMPosInfo(c.login, name, image), E_FAIL);
    EXPECT_EQ(Text(name), "");
    EXPECT_EQ(Text(image), "old");
  }
}

// Once the person is found, name and image are requested independently. A failed name request
// decides the result, yet the image is still fetched; a failed image request is not reported and
// shows merely as an output left at "old".
TEST_F(VelPDMDHUtilsPosInfo, TheResultIsThatOfTheNameRequest) {
  {
    SCOPED_TRACE("name request fails");
    VelPLMFaults::Arm(VelPLMFaultPoint::GetPersonName, E_OUTOFMEMORY);
    VelUnicodeString name("old"), image("old");
    EXPECT_EQ(VelPDMDHUtils::GetPLMPosInfo("ada", name, image), E_OUTOFMEMORY);
    EXPECT_EQ(Text(name), "");
    EXPECT_EQ(Text(image), "/pictures/ada.png");
  }
  {
    SCOPED_TRACE("image request fails");
    // Disarms the name fault of the block above, which would otherwise still be in place for this
    // call.
    VelPLMFaults::Clear();
    VelPLMFaults::Arm(VelPLMFaultPoint::GetPersonImage, E_OUTOFMEMORY);
    VelUnicodeString name("old"), image("old");
    EXPECT_EQ(VelPDMDHUtils::GetPLMPosInfo("ada", name, image), S_OK);
    EXPECT_EQ(Text(name), "Ada Byron");
    EXPECT_EQ(Text(image), "old");
  }
}

}  // namespace
