// The road of a typical design command, through the PLM session alone: find
// a product in the database by name, read its map document, reserve it,
// write it and put it back; save the product's 3D shape as a manual
// iteration; duplicate the product for a design branch; and go back to the
// frozen state.
#include "PLMSessionFixture.h"

#include "TempDir.h"

#include "VelAdpOpenSaveServices.h"
#include "VelCkeObjectAttrReadServices.h"
#include "VelCkeObjectAttrWriteServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelIPLMDmtDocument.h"
#include "VelIPLMDocumentedReference.h"
#include "VelIPLMNavRepInstance.h"
#include "VelIPLMNavReference.h"
#include "VelIPsiRepresentationReference.h"
#include "VelImmMetadataEnv.h"
#include "VelImmSearchEngine.h"
#include "VelLists.h"
#include "VelPLMDocManager.h"
#include "VelPLMFixture.h"
#include "VelPLMIterationServices.h"
#include "VelPLMIterationWebServices.h"
#include "VelPLMLists.h"
#include "VelPLMMngtDuplicateServices.h"
#include "VelPLMStore.h"
#include "VelTriangleMesh.h"
#include "VelZebNavMetadataServices.h"
#include "VelZebNavSearchServices.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first aggregated representation whose physical view is a "VelPart".
VelIPLMComponent_var ShapeOf(VelIPLMComponent* product) {
  VelIPLMNavReference_var reference(product);
  VelListPtrVelIPLMNavEntity entities;
  EXPECT_EQ(reference->ListAggregatedEntities(entities, 1, 3), S_OK);
  VelIPLMComponent_var shape;
  for (int i = 1; i <= entities.Size(); ++i) {
    VelIPLMNavRepInstance_var instance(entities[i]);
    VelBaseUnknown* rep = nullptr;
    if (!shape.Get() && instance.Get() && SUCCEEDED(instance->GetRepReference(rep)) && rep) {
      VelIPsiRepresentationReference_var physical(rep);
      VelUnicodeString type;
      bool yes = false;
      if (physical.Get() && physical->IsPhysical(yes) == S_OK && yes &&
          physical->GetRepresentationType(type) == S_OK && type == VelUnicodeString("VelPart")) {
        shape = VelIPLMComponent_var(rep);
      }
      rep->Release();
    }
    entities[i]->Release();
  }
  return shape;
}

