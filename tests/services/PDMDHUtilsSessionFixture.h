// A PLM session over a fresh database (PLMSessionTest) with the helpers of the
// session-service tests of VelPDMDHUtils: products made through the host
// fixture, their live components and design-history identifiers, and access
// to the private connection and security operations.
#pragma once

#include "PLMSessionFixture.h"

#include "VelCommandHeader.h"
#include "VelIPLMComponent.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"

#include <string>

// Private static members of VelPDMDHUtils, reached through an explicit
// instantiation: the language lets one name a private member there, so the
// tests reach the operations without a test-only door in the public header.
template <class Tag, typename Tag::type Member>
struct PDMDHUtilsPrivate {
  friend typename Tag::type Reach(Tag) { return Member; }
};
struct ConnectedInstanceTag {
  typedef HRESULT (*type)(VelIPLMCompConnectionInstance**);
  friend type Reach(ConnectedInstanceTag);
};
struct SecurityInformationTag {
  typedef HRESULT (*type)(VelUnicodeString&, VelUnicodeString&, VelUnicodeString&, VelUnicodeString&);
  friend type Reach(SecurityInformationTag);
};
struct CollabSpaceNameTag {
  typedef HRESULT (*type)(VelUnicodeString&);
  friend type Reach(CollabSpaceNameTag);
};
template struct PDMDHUtilsPrivate<ConnectedInstanceTag, &VelPDMDHUtils::GetConnectedInstance>;
template struct PDMDHUtilsPrivate<SecurityInformationTag, &VelPDMDHUtils::GetSecurityInformation>;
template struct PDMDHUtilsPrivate<CollabSpaceNameTag, &VelPDMDHUtils::GetCurrentCollabSpaceName>;

class PDMDHUtilsSessionTest : public PLMSessionTest {
 protected:
  void SetUp() override {
    PLMSessionTest::SetUp();
    VelCommandHeader::RemoveAllFromList();
  }
  void TearDown() override {
    VelCommandHeader::RemoveAllFromList();
    PLMSessionTest::TearDown();
  }

  // A product (type DmProduct, without shape); its id.
  std::string MakeProduct(const std::string& name, const std::string& revision = "A",
                          const std::string& project = std::string()) {
    VelPLMNewProduct product;
    product.name = name;
    product.revision = revision;
    product.project = project;
    VelPLMProductIds ids;
    EXPECT_EQ(fixture.CreateProduct(product, ids), S_OK) << fixture.LastError();
    return ids.product;
  }

  // A document attached to nothing; its id.
  std::string MakeDocument(const std::string& name) {
    std::string id;
    EXPECT_EQ(fixture.CreateDocument(name, name + ".txt", "{}", std::string(), id), S_OK) << fixture.LastError();
    return id;
  }

  // The live component of a PLM object.
  static VelIPLMComponent_var Component(const std::string& id) {
    VelIPLMComponent_var component;
    EXPECT_EQ(Session().Bind(id, component), S_OK);
    return component;
  }

  static std::string IdOf(VelBaseUnknown* object) { return VelPLMSession::PhysicalIdOf(object); }

  // The design-history identifier of a product.
  static VelUnicodeString ProductKey(const std::string& name, const std::string& revision = "A") {
    return VelUnicodeString((std::string("DmProduct@@") + name + "@@" + revision).c_str());
  }

  VelPLMFixture fixture;
};
