// The contract every PLM database backend keeps. Each backend adds one
// factory to PLMStoreBackends; every test runs against each.
#include "PLMStoreBackends.h"
#include "PLMStoreObjects.h"
#include "TempDir.h"

#include "VelPLMStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Holds whichever backend it is instantiated with to one behaviour, seen only through the
// VelPLMStore interface. A test writes through one call and judges the result through others: the
// stamp, the attributes, a listing or a search. Output variables are preset to "untouched" or to
// an earlier result, so a refused call that fills them shows up. Several tests compare a search
// for "%" with a complete list of ids, so they need a database that holds nothing else at the
// start. LastError has to be read straight after the failed call, because a later successful call
// clears it.
template <class Backend>
class PLMStoreContractTest : public PLMStoreFixture<Backend> {
 protected:
  // Ids of type whose "name" matches pattern.
  std::vector<std::string> Find(const std::string& type, const std::string& pattern, char escape = '\0',
                                int limit = 100) {
    // The default escape '\0' means that the pattern has no escape character, and the default
    // limit of 100 is above the number of objects a test here creates, so nothing is cut unless a
    // test asks for it. The check is an EXPECT because ASSERT macros return without a value and do
    // not compile in a function that returns one.
    VelPLMSearch query;
    query.type = type;
    query.attribute = "name";
    query.pattern = pattern;
    query.escape = escape;
    query.limit = limit;
    std::vector<std::string> ids;
    EXPECT_EQ(this->Store().Search(query, ids), S_OK) << this->Store().LastError();
    return ids;
  }
};

// Registers the suite once for each backend type in the list. It has to stand before the first
// TYPED_TEST of the suite. Inside the tests the base class depends on the type parameter, which is
// why inherited members are reached through this->.
TYPED_TEST_SUITE(PLMStoreContractTest, PLMStoreBackends);

TYPED_TEST(PLMStoreContractTest, ObjectsKeepTypeAndAttributes) {
  // The values hold quotes, a slash, a percent sign, an underscore and letters beyond ASCII, which
  // must come back byte for byte. The description is given as empty and external_id is not given
  // at all; both read back as the empty string.
  const VelPLMAttributes attributes = {
      {"name", "Bracket \"A\" / 50% _v1"}, {"revision", "A.1"}, {"title", "Équerre à 90°"}, {"description", ""}};
  const std::string id = MakeObject(this->Store(), "DmProduct", attributes);
  // An id is 32 lowercase hexadecimal digits. Other tests build ids of the same shape, such as 32
  // times 'a', when they need one that names no object.
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(MakeObject(this->Store(), "DmProduct", {}), id);

  VelPLMObjectInfo info;
  ASSERT_EQ(this->Store().GetObjectInfo(id, info), S_OK);
  EXPECT_EQ(info.id, id);
  EXPECT_EQ(info.type, "DmProduct");
  // Creation counts as the first modification, so both times are the same text, not merely close.
  // The length of 27 is 10 for the date, 1 for T, 8 for the time, 1 for the point, 6 for the
  // microseconds and 1 for Z.
  EXPECT_EQ(info.created, info.modified);
  EXPECT_EQ(info.created.size(), 27u);  // 2025-01-02T03:04:05.123456Z

  VelPLMAttributes read;
  ASSERT_EQ(this->Store().GetAttributes(id, read), S_OK);
  // The standard attribute not given (external_id) is there, empty.
  const VelPLMAttributes byName = {{"description", ""},
                                   {"external_id", ""},
                                   {"name", "Bracket \"A\" / 50% _v1"},
                                   {"revision", "A.1"},
                                   {"title", "Équerre à 90°"}};
  // The expected list is in order of attribute name, although the attributes were given as name,
  // revision, title, description. The comparison covers that order too.
  EXPECT_EQ(read, byName);
  std::string value;
  EXPECT_EQ(this->Store().GetAttribute(id, "title", value), S_OK);
  EXPECT_EQ(value, "Équerre à 90°");
  // An attribute the object does not have is no error: the call returns S_FALSE and empties the
  // output, so the title read just before does not linger in value. SUCCEEDED accepts S_FALSE as
  // well, so a caller that must tell absent from empty has to compare with S_OK.
  EXPECT_EQ(this->Store().GetAttribute(id, "maturity", value), S_FALSE);
  EXPECT_EQ(value, "");

  std::string stamp;
  // One call adds maturity and replaces revision, and both changes share one new stamp. The stamp
  // is compared with info.stamp before info is read again, as info still holds the state from
  // creation at that point.
  ASSERT_EQ(this->Store().SetAttributes(id, {{"maturity", "FROZEN"}, {"revision", "B"}}, stamp), S_OK);
  EXPECT_GT(stamp, info.stamp);
  ASSERT_EQ(this->Store().GetObjectInfo(id, info), S_OK);
  EXPECT_EQ(info.stamp, stamp);
  // Times have a fixed width with the largest unit first, so comparing them as text compares them
  // as times. The change must carry a strictly later time than the creation.
  EXPECT_GT(info.modified, info.created);
  EXPECT_EQ(this->Store().GetAttribute(id, "revision", value), S_OK);
  EXPECT_EQ(value, "B");
  EXPECT_EQ(this->Store().GetAttribute(id, "maturity", value), S_OK);
  EXPECT_EQ(value, "FROZEN");
}

