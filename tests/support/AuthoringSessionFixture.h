// A PLM session over a fresh database (PLMSessionTest) whose products and
// documents are made through the authoring fixture, as the host
// application's user makes them. A make that fails fails the running test
// with the fixture's reason.
#pragma once

#include "PLMSessionFixture.h"

#include "VelPLMFixture.h"

#include <gtest/gtest.h>

#include <string>

class AuthoringSessionTest : public PLMSessionTest {
 protected:
  // Makes product; the ids of what was made.
  VelPLMProductIds CreateProduct(const VelPLMNewProduct& product) {
    VelPLMProductIds ids;
    EXPECT_EQ(fixture.CreateProduct(product, ids), S_OK) << fixture.LastError();
    return ids;
  }

  // A product (type DmProduct, without shape); its id.
  std::string MakeProduct(const std::string& name, const std::string& revision = "A",
                          const std::string& project = std::string()) {
    VelPLMNewProduct product;
    product.name = name;
    product.revision = revision;
    product.project = project;
    return CreateProduct(product).product;
  }

  // A document named name with one file, attached to the product
  // attachToProductId unless that is empty; its id.
  std::string CreateDocument(const std::string& name, const std::string& fileName, const std::string& bytes,
                             const std::string& attachToProductId) {
    std::string id;
    EXPECT_EQ(fixture.CreateDocument(name, fileName, bytes, attachToProductId, id), S_OK) << fixture.LastError();
    return id;
  }

  VelPLMFixture fixture;
};
