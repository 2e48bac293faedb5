// A PLM session over a fresh database, with products made through the
// authoring fixture (AuthoringSessionTest), for the session-service tests of
// VelPDMDHUtils: no command header outlives a test, documents, the
// design-history identifiers of products, and access to the private
// connection and security operations.
#pragma once

#include "AuthoringSessionFixture.h"

#include "VelCommandHeader.h"
#include "VelPDMDHUtils.h"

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

class PDMDHUtilsSessionTest : public AuthoringSessionTest {
 protected:
  void SetUp() override {
    AuthoringSessionTest::SetUp();
    VelCommandHeader::RemoveAllFromList();
  }
  void TearDown() override {
    VelCommandHeader::RemoveAllFromList();
    AuthoringSessionTest::TearDown();
  }

  // A document named name, with the file "<name>.txt", attached to nothing;
  // its id.
  std::string MakeDocument(const std::string& name) {
    return CreateDocument(name, name + ".txt", "{}", std::string());
  }

  // The design-history identifier of a product.
  static VelUnicodeString ProductKey(const std::string& name, const std::string& revision = "A") {
    return VelUnicodeString((std::string("DmProduct@@") + name + "@@" + revision).c_str());
  }
};