TEST_F(PLMSessionTest, TheRoadOfADesignCommand) {
  TempDir scratch;
  VelPLMFixture fixture;
  VelPLMNewProduct spec;
  spec.name = "bracket-100";
  spec.title = "Wall bracket";
  spec.shape = VelTriangleMesh::LBracket(40, 30, 4, 20);
  VelPLMProductIds ids;
  ASSERT_EQ(fixture.CreateProduct(spec, ids), S_OK) << fixture.LastError();
  std::string documentId;
  ASSERT_EQ(fixture.CreateDocument("ConceptMap_1", "ConceptMap_1.txt", "{\"settings\":{}}", ids.product, documentId),
            S_OK)
      << fixture.LastError();

  // 1. Find the product by type and name.
  VelImmMetadataEnv* env = VelZebNavSearchServices::BuildPLMSearchMetadataEnv(0);
  ASSERT_NE(env, nullptr);
  const VelIType_var type = VelZebNavMetadataServices::GetKweTypeFromType("DmProduct");
  env->SetKweType(type);
  env->SetType(type, nullptr);
  env->SetFetchQuerySize(1000);
  env->SetConditionType(1);
  env->SetOrderBy(VelCkePLMDefinitions::Attribute_C_created, 1);
  VelListValVelUnicodeString attributes, operators, values;
  attributes.Append(VelCkePLMDefinitions::Attribute_name);
  operators.Append("LIKE");
  values.Append("bracket-100");
  env->SetData(attributes, operators, values, nullptr, nullptr);
  VelImmSearchEngine* engine = new VelImmSearchEngine(env);
  VelListPtrVelIZebNavObjAttrRead* found = nullptr;
  ASSERT_EQ(engine->SubmitQuery(found), S_OK);
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->Size(), 1);
  VelIPLMComponent_var product((*found)[1]);
  (*found)[1]->Release();
  delete found;
  engine->Release();
  env->Release();
  ASSERT_NE(product.Get(), nullptr);

  // 2. Read its map document: the attached document whose file name holds
  //    "ConceptMap_", copied into the scratch folder.
  VelIPLMDocumentedReference_var documented(product->GetUnderlyingObject(0));
  ASSERT_NE(documented.Get(), nullptr);
  VelListPtrVelIPLMComponent documents;
  ASSERT_EQ(documented->ListDocuments(documents), S_OK);
  ASSERT_EQ(documents.Size(), 1);
  VelIPLMDmtDocument_var document(documents[1]);
  documents[1]->Release();
  VelUnicodeString fileName;
  ASSERT_EQ(document->GetFileName(fileName), S_OK);
  EXPECT_GE(fileName.SearchSubString("ConceptMap_", 0, 1), 0);
  const std::string local = scratch.File(fileName.ToUTF8());
  ASSERT_EQ(document->CopyFileTo(local.c_str(), true), S_OK);
  EXPECT_EQ(ReadFile(local), "{\"settings\":{}}");
  const std::string documentStamp = ObjectStamp(document);

  // 3. Reserve it, write the changed map, put it back, clear the reserving
  //    user and save: the document is free again with a new stamp.
  ASSERT_EQ(document->ReserveAndCopyFileTo(local.c_str(), true, false, false), S_OK);
  VelListValVelString names;
  names.Append("V_IsCheckedOut");
  VelListValVelUnicodeString answer;
  ASSERT_EQ(document->GetAttributeValues(names, answer), S_OK);
  EXPECT_EQ(answer[1], VelUnicodeString("TRUE"));
  scratch.Write(fileName.ToUTF8(), "{\"settings\":{},\"nodes\":[]}");
  ASSERT_EQ(document->PutBackFileFrom(local.c_str(), false), S_OK);
  VelListValVelUnicodeString clearNames, clearValues;
  clearNames.Append("V_CheckedOutUser");
  clearValues.Append("");
  VelPLMDocManager::ModifyAttributes(document, clearNames, clearValues);
  ASSERT_EQ(VelPLMDocManager::SaveDocument(document), S_OK);
  ASSERT_EQ(document->GetAttributeValues(names, answer), S_OK);
  EXPECT_EQ(answer[1], VelUnicodeString("FALSE"));
  EXPECT_NE(ObjectStamp(document), documentStamp);
  std::string name, bytes;
  ASSERT_EQ(Store().GetDocumentFile(documentId, name, bytes), S_OK);
  EXPECT_EQ(bytes, "{\"settings\":{},\"nodes\":[]}");

  // 4. Save the 3D shape as a manual iteration: mark it changed, save it
  //    (the state it replaces is kept under its stamp T) and make T manual.
  VelIPLMComponent_var shape = ShapeOf(product.Get());
  ASSERT_NE(shape.Get(), nullptr);
  const std::string frozen = ObjectStamp(shape);
  VelUnicodeString description;
  VelCkeObjectAttrReadServices::GetValueAsString(VelICkeObject_var(shape), "description", description);
  ASSERT_EQ(VelCkeObjectAttrWriteServices::SetValueWithString(VelICkeObject_var(shape), "description", description),
            S_OK);
  VelListPtrVelBaseUnknown toSave;
  toSave.Append(shape.Get());
  ASSERT_EQ(VelAdpOpenSaveServices::Save(toSave, nullptr), S_OK);
  const std::string live = ObjectStamp(shape);
  EXPECT_NE(live, frozen);
  VelIAdpPLMIdentificator* shapeId = nullptr;
  ASSERT_EQ(shape->GetAdpIdentificator(shapeId), S_OK);
  const VelUnicodeString shapeHex(shapeId->PhysicalId().c_str());
  ASSERT_EQ(VelPLMIterationWebServices::MakeManual(shapeHex, frozen.c_str()), S_OK);
  VelPLMIteration iteration;
  VelPLMMesh content;
  ASSERT_EQ(Store().GetIteration(frozen, iteration, content), S_OK);
  EXPECT_TRUE(iteration.manual);

  // 5. Duplicate the product with its shape for a design branch: the
  //    duplicates come back in the order given, product first.
  VelListPtrVelIPLMComponent originals, duplicates;
  originals.Append(product.Get());
  originals.Append(shape.Get());
  ASSERT_EQ(VelPLMMngtDuplicateServices::RunDuplicateOperation(originals, "ConceptBranch_", duplicates, 0), S_OK);
  ASSERT_EQ(duplicates.Size(), 2);
  VelIPLMComponent_var branch(duplicates[1]);
  VelIPLMComponent_var branchShape(duplicates[2]);
  duplicates[1]->Release();
  duplicates[2]->Release();
  VelUnicodeString branchName;
  ASSERT_EQ(VelCkeObjectAttrReadServices::GetValueAsString(VelICkeObject_var(branch),
                                                           VelCkePLMDefinitions::Attribute_name, branchName),
            S_OK);
  EXPECT_NE(branchName, VelUnicodeString("bracket-100"));
  EXPECT_EQ(ShapeOf(branch.Get()).Get(), branchShape.Get());

  // 6. Go back to the frozen state and forward again: restoring twice gives
  //    the live state back exactly.
  VelPLMIterationServices iterations;
  ASSERT_EQ(iterations.SetRepresentation(shapeId), S_OK);
  ASSERT_EQ(iterations.RestoreIteration(frozen.c_str()), S_OK);
  EXPECT_EQ(ObjectStamp(shape), frozen);
  ASSERT_EQ(iterations.RestoreIteration(live.c_str()), S_OK);
  EXPECT_EQ(ObjectStamp(shape), live);
  shapeId->Release();
}

}  // namespace
