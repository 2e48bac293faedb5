// The branch manager over a PLM session on a fresh database file, with the
// scratch folder in the test's temporary folder: products with a 3D shape
// are made through the authoring fixture, shown in an editor window as the
// host shows the product the user works on, and their identity read the way
// the host's panel hands it to the manager. The map document services (one
// per process, their folder fixed when first made) keep their map files in
// the test's scratch folder too. The manager is released after each test.
#pragma once

#include "AuthoringSessionFixture.h"
#include "ScopedEnv.h"

#include "VelPDMBranchGeneralManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHUtils.h"
#include "VelPLMFixture.h"
#include "VelTriangleMesh.h"
#include "VelUnicodeString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// What the host's panel gives SetCurrentProduct for a product, and the
// physical ids behind it.
struct WorkflowProduct {
  VelUnicodeString id;       // design-history id of the product
  VelUnicodeString title;
  VelUnicodeString repId;    // design-history id of its 3D shape
  VelUnicodeString repTime;  // the shape's modification stamp
  std::string product;       // physical ids
  std::string shape;
};

class WorkflowTest : public AuthoringSessionTest {
 protected:
  void SetUp() override {
    AuthoringSessionTest::SetUp();
    scratch = std::make_unique<ScopedEnv>("HSK_PRB_TMP", dir.Path().c_str());
    VelPDMDHMapDocumentServices& services = *VelPDMDHMapDocumentServices::GetMapDocumentServices();
    savedMapFolder = services.MapFolderPath;
    services.MapFolderPath = VelPDMDHUtils::GetDesignMapFilePath();
    services.LocalMapFilePath = VelUnicodeString();
    manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
  }
  void TearDown() override {
    VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
    manager = nullptr;
    VelPDMDHMapDocumentServices& services = *VelPDMDHMapDocumentServices::GetMapDocumentServices();
    services.MapFolderPath = savedMapFolder;
    services.LocalMapFilePath = VelUnicodeString();
    scratch.reset();
    AuthoringSessionTest::TearDown();
  }

  // A product with an L-bracket shape, shown in an editor window unless
  // shown is false; its identity as the panel gives it.
  WorkflowProduct MakeShapedProduct(const std::string& name, bool shown = true) {
    VelPLMNewProduct product;
    product.name = name;
    product.shape = VelTriangleMesh::LBracket(40, 30, 4, 20);
    const VelPLMProductIds ids = CreateProduct(product);
    if (shown) {
      EXPECT_EQ(fixture.ShowProduct(ids.product), S_OK) << fixture.LastError();
    }
    WorkflowProduct made = Identity(ids.product);
    made.shape = ids.shape;
    return made;
  }

  // The identity of the product with physical id productId, read now.
  WorkflowProduct Identity(const std::string& productId) {
    WorkflowProduct made;
    made.product = productId;
    const VelIPLMComponent_var component = Component(productId);
    VelUnicodeString stamp, shapeTitle;
    EXPECT_EQ(VelPDMDHUtils::GetDesignMapIDParams(component, made.id, stamp, made.title), S_OK);
    EXPECT_EQ(VelPDMDHUtils::GetDesignMapProductRepRefIDParams(component, made.repId, made.repTime, shapeTitle),
              S_OK);
    return made;
  }

  // SetCurrentProduct with the product's identity.
  HRESULT Select(WorkflowProduct& product, bool& known, bool& changed, VelUnicodeString& message) {
    return manager->SetCurrentProduct(product.id, product.title, product.repId, product.repTime, known, changed,
                                      message);
  }
  HRESULT Select(WorkflowProduct& product) {
    bool known = false, changed = false;
    VelUnicodeString message;
    return Select(product, known, changed, message);
  }

  // The compact map text the manager holds.
  std::string MapText() {
    VelUnicodeString text, stamp;
    EXPECT_EQ(manager->GetCurrentMap(text, stamp), S_OK);
    return text.ToUTF8();
  }

  std::unique_ptr<ScopedEnv> scratch;
  VelUnicodeString savedMapFolder;
  VelPDMBranchGeneralManager* manager = nullptr;
};
