/*
 * Runs searches through the PLM search services and compares the results with objects the tests
 * have just created. Configure fills a metadata environment, Submit hands it to an engine and
 * copies names, revisions and handles out of the result list, and Search joins the two for the
 * common case. Tests that must tell a missing result list from an empty one drive the engine
 * themselves, because Found does not keep that difference. Expected results are written as
 * name/revision, in creation order.
 */
#include "PLMSessionFixture.h"
#include "PLMStoreObjects.h"

#include "VelCkePLMDefinitions.h"
#include "VelICkeObject.h"
#include "VelImmSearchEngine.h"
#include "VelZebNavMetadataServices.h"
#include "VelZebNavSearchServices.h"

#include <string>
#include <vector>

namespace {

struct Found {
  HRESULT hr = E_NOTIMPL;  // until a query ran
  std::vector<std::string> names;  // "name/revision" of each result, in order
  std::vector<VelIPLMComponent_var> components;
};

class PLMSearchTest : public PLMSessionTest {
 protected:
  std::string Product(const std::string& name, const std::string& revision) {
    return MakeObject(Store(), "DmProduct", {{"name", name}, {"revision", revision}});
  }

  // The settings the library gives, with the values of the one attribute.
  static void Configure(VelImmMetadataEnv& env, const VelIType_var& type, const std::vector<std::string>& values,
                        const char* attribute, int fetch) {
    env.SetKweType(type);
    VelListValVelUnicodeString select;
    for (const char* name :
         {VelCkePLMDefinitions::Attribute_PLM_ExternalID, VelCkePLMDefinitions::Attribute_V_Name,
          VelCkePLMDefinitions::Attribute_revision, VelCkePLMDefinitions::Attribute_name,
          VelCkePLMDefinitions::Attribute_Title, VelCkePLMDefinitions::Attribute_modified,
          VelCkePLMDefinitions::Attribute_C_modified}) {
      select.Append(name);
    }
    env.SetSelectClause(select);
    env.SetType(type, nullptr);
    env.SetFetchQuerySize(fetch);
    VelListValVelUnicodeString attributes, operators, texts;
    // Each value adds one row across three lists of equal length: for nut and bolt on name,
    // attributes is {name, name}, operators {LIKE, LIKE} and texts {nut, bolt}. With no values all
    // three stay empty.
    for (const std::string& value : values) {
      attributes.Append(attribute);
      operators.Append("LIKE");
      texts.Append(VelUnicodeString(value.c_str()));
    }
    // With 1 a result needs to match only one row, which is how several values can be searched at
    // once; 0 is refused.
    env.SetConditionType(1);
    // The 1 gives oldest first. The fetch size then cuts that order from its end, so both settings
    // together decide which results are kept.
    env.SetOrderBy(VelCkePLMDefinitions::Attribute_C_created, 1);
    env.SetData(attributes, operators, texts, nullptr, nullptr);
  }

  // Runs a query on env and takes the results over (deleting the list and
  // releasing each entry once, as the library does).
  static Found Submit(VelImmMetadataEnv* env) {
    Found found;
    VelImmSearchEngine* engine = new VelImmSearchEngine(env);
    VelListPtrVelIZebNavObjAttrRead* results = nullptr;
    found.hr = engine->SubmitQuery(results);
    engine->Release();
    // A refused or failed query leaves no list, and hr tells why. A query that merely finds
    // nothing does give a list, which passes the loop without a turn and still has to be deleted.
    if (!results) return found;
    for (VelIZebNavObjAttrRead* reader : *results) {
      // Both handles take references of their own before the reader is released at the end of the
      // turn. The component handle lives on in Found, so a test can still compare the object.
      VelIPLMComponent_var component(reader);
      VelICkeObject_var object(reader);
      VelUnicodeString name, revision;
      EXPECT_EQ(object->GetAttributeText(VelCkePLMDefinitions::Attribute_name, name), S_OK);
      EXPECT_EQ(object->GetAttributeText(VelCkePLMDefinitions::Attribute_revision, revision), S_OK);
      found.names.push_back(name.ToUTF8() + "/" + revision.ToUTF8());
      found.components.push_back(component);
      reader->Release();
    }
    results->RemoveAll();
    delete results;
    return found;
  }