TYPED_TEST(PLMStoreContractTest, EveryWayOfCreatingGivesTheStandardAttributes) {
  // Guards against an object made without a standard attribute, whose read
  // then fails: a 3D shape made with no description, say.
  VelPLMStore& store = this->Store();
  // Wraps the three ways of creating an object in one signature, so the same checks run on all of
  // them. The lambdas hold the store by reference and are used only within this test.
  struct Case {
    const char* name;
    std::function<HRESULT(const VelPLMAttributes&, std::string&)> create;
  };
  const Case cases[] = {
      {"object", [&](const VelPLMAttributes& a, std::string& id) { return store.CreateObject("DmProduct", a, id); }},
      {"representation",
       [&](const VelPLMAttributes& a, std::string& id) {
         return store.CreateRepresentation("DmShape", a, "VelPart", true, id);
       }},
      {"document",
       [&](const VelPLMAttributes& a, std::string& id) { return store.CreateDocument(a, "notes.txt", "n", id); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each creator runs once with no attributes and once with a standard one, description, plus x,
    // which is not standard. The second run shows that filling in the missing attributes does not
    // overwrite one that was given.
    for (const VelPLMAttributes& given : {VelPLMAttributes{}, VelPLMAttributes{{"description", "kept"}, {"x", "y"}}}) {
      std::string id;
      ASSERT_EQ(c.create(given, id), S_OK) << store.LastError();
      for (const char* standard : kVelPLMStandardAttributes) {
        SCOPED_TRACE(standard);
        std::string value = "untouched";
        EXPECT_EQ(store.GetAttribute(id, standard, value), S_OK);
        // The || binds tighter than the ?:, so "kept" is expected only when attributes were given
        // and the standard one at hand is description. In the other cases the value must be empty,
        // and the preset "untouched" would reveal a call that left it alone.
        EXPECT_EQ(value, given.empty() || std::string(standard) != "description" ? "" : "kept");
      }
      VelPLMAttributes read;
      ASSERT_EQ(store.GetAttributes(id, read), S_OK);
      // The description given in the second run is already among the standard attributes, so only
      // x adds to the count. A larger number would mean that description was stored twice.
      EXPECT_EQ(read.size(), std::size(kVelPLMStandardAttributes) + (given.empty() ? 0 : 1));
    }
  }
}

TYPED_TEST(PLMStoreContractTest, UnknownIdsAndBadArgumentsFailWithoutChange) {
  // Guards against a refused call that still writes or fills its outputs.
  const std::string id = MakeObject(this->Store(), "DmProduct", {{"name", "kept"}});
  const std::string before = StoredStamp(this->Store(), id);
  // It has the length and alphabet of a real id, so its form alone gives no reason to refuse it.
  const std::string unknown(32, '0');
  VelPLMObjectInfo info;
  info.type = "untouched";
  EXPECT_EQ(this->Store().GetObjectInfo(unknown, info), E_INVALIDARG);
  EXPECT_EQ(info.type, "untouched");
  EXPECT_NE(this->Store().LastError().find(unknown), std::string::npos) << this->Store().LastError();

  std::string out = "untouched";
  EXPECT_EQ(this->Store().SetAttributes(unknown, {{"name", "x"}}, out), E_INVALIDARG);
  // In both refused calls the first pair is good and the second is not: a name given twice here,
  // an empty name in the next call. A store that wrote pair by pair would already have changed the
  // object when it met the bad one.
  EXPECT_EQ(this->Store().SetAttributes(id, {{"name", "x"}, {"name", "y"}}, out), E_INVALIDARG);
  EXPECT_EQ(this->Store().SetAttributes(id, {{"title", "x"}, {"", "y"}}, out), E_INVALIDARG);
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(this->Store().CreateObject("", {{"name", "new"}}, out), E_INVALIDARG);
  EXPECT_EQ(this->Store().CreateObject("DmProduct", {{"name", "new"}, {"name", "again"}}, out), E_INVALIDARG);
  EXPECT_EQ(out, "untouched");

  // The creation refused for its repeated name used the type DmProduct, so an object left behind
  // by it would appear in this list beside id.
  EXPECT_EQ(this->Find("DmProduct", "%"), std::vector<std::string>{id});
  EXPECT_EQ(this->Store().GetAttribute(id, "maturity", out), S_FALSE);
  EXPECT_EQ(this->Store().GetAttribute(id, "name", out), S_OK);
  EXPECT_EQ(out, "kept");
  // The unchanged stamp also covers what is not read back here, such as the title "x" from the
  // refused call with an empty attribute name.
  EXPECT_EQ(StoredStamp(this->Store(), id), before);

  // An id that names no object is an error even for a single attribute. S_FALSE is kept for an
  // object that exists but lacks the attribute.
  EXPECT_EQ(this->Store().GetAttribute("", "name", out), E_INVALIDARG);
  EXPECT_EQ(this->Store().DeleteObject(unknown), E_INVALIDARG);
  // The DeleteObject just refused left an error text. This successful call must clear it, so a
  // text found later belongs to the latest call and not to an older failure.
  ASSERT_EQ(this->Store().GetObjectInfo(id, info), S_OK);
  EXPECT_TRUE(this->Store().LastError().empty());
}

TYPED_TEST(PLMStoreContractTest, StampsAreUniqueOrderedAndFileNameSafe) {
  const std::string a = MakeObject(this->Store(), "DmProduct", {});
  const std::string b = MakeObject(this->Store(), "DmProduct", {});
  std::vector<std::string> stamps = {StoredStamp(this->Store(), a), StoredStamp(this->Store(), b)};
  // The writes alternate between two objects, so the order is tested across the whole database and
  // not just within one object. With the two stamps from creation this gives 302 stamps.
  for (int i = 0; i < 300; ++i) {
    std::string stamp;
    ASSERT_EQ(this->Store().SetAttributes(i % 2 == 0 ? a : b, {{"n", std::to_string(i)}}, stamp), S_OK);
    stamps.push_back(stamp);
  }
  EXPECT_EQ(std::set<std::string>(stamps.begin(), stamps.end()).size(), stamps.size());
  // Stamps are compared as plain text, and each must be strictly greater than the one before.
  // Callers can therefore order saves by string comparison without parsing a stamp.
  for (std::size_t i = 1; i < stamps.size(); ++i) ASSERT_LT(stamps[i - 1], stamps[i]) << i;
  for (const std::string& stamp : stamps) {
    ASSERT_FALSE(stamp.empty());
    // The allowed set leaves out slashes, backslashes, colons and spaces, so a stamp can be part
    // of a file name without any conversion.
    ASSERT_EQ(stamp.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz._-"),
              std::string::npos)
        << stamp;
  }
}

TYPED_TEST(PLMStoreContractTest, SearchMatchesPatternsWithExactCharactersInCreationOrder) {
  // Guards against names matched without regard to letter case: "BRACKET"
  // must never find the other product "Bracket".
  const std::vector<std::string> names = {"Bracket", "bracket_2", "Bracket%Top", "O'Neil \"Q\"", "Bra\\ket",
                                          "Br\xC3\xBCke",         // Brüke
                                          "Plate", "BRACKET",
                                          "BR\xC3\x9CKE",         // BRÜKE
                                          "br\xC3\xBCke",         // brüke
                                          "Bru\xCC\x88ke",        // Brüke with a combining diaeresis
                                          "a*b", "a?b", "a[b]"};
  std::vector<std::string> ids;
  // The ids are pushed in the order of names, so the numbers in the cases below are positions in
  // both lists. A name inserted in the middle would shift the numbers after it; noName follows the
  // 14 names and gets number 14.
  for (const std::string& name : names) ids.push_back(MakeObject(this->Store(), "DmProduct", {{"name", name}}));
  const std::string other = MakeObject(this->Store(), "DmShape", {{"name", "Bracket"}});
  // Made without a name, it has the empty one: only "%" finds it.
  const std::string noName = MakeObject(this->Store(), "DmProduct", {{"title", "Bracket"}});
  (void)other;
  ids.push_back(noName);

  // In a pattern % stands for any run of characters and _ for exactly one. "Bra_ket" finds 0 and
  // 4, since both c and the backslash are one character. "Br_ke" finds 5 but not 10, because name
  // 10 spells its ü as two characters, u and a combining mark. With '!' as escape, "%!%%" reads as
  // anything, a real percent sign, anything, and finds only 2.
  const struct {
    const char* pattern;
    char escape;
    std::vector<int> expected;
  } cases[] = {
      {"Bracket", '\0', {0}},  // exact; other types and attributes never match
      {"BRACKET", '\0', {7}},
      {"bracket%", '\0', {1}},  // letters keep their case around wildcards too
      {"Br_cket", '\0', {0}},
      {"BR_CKET", '\0', {7}},
      {"Bra_ket", '\0', {0, 4}},
      {"%\\_%", '\\', {1}},  // escaped: a literal underscore
      {"%\\%%", '\\', {2}},
      {"Bra\\\\ket", '\\', {4}},
      {"%!%%", '!', {2}},
      {"Bracket\\", '\\', {}},  // a lone escape at the end matches nothing
      {"O'Neil \"Q\"", '\0', {3}},
      {"Br_ke", '\0', {5}},  // one character, even when it takes two bytes
      {"Br\xC3\xBCke", '\0', {5}},  // non-ASCII letters: case and form exact
      {"BR\xC3\x9CKE", '\0', {8}},
      {"%\xC3\xBC%", '\0', {5, 9}},
      {"a*b", '\0', {11}},  // characters that other pattern languages treat as wildcards
      {"a?b", '\0', {12}},
      {"a[b]", '\0', {13}},
      {"a_b", '\0', {11, 12}},
      {"%", '\0', {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"nothing%", '\0', {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<std::string> expected;
    for (int i : c.expected) expected.push_back(ids[i]);
    EXPECT_EQ(this->Find("DmProduct", c.pattern, c.escape), expected);
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Once escaped, a name used as a pattern must find its own object and no other. The escape
    // character itself needs escaping too: the backslash in Bra\ket would otherwise be taken as
    // the start of an escape.
    EXPECT_EQ(this->Find("DmProduct", VelPLMLikeEscape(name, '\\'), '\\').size(), 1u);
  }
  // The limit cuts after ordering, so the two oldest objects remain, not just any two.
  EXPECT_EQ(this->Find("DmProduct", "%", '\0', 2), (std::vector<std::string>{ids[0], ids[1]}));

  VelPLMSearch bad;
  bad.type = "DmProduct";
  bad.attribute = "name";
  bad.pattern = "%";
  // One field is wrong at a time, and it is set right before the next is spoiled, so each refusal
  // has a single cause: limit 0, then the escape, then the attribute. None of them may touch the
  // output list.
  bad.limit = 0;
  std::vector<std::string> out = {"untouched"};
  EXPECT_EQ(this->Store().Search(bad, out), E_INVALIDARG);
  bad.limit = 1;
  bad.escape = '\xC3';  // half of a UTF-8 character
  EXPECT_EQ(this->Store().Search(bad, out), E_INVALIDARG);
  bad.escape = '\0';
  bad.attribute = "";
  EXPECT_EQ(this->Store().Search(bad, out), E_INVALIDARG);
  EXPECT_EQ(out, std::vector<std::string>{"untouched"});
}

TYPED_TEST(PLMStoreContractTest, SearchForValuesFindsExactlyThoseValuesInCreationOrder) {
  // Guards against values that reach the database as patterns or SQL
  // (quotes, wildcards, backslashes taken for syntax), letters folded, a
  // value given twice finding its objects twice, and an order or cut other
  // than that of one search per value merged in creation order.
  const std::vector<std::string> names = {
      "bolt",          "o'hara",         "o\"hara",     "50%",       "50 percent", "a_c",    "abc",
      "back\\slash",   "backXslash",     "bolt",        "st*r?[x]",  "star",       "Bolt",
      "\xC3\x89" "crou", "\xC3\xA9" "crou", "E\xCC\x81" "crou", "'); DROP TABLE objects; --", "bolt",
      "",              "tab\there",      "]\",\"[",     "a,b"};
  std::vector<std::string> ids;
  for (const std::string& name : names) ids.push_back(MakeObject(this->Store(), "DmProduct", {{"name", name}}));
  // The same names on another type and in another attribute are not found.
  MakeObject(this->Store(), "DmOther", {{"name", "bolt"}});
  // The name "other" also serves the case that finds nothing: it asks for "other " with a space at
  // the end, which must not match as it would where trailing blanks are ignored.
  MakeObject(this->Store(), "DmProduct", {{"name", "other"}, {"title", "bolt"}});

  // Names that a looser comparison would find stand beside those expected: were % or _ a wildcard,
  // "50%" would also find 4 and "a_c" also 6. The value "a,b" must not come back for "a" and "b"
  // given separately. Literals such as "\xC3\x89" "crou" are split because a hex escape runs on
  // through hexadecimal digits, and c is one.
  const struct {
    const char* what;
    std::vector<std::string> values;
    int limit;
    std::vector<int> expected;  // indexes into names
  } cases[] = {
      {"one value, its objects oldest first", {"bolt"}, 100, {0, 9, 17}},
      {"several values merged in creation order", {"star", "bolt", "a_c"}, 100, {0, 5, 9, 11, 17}},
      {"a value given twice counts once", {"bolt", "abc", "bolt"}, 100, {0, 6, 9, 17}},
      {"the limit keeps the oldest", {"a_c", "bolt", "abc"}, 3, {0, 5, 6}},
      {"a limit of one", {"star", "bolt"}, 1, {0}},
      {"quotes", {"o'hara", "o\"hara", "'); DROP TABLE objects; --"}, 100, {1, 2, 16}},
      {"wildcards are plain characters", {"50%", "%", "_bc", "a_c", "st*r?[x]", "st*r", "*"}, 100, {3, 5, 10}},
      {"a backslash is a plain character", {"back\\slash", "back\\\\slash"}, 100, {7}},
      {"letters are exact", {"BOLT", "Bolt", "\xC3\xA9" "crou", "Ecrou"}, 100, {12, 14}},
      {"bytes of characters beyond ASCII are exact", {"\xC3\x89" "crou", "E\xCC\x81" "crou"}, 100, {13, 15}},
      {"the empty value, a tab and array syntax", {"", "tab\there", "]\",\"[", "a", "b"}, 100, {18, 19, 20}},
      {"a comma within a value", {"a,b", "a"}, 100, {21}},
      {"nothing matches", {"nut", "BOLT", "other "}, 100, {}},
      {"no values", {}, 100, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VelPLMValuesSearch query;
    query.type = "DmProduct";
    query.attribute = "name";
    query.values = c.values;
    query.limit = c.limit;
    // The list starts with an entry that must vanish, so a successful search replaces the output,
    // even when nothing matches or no values are given.
    std::vector<std::string> found = {"replaced"};
    ASSERT_EQ(this->Store().SearchValues(query, found), S_OK) << this->Store().LastError();
    std::vector<std::string> expected;
    for (int i : c.expected) expected.push_back(ids[i]);
    EXPECT_EQ(found, expected);

    // The same as one exact search per value, merged in creation order.
    std::vector<std::pair<std::string, std::string>> merged;  // created, id
    std::set<std::string> seen;
    for (const std::string& value : c.values) {
      // Giving each single search the full limit is enough, because an object among the oldest
      // c.limit of all matches is also among the oldest c.limit for its own value. With a_c, bolt,
      // abc and limit 3, the searches give 5, then 0, 9, 17, then 6; merged they are 0, 5, 6, 9,
      // 17, and cut they are 0, 5, 6.
      for (const std::string& id : this->Find("DmProduct", VelPLMLikeEscape(value, '\\'), '\\', c.limit)) {
        // A value listed twice brings the same ids again. Dropping the repeats makes this
        // reference count such objects once, as SearchValues must.
        if (!seen.insert(id).second) continue;
        VelPLMObjectInfo info;
        ASSERT_EQ(this->Store().GetObjectInfo(id, info), S_OK);
        merged.emplace_back(info.created, id);
      }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (merged.size() > static_cast<std::size_t>(c.limit)) merged.resize(c.limit);
    std::vector<std::string> perValue;
    for (const auto& entry : merged) perValue.push_back(entry.second);
    EXPECT_EQ(found, perValue);
  }

  VelPLMValuesSearch bad;
  // Each request breaks one rule: limit 0, an empty attribute, an empty type. The value "bolt"
  // would match with the fields set right, so an unchanged list shows that the search was refused
  // and did not just come back empty.
  bad.type = "DmProduct";
  bad.attribute = "name";
  bad.values = {"bolt"};
  bad.limit = 0;
  std::vector<std::string> out = {"untouched"};
  EXPECT_EQ(this->Store().SearchValues(bad, out), E_INVALIDARG);
  bad.limit = 1;
  bad.attribute = "";
  EXPECT_EQ(this->Store().SearchValues(bad, out), E_INVALIDARG);
  bad.attribute = "name";
  bad.type = "";
  EXPECT_EQ(this->Store().SearchValues(bad, out), E_INVALIDARG);
  EXPECT_EQ(out, std::vector<std::string>{"untouched"});
}

TYPED_TEST(PLMStoreContractTest, ProductsAggregateRepresentationInstancesInOrder) {
  VelPLMStore& store = this->Store();
  const std::string product = MakeObject(store, "DmProduct", {{"name", "P"}});
  std::string shape, drawing;
  ASSERT_EQ(store.CreateRepresentation("DmShape", {{"name", "S"}}, "VelPart", true, shape), S_OK);
  ASSERT_EQ(store.CreateRepresentation("DmShape", {{"name", "D"}}, "DmDrawing", false, drawing), S_OK);
  std::string kind;
  bool flag = false;
  ASSERT_EQ(store.GetRepresentationKind(shape, kind, flag), S_OK);
  EXPECT_EQ(kind, "VelPart");
  EXPECT_TRUE(flag);
  ASSERT_EQ(store.GetRepresentationKind(drawing, kind, flag), S_OK);
  EXPECT_EQ(kind, "DmDrawing");
  EXPECT_FALSE(flag);
  // A product exists but is no representation, so asking for its kind is an invalid argument, not
  // an empty answer.
  EXPECT_EQ(store.GetRepresentationKind(product, kind, flag), E_INVALIDARG);

  std::string first, second, third;
  // The drawing is added first although the shape was created first, so the listing must follow
  // the order of adding. The shape is then added twice and yields two instances with ids of their
  // own; adding the same representation again does not merge them.
  ASSERT_EQ(store.AddRepresentationInstance(product, drawing, first), S_OK);
  ASSERT_EQ(store.AddRepresentationInstance(product, shape, second), S_OK);
  ASSERT_EQ(store.AddRepresentationInstance(product, shape, third), S_OK);
  std::vector<VelPLMRepInstance> instances;
  ASSERT_EQ(store.ListRepresentationInstances(product, instances), S_OK);
  ASSERT_EQ(instances.size(), 3u);
  EXPECT_EQ(instances[0].id, first);
  EXPECT_EQ(instances[0].representationId, drawing);
  EXPECT_EQ(instances[1].representationId, shape);
  EXPECT_EQ(instances[2].id, third);

  std::string out = "untouched";
  EXPECT_EQ(store.AddRepresentationInstance(product, product, out), E_INVALIDARG);
  EXPECT_EQ(out, "untouched");
  // Two instances still refer to the shape, so the delete is refused with E_FAIL; the id itself is
  // valid. Deleting the product removes its instances but not the representations behind them, and
  // only then can the shape be deleted. The order of these calls is what the test is about.
  EXPECT_EQ(store.DeleteObject(shape), E_FAIL);
  ASSERT_EQ(store.ListRepresentationInstances(product, instances), S_OK);
  EXPECT_EQ(instances.size(), 3u);
  ASSERT_EQ(store.DeleteObject(product), S_OK);
  EXPECT_EQ(store.DeleteObject(shape), S_OK);
  EXPECT_EQ(store.GetRepresentationKind(shape, kind, flag), E_INVALIDARG);
}

TYPED_TEST(PLMStoreContractTest, SavesKeepTheReplacedStateAsAnIteration) {
  VelPLMStore& store = this->Store();
  std::string rep;
  ASSERT_EQ(store.CreateRepresentation("DmShape", {}, "VelPart", true, rep), S_OK);
  VelPLMMesh mesh;
  // A representation that has not been saved has no content, which is reported with S_FALSE and
  // not as an error.
  EXPECT_EQ(store.GetRepresentationContent(rep, mesh), S_FALSE);

  std::string s1, s2, s3;
  ASSERT_EQ(store.SaveRepresentation(rep, SmallMesh(1), s1), S_OK);
  std::vector<VelPLMIteration> iterations;
  ASSERT_EQ(store.ListIterations(rep, iterations), S_OK);
  EXPECT_TRUE(iterations.empty());  // nothing was replaced
  ASSERT_EQ(store.SaveRepresentation(rep, SmallMesh(2), s2), S_OK);
  ASSERT_EQ(store.SaveRepresentation(rep, SmallMesh(3), s3), S_OK);
  EXPECT_LT(s1, s2);
  EXPECT_LT(s2, s3);
  EXPECT_EQ(StoredStamp(store, rep), s3);
  ASSERT_EQ(store.GetRepresentationContent(rep, mesh), S_OK);
  EXPECT_EQ(mesh, SmallMesh(3));

  ASSERT_EQ(store.ListIterations(rep, iterations), S_OK);
  // Three saves leave two iterations, oldest first. The current state s3 is not listed, because a
  // state becomes an iteration only when a later save replaces it.
  ASSERT_EQ(iterations.size(), 2u);
  EXPECT_EQ(iterations[0].stamp, s1);
  EXPECT_EQ(iterations[1].stamp, s2);
  EXPECT_FALSE(iterations[0].manual);

  VelPLMIteration iteration;
  // The stamp alone finds an iteration, and the representation it belongs to comes back in the
  // result. This works because stamps are unique across the database.
  ASSERT_EQ(store.GetIteration(s1, iteration, mesh), S_OK);
  EXPECT_EQ(iteration.representationId, rep);
  EXPECT_EQ(mesh, SmallMesh(1));
  EXPECT_EQ(store.GetIteration(s3, iteration, mesh), E_INVALIDARG);  // current, not an iteration
  EXPECT_EQ(mesh, SmallMesh(1));

  // Marking twice is allowed and changes nothing more, so a caller need not check first. A stamp
  // that belongs to no state is refused.
  EXPECT_EQ(store.MakeIterationManual(s2), S_OK);
  EXPECT_EQ(store.MakeIterationManual(s2), S_OK);
  EXPECT_EQ(store.MakeIterationManual("19700101-000000-000000-0000000000"), E_INVALIDARG);
  ASSERT_EQ(store.GetIteration(s2, iteration, mesh), S_OK);
  EXPECT_TRUE(iteration.manual);

  // The current state made manual stays manual once replaced.
  EXPECT_EQ(store.MakeIterationManual(s3), S_OK);
  std::string s4;
  // The mesh saved here equals the current one, yet the save still makes a new state and turns s3
  // into an iteration. Equal content is no reason to skip a save.
  ASSERT_EQ(store.SaveRepresentation(rep, SmallMesh(3), s4), S_OK);
  ASSERT_EQ(store.GetIteration(s3, iteration, mesh), S_OK);
  EXPECT_TRUE(iteration.manual);
  EXPECT_EQ(mesh, SmallMesh(3));

  VelPLMMesh broken = SmallMesh(5);
  // The extra index makes the mesh invalid. It has to be refused before anything is written, so
  // the current stamp stays s4.
  broken.indices.push_back(9);
  std::string out = "untouched";
  EXPECT_EQ(store.SaveRepresentation(rep, broken, out), E_INVALIDARG);
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(StoredStamp(store, rep), s4);
}

TYPED_TEST(PLMStoreContractTest, RestoringTwiceGivesTheOriginalBackExactly) {
  VelPLMStore& store = this->Store();
  std::string rep, s1, s2;
  ASSERT_EQ(store.CreateRepresentation("DmShape", {}, "VelPart", true, rep), S_OK);
  ASSERT_EQ(store.SaveRepresentation(rep, SmallMesh(1), s1), S_OK);
  ASSERT_EQ(store.SaveRepresentation(rep, SmallMesh(2), s2), S_OK);
  // Marking s1 as manual before the snapshot gives the two restores a flag to carry. It must
  // return with s1 at the end, and s2 must not pick it up on the way.
  ASSERT_EQ(store.MakeIterationManual(s1), S_OK);
  VelPLMObjectInfo original;
  std::vector<VelPLMIteration> originalIterations;
  ASSERT_EQ(store.GetObjectInfo(rep, original), S_OK);
  ASSERT_EQ(store.ListIterations(rep, originalIterations), S_OK);

  // Restoring swaps two states and creates none: s1 becomes current under its old stamp, and the
  // replaced s2 becomes an iteration. The current stamp goes back to a smaller one here, so a
  // changed state is recognised by a different stamp, not by a greater one.
  ASSERT_EQ(store.RestoreIteration(s1), S_OK);
  VelPLMMesh mesh;
  ASSERT_EQ(store.GetRepresentationContent(rep, mesh), S_OK);
  EXPECT_EQ(mesh, SmallMesh(1));
  EXPECT_EQ(StoredStamp(store, rep), s1);
  VelPLMIteration iteration;
  EXPECT_EQ(store.GetIteration(s1, iteration, mesh), E_INVALIDARG);
  ASSERT_EQ(store.GetIteration(s2, iteration, mesh), S_OK);
  EXPECT_EQ(mesh, SmallMesh(2));
  EXPECT_FALSE(iteration.manual);

  // The second restore undoes the first. Stamp, modification time, the single iteration and its
  // manual flag must all equal the snapshot, so neither restore may record a time of its own.
  ASSERT_EQ(store.RestoreIteration(s2), S_OK);
  VelPLMObjectInfo after;
  std::vector<VelPLMIteration> afterIterations;
  ASSERT_EQ(store.GetObjectInfo(rep, after), S_OK);
  ASSERT_EQ(store.ListIterations(rep, afterIterations), S_OK);
  ASSERT_EQ(store.GetRepresentationContent(rep, mesh), S_OK);
  EXPECT_EQ(mesh, SmallMesh(2));
  EXPECT_EQ(after.stamp, original.stamp);
  EXPECT_EQ(after.modified, original.modified);
  ASSERT_EQ(afterIterations.size(), 1u);
  EXPECT_EQ(afterIterations[0].stamp, s1);
  EXPECT_EQ(afterIterations[0].modified, originalIterations[0].modified);
  EXPECT_TRUE(afterIterations[0].manual);
  ASSERT_EQ(store.GetIteration(s1, iteration, mesh), S_OK);
  EXPECT_EQ(mesh, SmallMesh(1));

  // The current state is not an iteration, so it cannot be restored, and the refusal leaves it in
  // place.
  EXPECT_EQ(store.RestoreIteration(s2), E_INVALIDARG);  // s2 is current again
  EXPECT_EQ(StoredStamp(store, rep), s2);
}

TYPED_TEST(PLMStoreContractTest, EqualContentsStayWholeWhileAnyStateHoldsThem) {
  // Guards against a content kept once for several states that goes with
  // the first of them to go: a restore, a deleted representation.
  VelPLMStore& store = this->Store();
  std::string a, b, a1, a2, b1;
  ASSERT_EQ(store.CreateRepresentation("DmShape", {}, "VelPart", true, a), S_OK);
  ASSERT_EQ(store.CreateRepresentation("DmShape", {}, "VelPart", true, b), S_OK);
  ASSERT_EQ(store.SaveRepresentation(a, SmallMesh(1), a1), S_OK);
  ASSERT_EQ(store.SaveRepresentation(a, SmallMesh(2), a2), S_OK);
  ASSERT_EQ(store.SaveRepresentation(b, SmallMesh(1), b1), S_OK);
  ASSERT_EQ(store.RestoreIteration(a1), S_OK);  // a: SmallMesh(1) again, SmallMesh(2) kept under a2
  ASSERT_EQ(store.DeleteObject(a), S_OK);

  VelPLMMesh mesh;
  // Before the delete, SmallMesh(1) was the current content of both a and b. Removing a drops only
  // its own claim, and b must still read the mesh whole.
  ASSERT_EQ(store.GetRepresentationContent(b, mesh), S_OK);
  EXPECT_EQ(mesh, SmallMesh(1));
  VelPLMIteration iteration;
  EXPECT_EQ(store.GetIteration(a2, iteration, mesh), E_INVALIDARG);  // went with a
  std::string b2;
  // SmallMesh(2) was last held by a, under a2, and that state is gone. Saving it into b must store
  // it properly again, with no reliance on a leftover of the deleted copy, while SmallMesh(1)
  // lives on as iteration b1.
  ASSERT_EQ(store.SaveRepresentation(b, SmallMesh(2), b2), S_OK);
  ASSERT_EQ(store.GetIteration(b1, iteration, mesh), S_OK);
  EXPECT_EQ(mesh, SmallMesh(1));
  ASSERT_EQ(store.GetRepresentationContent(b, mesh), S_OK);
  EXPECT_EQ(mesh, SmallMesh(2));
}

TYPED_TEST(PLMStoreContractTest, SavingAgainKeepsTheContentUnderANewStamp) {
  VelPLMStore& store = this->Store();
  std::string rep, never, s1, s2, s3;
  ASSERT_EQ(store.CreateRepresentation("DmShape", {}, "VelPart", true, rep), S_OK);
  ASSERT_EQ(store.CreateRepresentation("DmShape", {}, "VelPart", true, never), S_OK);
  ASSERT_EQ(store.SaveRepresentation(rep, SmallMesh(1), s1), S_OK);
  ASSERT_EQ(store.MakeIterationManual(s1), S_OK);
  // No mesh is passed: the store takes the current content, gives it a new stamp and keeps the
  // replaced state as an iteration. The manual flag stays with s1, the state that was marked.
  ASSERT_EQ(store.SaveRepresentationAgain(rep, s2), S_OK);
  EXPECT_GT(s2, s1);
  EXPECT_EQ(StoredStamp(store, rep), s2);
  VelPLMMesh mesh;
  ASSERT_EQ(store.GetRepresentationContent(rep, mesh), S_OK);
  EXPECT_EQ(mesh, SmallMesh(1));
  VelPLMIteration iteration;
  ASSERT_EQ(store.GetIteration(s1, iteration, mesh), S_OK);
  EXPECT_EQ(mesh, SmallMesh(1));
  EXPECT_TRUE(iteration.manual);
  // The new state is not manual, as after any save.
  ASSERT_EQ(store.SaveRepresentationAgain(rep, s3), S_OK);
  ASSERT_EQ(store.GetIteration(s2, iteration, mesh), S_OK);
  EXPECT_FALSE(iteration.manual);

  // Never saved: the empty mesh, and nothing replaced.
  ASSERT_EQ(store.SaveRepresentationAgain(never, s1), S_OK);
  ASSERT_EQ(store.GetRepresentationContent(never, mesh), S_OK);
  EXPECT_EQ(mesh, VelPLMMesh());
  std::vector<VelPLMIteration> iterations;
  ASSERT_EQ(store.ListIterations(never, iterations), S_OK);
  EXPECT_TRUE(iterations.empty());

  std::string out = "untouched";
  EXPECT_EQ(store.SaveRepresentationAgain(std::string(32, 'a'), out), E_INVALIDARG);
  EXPECT_EQ(out, "untouched");
  EXPECT_FALSE(store.LastError().empty());
}

TYPED_TEST(PLMStoreContractTest, NamesAndIterationMetadataAreReadAlone) {
  VelPLMStore& store = this->Store();
  std::string doc, rep, s1, s2;
  ASSERT_EQ(store.CreateDocument({}, "ConceptMap_1.txt", std::string(3000, 'm'), doc), S_OK);
  std::string name;
  ASSERT_EQ(store.GetDocumentFileName(doc, name), S_OK);
  EXPECT_EQ(name, "ConceptMap_1.txt");
  name = "untouched";
  EXPECT_EQ(store.GetDocumentFileName(std::string(32, 'a'), name), E_INVALIDARG);
  EXPECT_EQ(name, "untouched");
  EXPECT_NE(store.LastError().find("aaaa"), std::string::npos) << store.LastError();

  ASSERT_EQ(store.CreateRepresentation("DmShape", {}, "VelPart", true, rep), S_OK);
  ASSERT_EQ(store.SaveRepresentation(rep, SmallMesh(1), s1), S_OK);
  ASSERT_EQ(store.SaveRepresentation(rep, SmallMesh(2), s2), S_OK);
  ASSERT_EQ(store.MakeIterationManual(s1), S_OK);
  VelPLMIteration full, alone;
  VelPLMMesh mesh;
  ASSERT_EQ(store.GetIteration(s1, full, mesh), S_OK);
  // Reads the same metadata as GetIteration without asking for the mesh. The fields are compared
  // with the full read, so the two calls cannot drift apart.
  ASSERT_EQ(store.GetIterationInfo(s1, alone), S_OK);
  EXPECT_EQ(alone.representationId, rep);
  EXPECT_EQ(alone.stamp, s1);
  EXPECT_EQ(alone.modified, full.modified);
  EXPECT_EQ(alone.saved, full.saved);
  EXPECT_TRUE(alone.manual);
  for (const std::string& stamp : {s2, std::string("19700101-000000-000000-0000000000")}) {
    SCOPED_TRACE(stamp);
    // The copy starts with the data of s1, so finding s1 in it after the refused call shows that
    // the output was not written.
    VelPLMIteration untouched = alone;
    EXPECT_EQ(store.GetIterationInfo(stamp, untouched), E_INVALIDARG);  // s2 is current, not an iteration
    EXPECT_EQ(untouched.stamp, s1);
  }
}

TYPED_TEST(PLMStoreContractTest, AFileStreamsWholeInOrderWithTheStampOfItsState) {
  // Guards against pieces lost, repeated or out of order at their
  // boundaries, and against a refused piece that still reports success.
  VelPLMStore& store = this->Store();
  std::string big(700 * 1024 + 3, '\0');
  // The bytes repeat every 251 positions, and 251 is an odd prime, so a piece whose length is a
  // power of two never covers whole periods. If one were lost, doubled or swapped, the bytes after
  // it would be out of step and the comparison would fail.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  std::string doc, empty;
  ASSERT_EQ(store.CreateDocument({}, "ConceptMap_1.txt", big, doc), S_OK);
  ASSERT_EQ(store.CreateDocument({}, "notes.txt", "", empty), S_OK);
  const struct {
    std::string id;
    std::string bytes;
    const char* name;
  } cases[] = {{doc, big, "ConceptMap_1.txt"}, {empty, "", "notes.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string received, name, stamp;
    std::size_t pieces = 0;
    const VelPLMByteSink sink = [&](const char* bytes, std::size_t size) {
      ++pieces;
      received.append(bytes, size);
      return S_OK;
    };
    ASSERT_EQ(store.StreamDocumentState(c.id, sink, name, stamp), S_OK);
    EXPECT_EQ(received, c.bytes);
    // An empty file leads to no call of the sink at all, while name and stamp are still delivered.
    // A receiver must not wait for a first piece to set itself up.
    EXPECT_EQ(pieces == 0, c.bytes.empty());
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(stamp, StoredStamp(store, c.id));
  }

  std::string name = "untouched", stamp = "untouched";
  int calls = 0;
  const VelPLMByteSink refusing = [&](const char*, std::size_t) { return ++calls == 1 ? S_OK : E_OUTOFMEMORY; };
  // The sink takes the first piece and refuses the second, so the file must be large enough to
  // come in at least two. Its own error code is returned as it is. Name and stamp stay untouched,
  // but the first piece has already been handed over, so a receiver must discard what it got when
  // the call fails.
  EXPECT_EQ(store.StreamDocumentState(doc, refusing, name, stamp), E_OUTOFMEMORY);
  EXPECT_EQ(calls, 2);  // the copy stops at the refused piece
  EXPECT_EQ(name, "untouched");
  EXPECT_EQ(stamp, "untouched");
  EXPECT_FALSE(store.LastError().empty());
  EXPECT_EQ(store.StreamDocumentState(std::string(32, 'a'), refusing, name, stamp), E_INVALIDARG);
}

TYPED_TEST(PLMStoreContractTest, AFileIsReadWholeWithTheStampOfItsState) {
  // Guards against bytes lost, repeated or out of order where a large file
  // is read in pieces, and against a file read with another state's stamp.
  VelPLMStore& store = this->Store();
  const std::size_t piece = 256 * 1024;
  // The sizes surround the piece length: nothing, one byte, one less than a piece, exactly one,
  // one more, and three pieces plus 5 bytes. In bytes, the last four are 262143, 262144, 262145
  // and 786437. An exact multiple is where a loop tends to read one piece too few or too many.
  const std::size_t sizes[] = {0, 1, piece - 1, piece, piece + 1, 3 * piece + 5};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    // The pattern repeats every 253 bytes. A piece of 262144 bytes is 1036 periods and 36 bytes
    // more, so a piece that is missing or read twice shifts what follows.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 % 253);
    std::string doc;
    ASSERT_EQ(store.CreateDocument({}, "ConceptMap_1.txt", bytes, doc), S_OK);
    std::string name = "untouched", read = "untouched", stamp = "untouched";
    ASSERT_EQ(store.GetDocumentState(doc, name, read, stamp), S_OK);
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(name, "ConceptMap_1.txt");
    EXPECT_EQ(stamp, StoredStamp(store, doc));
    read = "untouched";
    ASSERT_EQ(store.GetDocumentFile(doc, name, read), S_OK);
    EXPECT_EQ(read, bytes);
  }
  std::string name = "untouched", read = "untouched", stamp = "untouched";
  EXPECT_EQ(store.GetDocumentState(std::string(32, 'a'), name, read, stamp), E_INVALIDARG);
  EXPECT_EQ(name, "untouched");
  EXPECT_EQ(read, "untouched");
  EXPECT_EQ(stamp, "untouched");
}

TYPED_TEST(PLMStoreContractTest, DocumentsAttachDetachAndList) {
  VelPLMStore& store = this->Store();
  const std::string p1 = MakeObject(store, "DmProduct", {});
  const std::string p2 = MakeObject(store, "DmProduct", {});
  std::string d1, d2;
  ASSERT_EQ(store.CreateDocument({{"name", "ConceptMap_1"}}, "ConceptMap_1.txt", "{\"map\":1}", d1), S_OK);
  // The length is passed explicitly because the content begins with a zero byte, which would
  // otherwise end the string at once. File content may hold any byte.
  ASSERT_EQ(store.CreateDocument({}, "notes.bin", std::string("\0\x01\xFF", 3), d2), S_OK);
  VelPLMObjectInfo info;
  ASSERT_EQ(store.GetObjectInfo(d1, info), S_OK);
  // The caller gives no type when creating a document; the store sets this one itself.
  EXPECT_EQ(info.type, "PLMDmtDocument");
  std::string name, bytes;
  ASSERT_EQ(store.GetDocumentFile(d2, name, bytes), S_OK);
  EXPECT_EQ(name, "notes.bin");
  EXPECT_EQ(bytes, std::string("\0\x01\xFF", 3));

  // The document created second is attached first, so the list must follow the order of attaching.
  // Attaching it again returns S_FALSE, adds no second entry and leaves its place unchanged.
  EXPECT_EQ(store.AttachDocument(p1, d2), S_OK);
  EXPECT_EQ(store.AttachDocument(p1, d1), S_OK);
  EXPECT_EQ(store.AttachDocument(p1, d2), S_FALSE);
  EXPECT_EQ(store.AttachDocument(p2, d1), S_OK);  // one document on two products
  std::vector<std::string> docs;
  ASSERT_EQ(store.ListDocuments(p1, docs), S_OK);
  EXPECT_EQ(docs, (std::vector<std::string>{d2, d1}));
  ASSERT_EQ(store.ListDocuments(p2, docs), S_OK);
  EXPECT_EQ(docs, std::vector<std::string>{d1});

  EXPECT_EQ(store.DetachDocument(p1, d2), S_OK);
  // Detaching what is not attached is S_FALSE, as the wanted state already holds. An id that names
  // no object, or one that is not a document, is an error instead.
  EXPECT_EQ(store.DetachDocument(p1, d2), S_FALSE);
  EXPECT_EQ(store.AttachDocument(p1, p2), E_INVALIDARG);  // not a document
  EXPECT_EQ(store.DetachDocument(std::string(32, 'f'), d1), E_INVALIDARG);
  ASSERT_EQ(store.ListDocuments(p1, docs), S_OK);
  EXPECT_EQ(docs, std::vector<std::string>{d1});
  EXPECT_EQ(store.CreateDocument({}, "", "x", name), E_INVALIDARG);

  // A document can be deleted while products refer to it, and its links go with it.
  // Representations differ: their instances block the delete.
  ASSERT_EQ(store.DeleteObject(d1), S_OK);
  ASSERT_EQ(store.ListDocuments(p2, docs), S_OK);
  EXPECT_TRUE(docs.empty());
}

TYPED_TEST(PLMStoreContractTest, OnlyTheHolderPutsBack) {
  VelPLMStore& store = this->Store();
  std::string doc;
  ASSERT_EQ(store.CreateDocument({}, "ConceptMap_1.txt", "v1", doc), S_OK);
  const std::string created = StoredStamp(store, doc);
  std::string holder = "untouched";
  ASSERT_EQ(store.GetReservation(doc, holder), S_OK);
  EXPECT_EQ(holder, "");

  std::string stamp = "untouched";
  EXPECT_EQ(store.PutBack(doc, "ann", "v2", false, stamp), VEL_E_PLM_NOT_HOLDER);  // free: nobody holds it
  EXPECT_EQ(store.Reserve(doc, "ann"), S_OK);
  // Reserving again as the holder succeeds, so a client may repeat the call without asking first.
  // An empty user is refused, since GetReservation reports an empty holder for a free document and
  // the two could not be told apart.
  EXPECT_EQ(store.Reserve(doc, "ann"), S_OK);
  EXPECT_EQ(store.Reserve(doc, "bob"), VEL_E_PLM_RESERVED_BY_OTHER);
  EXPECT_EQ(store.Reserve(doc, ""), E_INVALIDARG);
  EXPECT_EQ(store.Reserve(std::string(32, 'a'), "ann"), E_INVALIDARG);

  // Guards against a refused put-back that still writes the file or stamp.
  EXPECT_EQ(store.PutBack(doc, "bob", "bob's", true, stamp), VEL_E_PLM_NOT_HOLDER);
  EXPECT_EQ(store.Release(doc, "bob"), VEL_E_PLM_NOT_HOLDER);
  EXPECT_EQ(stamp, "untouched");
  std::string name, bytes;
  ASSERT_EQ(store.GetDocumentFile(doc, name, bytes), S_OK);
  EXPECT_EQ(bytes, "v1");
  EXPECT_EQ(StoredStamp(store, doc), created);
  ASSERT_EQ(store.GetReservation(doc, holder), S_OK);
  EXPECT_EQ(holder, "ann");

  // With false the reservation survives the save, and Ann can put back again without reserving.
  // The later call with true saves and frees the document in one step, and it shows that empty
  // content is a valid file.
  ASSERT_EQ(store.PutBack(doc, "ann", "v2", false, stamp), S_OK);
  EXPECT_GT(stamp, created);
  EXPECT_EQ(StoredStamp(store, doc), stamp);
  std::string stateStamp;
  ASSERT_EQ(store.GetDocumentState(doc, name, bytes, stateStamp), S_OK);
  EXPECT_EQ(bytes, "v2");
  EXPECT_EQ(stateStamp, stamp);
  ASSERT_EQ(store.GetReservation(doc, holder), S_OK);
  EXPECT_EQ(holder, "ann");
  std::string second;
  ASSERT_EQ(store.PutBack(doc, "ann", "", true, second), S_OK);
  EXPECT_GT(second, stamp);
  ASSERT_EQ(store.GetDocumentFile(doc, name, bytes), S_OK);
  EXPECT_EQ(name, "ConceptMap_1.txt");
  EXPECT_EQ(bytes, "");
  ASSERT_EQ(store.GetReservation(doc, holder), S_OK);
  EXPECT_EQ(holder, "");
  EXPECT_EQ(store.Reserve(doc, "bob"), S_OK);
  EXPECT_EQ(store.Release(doc, "bob"), S_OK);
  // Releasing a document that nobody holds succeeds, so a release can be repeated. It is refused
  // only while someone else holds the document, whereas PutBack on a free one is refused.
  EXPECT_EQ(store.Release(doc, "bob"), S_OK);
}

TYPED_TEST(PLMStoreContractTest, PersonsAndSettings) {
  VelPLMStore& store = this->Store();
  // The length of 6 is given because the picture contains a zero byte; without it the string would
  // end after PNG.
  const std::string picture("\x89PNG\0\x01", 6);
  ASSERT_EQ(store.AddPerson({"ann", "Ann Ødegård", picture}), S_OK);
  ASSERT_EQ(store.AddPerson({"bob", "Bob", ""}), S_OK);
  // Guards against a duplicate insert that overwrites the first person.
  EXPECT_EQ(store.AddPerson({"ann", "Impostor", ""}), E_FAIL);
  EXPECT_FALSE(store.LastError().empty());
  EXPECT_EQ(store.AddPerson({"", "Nobody", ""}), E_INVALIDARG);
  VelPLMPerson person;
  ASSERT_EQ(store.GetPerson("ann", person), S_OK);
  EXPECT_EQ(person.name, "Ann Ødegård");
  EXPECT_EQ(person.picture, picture);
  ASSERT_EQ(store.UpdatePerson({"bob", "Robert", "pic"}), S_OK);
  // An update does not create a missing person. The failed read that follows must leave person as
  // it was, still holding Ann.
  EXPECT_EQ(store.UpdatePerson({"carl", "Carl", ""}), E_INVALIDARG);
  EXPECT_EQ(store.GetPerson("carl", person), E_INVALIDARG);
  EXPECT_EQ(person.login, "ann");
  std::vector<VelPLMPerson> persons;
  ASSERT_EQ(store.ListPersons(persons), S_OK);
  ASSERT_EQ(persons.size(), 2u);
  EXPECT_EQ(persons[0].login, "ann");
  EXPECT_EQ(persons[1].name, "Robert");
  EXPECT_EQ(persons[1].picture, "pic");

  std::string value = "untouched";
  // A setting without a value returns S_FALSE and empties the output, the same rule as for an
  // absent attribute.
  EXPECT_EQ(store.GetSetting(VelPLMSettings::kSecurityRole, value), S_FALSE);
  EXPECT_EQ(value, "");
  ASSERT_EQ(store.SetSetting(VelPLMSettings::kSecurityRole, "Author"), S_OK);
  ASSERT_EQ(store.SetSetting(VelPLMSettings::kCollaborativeSpace, "Design's \"space\""), S_OK);
  // Setting the same name again replaces its value. The other setting is written in between and
  // read back afterwards, which shows that the names do not affect each other.
  ASSERT_EQ(store.SetSetting(VelPLMSettings::kSecurityRole, "Reviewer"), S_OK);
  EXPECT_EQ(store.GetSetting(VelPLMSettings::kSecurityRole, value), S_OK);
  EXPECT_EQ(value, "Reviewer");
  EXPECT_EQ(store.GetSetting(VelPLMSettings::kCollaborativeSpace, value), S_OK);
  EXPECT_EQ(value, "Design's \"space\"");
  EXPECT_EQ(store.SetSetting("", "x"), E_INVALIDARG);
}

TYPED_TEST(PLMStoreContractTest, AtomicallyUndoesEverythingOnFailure) {
  VelPLMStore& store = this->Store();
  const std::string kept = MakeObject(store, "DmProduct", {{"name", "kept"}});
  const std::string before = StoredStamp(store, kept);
  // Three changes succeed inside the unit: an object is created, kept is renamed, and a nested
  // unit adds another object. The last step then fails on an unknown id. Its code becomes the
  // result of the whole unit, and all three changes must be undone.
  const HRESULT hr = store.Atomically([&]() -> HRESULT {
    std::string id, stamp;
    HRESULT inner = store.CreateObject("DmProduct", {{"name", "gone"}}, id);
    if (SUCCEEDED(inner)) inner = store.SetAttributes(kept, {{"name", "changed"}}, stamp);
    // A nested unit that fails undoes only itself.
    if (SUCCEEDED(inner)) {
      // The nested unit succeeds, but its object is not final until the outer unit succeeds too.
      // The outer failure removes it, so the search below finds only kept.
      EXPECT_EQ(store.Atomically([&] { return store.CreateObject("DmProduct", {{"name", "nested"}}, id); }), S_OK);
    }
    if (SUCCEEDED(inner)) return store.SetAttributes(std::string(32, 'e'), {{"name", "x"}}, stamp);
    return inner;
  });
  EXPECT_EQ(hr, E_INVALIDARG);
  // The message of the step that failed must survive the undoing, which itself runs after the
  // error was recorded.
  EXPECT_NE(store.LastError().find("eeee"), std::string::npos) << store.LastError();
  EXPECT_EQ(this->Find("DmProduct", "%"), std::vector<std::string>{kept});
  std::string name;
  EXPECT_EQ(store.GetAttribute(kept, "name", name), S_OK);
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(StoredStamp(store, kept), before);

  // An exception from the work does not reach the caller; it becomes E_FAIL. The return type has
  // to be spelled out, because a lambda that only throws would be deduced to return void.
  EXPECT_EQ(store.Atomically([]() -> HRESULT { throw std::runtime_error("boom"); }), E_FAIL);
  std::string id;
  EXPECT_EQ(store.Atomically([&] {
    std::string inner;
    EXPECT_EQ(store.Atomically([&] {
      // The creation succeeds first, so the nested unit has something to undo when it returns
      // E_FAIL. The outer work ignores that code and goes on: a failed nested unit does not doom
      // the one around it, and "done" is kept while "undone" is gone.
      EXPECT_EQ(store.CreateObject("DmProduct", {{"name", "undone"}}, inner), S_OK);
      return E_FAIL;
    }),
              E_FAIL);
    return store.CreateObject("DmProduct", {{"name", "done"}}, id);
  }),
            S_OK);
  EXPECT_EQ(this->Find("DmProduct", "%"), (std::vector<std::string>{kept, id}));
}

}  // namespace
