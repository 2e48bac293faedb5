// A PLM session over a fresh database (PLMSessionTest) with helpers for the
// document tests: documents made through the creation service from local
// files, and the reads that the map-document code makes on them. Their
// stamps are read with ObjectStamp (PLMSessionObjects.h).
#pragma once

#include "PLMSessionFixture.h"

#include "VelCkePLMDefinitions.h"
#include "VelIPLMDmtDocument.h"
#include "VelPLMDocManager.h"

#include <string>

class PLMDocumentFixture : public PLMSessionTest {
 protected:
  // A document whose file is fileName with bytes, made from a local file that
  // is named with a backslash path, as the map-document code does.
  VelIPLMDmtDocument_var MakeDocument(const std::string& fileName, const std::string& bytes,
                                      const std::string& title = "ConceptMap_1") {
    dir.Write(fileName, bytes);
    const VelUnicodeString path((dir.Path() + "\\" + fileName).c_str());
    VelIPLMDmtDocument* created = nullptr;
    EXPECT_EQ(VelPLMDocManager::CreatePLMDmtDocumentFromFile(
                  MapNames(), {title.c_str(), "A design map", title.c_str(), title.c_str(), path, "1"}, created,
                  "PLMDmtDocument", path, "txt", nullptr, 0, nullptr),
              S_OK);
    return VelIPLMDmtDocument_var::Adopt(created);
  }

  // The attribute names the map-document code gives at creation, in order.
  static VelListValVelUnicodeString MapNames() {
    return {VelCkePLMDefinitions::Attribute_PLM_ExternalID, "V_description", VelCkePLMDefinitions::Attribute_V_Name,
            "V_DocumentName", "V_PrimaryFileName", "V_DocType"};
  }

  // One attribute read through the document's list read, as UTF-8; a failed
  // read fails the test.
  static std::string Attribute(const VelIPLMDmtDocument_var& document, const char* name) {
    VelListValVelUnicodeString values;
    EXPECT_EQ(document->GetAttributeValues({name}, values), S_OK);
    return values.Size() == 1 ? values[1].ToUTF8() : std::string("<no value>");
  }

  // The stored bytes of the document's file, read past the code under test.
  static std::string StoredBytes(const VelIPLMDmtDocument_var& document) {
    std::string name, bytes;
    EXPECT_EQ(Store().GetDocumentFile(IdOf(document.Get()), name, bytes), S_OK);
    return bytes;
  }

  // The local path of name in the test folder, written with backslashes.
  VelUnicodeString Local(const std::string& name) const { return VelUnicodeString((dir.Path() + "\\" + name).c_str()); }
};