  static Found Search(const std::vector<std::string>& values, const char* type = "DmProduct",
                      const char* attribute = VelCkePLMDefinitions::Attribute_name, int fetch = 1000) {
    VelIType_var kweType = VelZebNavMetadataServices::GetKweTypeFromType(VelUnicodeString(type));
    VelImmMetadataEnv* env = VelZebNavSearchServices::BuildPLMSearchMetadataEnv(0);
    EXPECT_NE(env, nullptr);
    // Configure needs an environment to write to. The returned Found keeps E_NOTIMPL, which
    // differs from the codes the tests expect, so a query that never ran cannot pass for one that
    // found nothing.
    if (!env) return Found();
    Configure(*env, kweType, values, attribute, fetch);
    Found found = Submit(env);
    env->Release();
    return found;
  }
};

using Names = std::vector<std::string>;

TEST_F(PLMSearchTest, FindsObjectsOfTheTypeByNameInCreationOrder) {
  const std::string boltA = Product("bolt", "A");
  Product("nut", "A");
  MakeObject(Store(), "DmOther", {{"name", "bolt"}, {"revision", "X"}});
  const std::string boltB = Product("bolt", "B");

  Found found = Search({"bolt"});
  EXPECT_EQ(found.hr, S_OK);
  EXPECT_EQ(found.names, (Names{"bolt/A", "bolt/B"}));
  // The results are the session's live objects, not loaded by the search.
  VelIPLMComponent_var live;
  ASSERT_EQ(Session().Bind(boltB, live), S_OK);
  ASSERT_EQ(found.components.size(), 2u);
  // Index 1 is bolt/B, the second bolt created; the handle must point to the very object the
  // session binds for that id.
  EXPECT_EQ(found.components[1].Get(), live.Get());
  EXPECT_FALSE(Session().IsLoaded(boltA));

  EXPECT_EQ(Search({"bolt"}, "DmOther").names, (Names{"bolt/X"}));
  // An object matching several values comes once, in creation order.
  EXPECT_EQ(Search({"nut", "bolt", "nut"}).names, (Names{"bolt/A", "nut/A", "bolt/B"}));
}

TEST_F(PLMSearchTest, FindsByExternalIdOnlyWhenAskedFor) {
  MakeObject(Store(), "DmProduct", {{"name", "housing"}, {"external_id", "EXT-7"}, {"revision", "C"}});
  Found byName = Search({"EXT-7"});
  // S_FALSE is a success code, so FAILED or SUCCEEDED would not tell this from a hit; only
  // comparing the value does.
  EXPECT_EQ(byName.hr, S_FALSE);
  EXPECT_TRUE(byName.names.empty());
  Found byExternal = Search({"EXT-7"}, "DmProduct", VelCkePLMDefinitions::Attribute_PLM_ExternalID);
  EXPECT_EQ(byExternal.hr, S_OK);
  EXPECT_EQ(byExternal.names, (Names{"housing/C"}));
}

TEST_F(PLMSearchTest, ValuesMatchOnlyThemselves) {
  // Guards against values reaching the database as patterns.
  for (const char* name : {"50%", "50 percent", "a_c", "abc", "o'hara", "o\"hara", "back\\slash", "backXslash"}) {
    Product(name, "A");
  }
  // The rows are chosen so that a pattern would give extra results: 50% would also match 50
  // percent, a_c would match abc, % would match everything and _bc would match abc. ABC finds
  // nothing because letter case counts.
  const struct {
    const char* value;
    Names names;
  } cases[] = {
      {"50%", {"50%/A"}},          {"%", {}},
      {"a_c", {"a_c/A"}},          {"_bc", {}},
      {"o'hara", {"o'hara/A"}},    {"o\"hara", {"o\"hara/A"}},
      {"back\\slash", {"back\\slash/A"}},
      {"ABC", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Found found = Search({c.value});
    EXPECT_EQ(found.hr, c.names.empty() ? S_FALSE : S_OK);
    EXPECT_EQ(found.names, c.names);
  }
}

// The names are UTF-8 bytes. Each literal is split after its last escape because a hex escape
// takes in every hex digit that follows, and the c of crou or the e that ends Straße would be read
// as part of it.
TEST_F(PLMSearchTest, NamesMatchWithTheirExactLetters) {
  // Guards against a look-up of "BRACKET" that finds the product "Bracket" of
  // the same revision: design points would be made of the wrong product.
  for (const char* name : {"Bracket", "BRACKET",
                           "\xC3\x89" "crou",        // Écrou
                           "\xC3\xA9" "crou",        // écrou
                           "E\xCC\x81" "crou",       // Écrou with a combining acute accent
                           "Stra\xC3\x9F" "e",       // Straße
                           "STRASSE"}) {
    Product(name, "A");
  }
  // Matching compares letters as stored: the composed capital É does not find the spelling with a
  // combining accent, and Ecrou finds neither. STRASSE and Straße stay apart too. BRACKET asked
  // for before Bracket still comes second, since the order is that of creation.
  const struct {
    std::vector<std::string> values;
    Names names;
  } cases[] = {
      {{"Bracket"}, {"Bracket/A"}},
      {{"BRACKET"}, {"BRACKET/A"}},
      {{"bracket"}, {}},
      {{"BRACKET", "Bracket"}, {"Bracket/A", "BRACKET/A"}},
      {{"\xC3\x89" "crou"}, {"\xC3\x89" "crou/A"}},
      {{"\xC3\xA9" "crou"}, {"\xC3\xA9" "crou/A"}},
      {{"\xC3\x89" "CROU"}, {}},
      {{"Ecrou"}, {}},
      {{"Stra\xC3\x9F" "e"}, {"Stra\xC3\x9F" "e/A"}},
      {{"STRASSE"}, {"STRASSE/A"}},
      {{"Strasse"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values.front());
    Found found = Search(c.values);
    EXPECT_EQ(found.hr, c.names.empty() ? S_FALSE : S_OK);
    EXPECT_EQ(found.names, c.names);
  }
}

TEST_F(PLMSearchTest, FetchSizeKeepsTheOldest) {
  for (const char* revision : {"1", "2", "3", "4", "5"}) Product("washer", revision);
  Product("screw", "1");
  EXPECT_EQ(Search({"washer"}, "DmProduct", VelCkePLMDefinitions::Attribute_name, 3).names,
            (Names{"washer/1", "washer/2", "washer/3"}));
  EXPECT_EQ(Search({"screw", "washer"}, "DmProduct", VelCkePLMDefinitions::Attribute_name, 6).names,
            (Names{"washer/1", "washer/2", "washer/3", "washer/4", "washer/5", "screw/1"}));
  // The limit is applied to the merged results, not to each value: with 2, both places go to
  // washers because they are older, although screw is asked for first.
  EXPECT_EQ(Search({"screw", "washer"}, "DmProduct", VelCkePLMDefinitions::Attribute_name, 2).names,
            (Names{"washer/1", "washer/2"}));
}

TEST_F(PLMSearchTest, NoValueFindsNothing) {
  Product("bolt", "A");
  VelIType_var type = VelZebNavMetadataServices::GetKweTypeFromType("DmProduct");
  VelImmMetadataEnv* env = VelZebNavSearchServices::BuildPLMSearchMetadataEnv(0);
  ASSERT_NE(env, nullptr);
  Configure(*env, type, {}, VelCkePLMDefinitions::Attribute_name, 1000);
  VelImmSearchEngine* engine = new VelImmSearchEngine(env);
  VelListPtrVelIZebNavObjAttrRead* results = nullptr;
  EXPECT_EQ(engine->SubmitQuery(results), S_FALSE);
  // A search without values is still a valid one: it gives S_FALSE and a list, which the caller
  // deletes, where refused settings give E_INVALIDARG and no list.
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->Size(), 0);
  delete results;
  engine->Release();
  env->Release();
}

TEST_F(PLMSearchTest, KnowledgeTypeNamesTheType) {
  VelString name;
  ASSERT_EQ(VelZebNavMetadataServices::GetKweTypeFromType(VelString("VelPart"))->GetName(name), S_OK);
  EXPECT_EQ(name, VelString("VelPart"));
  EXPECT_EQ(VelZebNavMetadataServices::GetKweTypeFromType("").Get(), nullptr);
  EXPECT_EQ(VelZebNavSearchServices::BuildPLMSearchMetadataEnv(1), nullptr);
}

TEST_F(PLMSearchTest, SettingsItCannotRunAreRefused) {
  Product("bolt", "A");
  VelListValVelUnicodeString one, two;
  one.Append("name");
  two.Append("name");
  two.Append("name");
  VelListValVelUnicodeString equals;
  equals.Append("=");
  const struct {
    const char* what;
    void (*spoil)(VelImmMetadataEnv&, const VelListValVelUnicodeString&, const VelListValVelUnicodeString&,
                  const VelListValVelUnicodeString&);
  } cases[] = {
      {"no type",
       [](VelImmMetadataEnv& e, const VelListValVelUnicodeString&, const VelListValVelUnicodeString&,
          const VelListValVelUnicodeString&) {
         // Configure sets the type in two places, so both are cleared.
         e.SetKweType(VelIType_var());
         e.SetType(VelIType_var());
       }},
      {"fetch size 0", [](VelImmMetadataEnv& e, const VelListValVelUnicodeString&, const VelListValVelUnicodeString&,
                          const VelListValVelUnicodeString&) { e.SetFetchQuerySize(0); }},
      {"all conditions", [](VelImmMetadataEnv& e, const VelListValVelUnicodeString&,
                            const VelListValVelUnicodeString&,
                            const VelListValVelUnicodeString&) { e.SetConditionType(0); }},
      {"order by name", [](VelImmMetadataEnv& e, const VelListValVelUnicodeString&, const VelListValVelUnicodeString&,
                           const VelListValVelUnicodeString&) { e.SetOrderBy("name", 1); }},
      {"descending", [](VelImmMetadataEnv& e, const VelListValVelUnicodeString&, const VelListValVelUnicodeString&,
                        const VelListValVelUnicodeString&) { e.SetOrderBy(VelCkePLMDefinitions::Attribute_C_created, 0); }},
      {"lists of different lengths",
       [](VelImmMetadataEnv& e, const VelListValVelUnicodeString& one, const VelListValVelUnicodeString& two,
          const VelListValVelUnicodeString&) { e.SetData(two, one, one); }},
      {"operator =",
       [](VelImmMetadataEnv& e, const VelListValVelUnicodeString& one, const VelListValVelUnicodeString&,
          const VelListValVelUnicodeString& equals) { e.SetData(one, equals, one); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VelImmMetadataEnv* env = VelZebNavSearchServices::BuildPLMSearchMetadataEnv(0);
    ASSERT_NE(env, nullptr);
    // Starts from settings that would find the bolt, so the one change made by spoil is what gets
    // the query refused.
    Configure(*env, VelZebNavMetadataServices::GetKweTypeFromType("DmProduct"), {"bolt"},
              VelCkePLMDefinitions::Attribute_name, 1000);
    c.spoil(*env, one, two, equals);
    VelImmSearchEngine* engine = new VelImmSearchEngine(env);
    VelListPtrVelIZebNavObjAttrRead* results = nullptr;
    EXPECT_EQ(engine->SubmitQuery(results), E_INVALIDARG);
    EXPECT_EQ(results, nullptr);
    engine->Release();
    env->Release();
  }

  VelImmSearchEngine* orphan = new VelImmSearchEngine(nullptr);
  VelListPtrVelIZebNavObjAttrRead* results = nullptr;
  // An engine without an environment fails with E_FAIL, which sets it apart from settings that are
  // present but refused.
  EXPECT_EQ(orphan->SubmitQuery(results), E_FAIL);
  EXPECT_EQ(results, nullptr);
  orphan->Release();
}

TEST_F(PLMSearchTest, EachSearchServiceFailsWhenFaulted) {
  Product("bolt", "A");
  // This service and the next return a handle or pointer and no HRESULT, so a fault shows only as
  // null and the armed code is not seen.
  VelPLMFaults::Arm(VelPLMFaultPoint::GetKweTypeFromType, E_FAIL);
  EXPECT_EQ(VelZebNavMetadataServices::GetKweTypeFromType("DmProduct").Get(), nullptr);
  VelPLMFaults::Arm(VelPLMFaultPoint::BuildPLMSearchMetadataEnv, E_FAIL);
  EXPECT_EQ(VelZebNavSearchServices::BuildPLMSearchMetadataEnv(0), nullptr);
  VelPLMFaults::Arm(VelPLMFaultPoint::SubmitQuery, E_OUTOFMEMORY);
  Found found = Search({"bolt"});
  EXPECT_EQ(found.hr, E_OUTOFMEMORY);
  EXPECT_TRUE(found.names.empty());
  // No Clear is needed before this search: the armed fault acted on one call and is gone.
  EXPECT_EQ(Search({"bolt"}).hr, S_OK);
}

}  // namespace
