#include "VelPDMDHDatum.h"

#include "MapTexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Text(const VelPDMDHString& s) { return std::string(s.ToCharString(), s.Size()); }

VelPDMDHString Bytes(const std::string& bytes) {
  return VelPDMDHString(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

std::unique_ptr<VelPDMDHDatum> Parsed(const std::string& text) {
  auto root = std::make_unique<VelPDMDHDatum>(VelPDMDHString("root"), Bytes(text));
  root->Parse();
  return root;
}

// The tree as key=value(children...), to compare shapes in one assertion.
std::string Shape(const VelPDMDHDatum* d) {
  std::string out = Text(d->GetKey()) + "=" + Text(d->GetValue());
  if (d->GetNumChildren()) {
    out += "(";
    for (unsigned int i = 0; i < d->GetNumChildren(); ++i) {
      if (i) out += ",";
      out += Shape(d->GetChild(i));
    }
    out += ")";
  }
  return out;
}

std::string Serialized(const VelPDMDHDatum& d) {
  VelPDMDHString out("stale text that Serialize must replace");
  d.Serialize(out);
  return Text(out);
}

std::string Compact(std::string text) {
  VelPDMDHString s = Bytes(text);
  s.RemoveJsonWhitespace();
  return Text(s);
}

TEST(VelPDMDHDatum, ParseBuildsTheTreeShape) {
  struct Case {
    std::string text;
    std::string shape;
  };
  const std::vector<Case> cases = {
      {"{}", "root="},
      {"[]", "root="},
      {"[\"a\",\"b\",\"c\"]", "root=(=a,=b,=c)"},
      {"{\"k\":\"v\"}", "root=(k=v)"},
      {"{\"a\":{\"b\":\"c\"},\"d\":[]}", "root=(a=(b=c),d=)"},
      {"{\"t\":\"say \\\"hi\\\"\"}", "root=(t=say \\\"hi\\\")"},   // escapes stay as written
      {"{\"a\":\"}\",\"b\":\"]\"}", "root=(a=},b=])"},             // brackets inside quotes
      {"{\"k\\\"ey\":\"v\"}", "root=(k\\\"ey=v)"},
      {"[{\"id\":\"1\"},{}]", "root=(=(id=1),=)"},
      {"\"scalar\"", "root=scalar"},
      {"\"", "root="},
      {"", "root="},
      {"{\"a\":\"b\"}trailing", "root=(a=b)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shape(Parsed(c.text).get()), c.shape);
  }
}

// A damaged map text must never crash or read outside the text; parsing
// stops at the first fault and keeps every record completed before it.
TEST(VelPDMDHDatum, ParseOfTextThatBreaksTheGrammarKeepsWhatCameBefore) {
  struct Case {
    std::string text;
    std::string shape;
  };
  const std::vector<Case> cases = {
      {"{\"nodes\":[{\"id\":\"1\"},{\"id\":\"2\"},{\"id\":\"3", "root=(nodes=(=(id=1),=(id=2),=))"},
      {"{\"a\":\"b\",}", "root=(a=b)"},         // trailing comma
      {"{\"a\":\"b\"", "root=(a=b)"},           // unclosed object
      {"{\"a\":tru}", "root="},                 // unquoted scalar
      {"{\"a\"\"b\"}", "root="},                // missing colon
      {"[\"a\",\"b", "root=(=a)"},              // unclosed quote
      {"{\"unclosed key", "root="},
      {"{\"a\":", "root="},
      {"[[[", "root=(=(=))"},
      {"{]", "root="},
      {"[}", "root="},
      {"{\"a\":[\"x\"}", "root=(a=(=x))"},       // wrong closing bracket
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shape(Parsed(c.text).get()), c.shape);
  }
}

// Outside quoted texts only the grammar's bytes count: white space and stray
// bytes are passed over where they stand, so the tree is the one of the
// compacted text, also where that text then breaks the grammar.
TEST(VelPDMDHDatum, ParseBuildsTheTreeOfTheCompactedText) {
  struct Case {
    std::string text;
    std::string shape;
  };
  const std::vector<Case> cases = {
      {" \n{ \"k\" : \"v w\" ,\t\"a\":[ \"x\" , { } ] }\r\n", "root=(k=v w,a=(=x,=))"},
      {"{\"a\":\"b\"x,\"c\":\"d\"}", "root=(a=b,c=d)"},  // a stray byte
      {"{\"a\":tru}", "root="},                         // an unquoted scalar leaves no value
      {"{\"a\":\"b\",  }", "root=(a=b)"},               // a trailing comma
      {"  \"scalar\"  ", "root=scalar"},
      {"x\"q\"y", "root=q"},
      {"   ", "root="},
      {"{\"a\":\"b\"}  [\"after\"]", "root=(a=b)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shape(Parsed(c.text).get()), c.shape);
    EXPECT_EQ(Shape(Parsed(c.text).get()), Shape(Parsed(Compact(c.text)).get()));
  }
}

// Recursion over the nesting depth would overflow the stack on such a text,
// in Parse and again in the destructor.
TEST(VelPDMDHDatum, HundredThousandNestedBracketsAreSafe) {
  const int depth = 100000;
  std::string text(depth, '[');
  auto unclosed = Parsed(text);
  unsigned int levels = 0;
  for (const VelPDMDHDatum* d = unclosed.get(); d->GetNumChildren(); d = d->GetChild(0)) ++levels;
  EXPECT_EQ(levels, static_cast<unsigned int>(depth - 1));
  unclosed.reset();

  text += std::string(depth, ']');
  auto closed = Parsed(text);
  EXPECT_EQ(closed->GetNumChildren(), 1u);
  std::string objects;
  for (int i = 0; i < depth; ++i) objects += "{\"a\":";
  objects += "\"leaf\"" + std::string(depth, '}');
  EXPECT_EQ(Parsed(objects)->GetNumChildren(), 1u);
}

TEST(VelPDMDHDatum, LookupsTakeTheFirstMatch) {
  auto root = Parsed(
      "{\"nodes\":[{\"id\":\"1\",\"name\":\"a\"},{\"id\":\"2\",\"name\":\"b\"},{\"id\":\"2\",\"name\":\"c\"}],"
      "\"nodes\":[],\"x\":\"first\",\"x\":\"second\"}");
  VelPDMDHDatum* nodes = root->FindChild("nodes");
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(nodes->GetNumChildren(), 3u);  // the first of two "nodes"
  VelPDMDHDatum* two = nodes->FindElement("id", VelPDMDHString("2"));
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(Text(two->GetMemberValue("name")), "b");
  EXPECT_EQ(nodes->FindElement(VelPDMDHString("name"), VelPDMDHString("c")), nodes->GetChild(2));
  EXPECT_EQ(nodes->FindElement("id", VelPDMDHString("9")), nullptr);
  EXPECT_EQ(nodes->FindElement("ID", VelPDMDHString("1")), nullptr);  // case-sensitive
  EXPECT_EQ(root->FindChild("missing"), nullptr);
  EXPECT_EQ(Text(root->GetMemberValue("x")), "first");
  EXPECT_EQ(Text(root->GetMemberValue("missing")), "");

  // Chained lookups through an absent section answer none.
  EXPECT_EQ(VelPDMDHDatum::FindChildOf(root->FindChild("absent"), "nodes"), nullptr);
  EXPECT_EQ(VelPDMDHDatum::FindElementOf(nullptr, "id", VelPDMDHString("1")), nullptr);
  EXPECT_EQ(VelPDMDHDatum::FindElementOf(nodes, VelPDMDHString("id"), VelPDMDHString("1")),
            nodes->GetChild(0));
}

TEST(VelPDMDHDatum, SetMemberValueChangesTheFirstOrAppends) {
  auto record = Parsed("{\"a\":\"1\",\"b\":\"2\",\"a\":\"3\"}");
  record->SetMemberValue("a", "changed");
  record->SetMemberValue("new", "appended");
  EXPECT_EQ(Shape(record.get()), "root=(a=changed,b=2,a=3,new=appended)");

  record->GetValue() = "direct";  // GetValue is the field itself
  EXPECT_EQ(Text(record->GetValue()), "direct");
}

TEST(VelPDMDHDatum, AddChildAppendsAndTakesOwnership) {
  VelPDMDHDatum parent("p", "");
  parent.AddChild("a", "1");
  parent.AddChild("b", VelPDMDHString("2"));
  auto* child = new VelPDMDHDatum("c", "");
  child->AddChild("d", "4");
  parent.AddChild(child);
  EXPECT_EQ(Shape(&parent), "p=(a=1,b=2,c=(d=4))");
  EXPECT_EQ(parent.FindChild("c"), child);
}

TEST(VelPDMDHDatumList, CapacityDoublesWhenFull) {
  VelPDMDHDatum parent("p", "");
  for (int i = 0; i < 10; ++i) parent.AddChild("k", "v");
  VelPDMDHDatumList list;
  EXPECT_EQ(list.Capacity(), 10u);
  EXPECT_EQ(list.Count(), 0u);
  for (int i = 0; i < 10; ++i) list.Append(new VelPDMDHDatum("k", VelPDMDHString(static_cast<unsigned>(i))));
  EXPECT_EQ(list.Capacity(), 10u);
  list.Append(new VelPDMDHDatum("eleventh", ""));
  EXPECT_EQ(list.Capacity(), 20u);
  EXPECT_EQ(list.Count(), 11u);
  EXPECT_EQ(Text(list.GetAt(3)->GetValue()), "3");
  EXPECT_EQ(Text(list.GetAt(10)->GetKey()), "eleventh");
  for (int i = 0; i < 10; ++i) list.Append(new VelPDMDHDatum("k", ""));
  EXPECT_EQ(list.Capacity(), 40u);
}

TEST(VelPDMDHDatum, SerializeMembersAndCompactArray) {
  auto menu = Parsed("{\"id\":\"1\",\"rmbitems\":[{\"item\":\"6\"},{\"item\":\"2\"}],\"x\":{\"y\":\"z\"}}");
  VelPDMDHString out("prefix:");
  menu->SerializeMembers(out);
  // Containers are written with their (empty) value.
  EXPECT_EQ(Text(out), "prefix:\"id\":\"1\",\"rmbitems\":\"\",\"x\":\"\"");

  VelPDMDHString array;
  menu->FindChild("rmbitems")->SerializeCompactArray(array);
  EXPECT_EQ(Text(array), "\"rmbitems\":[{\"item\":\"6\"},{\"item\":\"2\"}]");

  VelPDMDHString empty;
  VelPDMDHDatum("list", "").SerializeCompactArray(empty);
  EXPECT_EQ(Text(empty), "\"list\":[]");
}

TEST(VelPDMDHDatum, SerializeWritesTheMapLayout) {
  auto root = Parsed(
      "{\"settings\":{\"format\":\"2\",\"path\":\"p\"},"
      "\"nodes\":[{\"id\":\"1\",\"name\":\"a \\\"b\\\"\"},{\"id\":\"2\"}],"
      "\"unknown\":[{\"lost\":\"yes\"}],"
      "\"connections\":[],"
      "\"rmbmenuitems\":[{\"id\":\"0\",\"text\":\"Separator\"}],"
      "\"rmbmenu\":[{\"menuid\":\"1\",\"rmbitems\":[{\"item\":\"6\"},{\"item\":\"2\"}]},{\"id\":\"2\",\"rmbitems\":[]}],"
      "\"people\":[\"not a record\"],"
      "\"comments\":[{}],"
      "\"nodeproperties\":[{\"id\":\"1\",\"productid\":\"P\"}]}");
  const std::string expected =
      "{\n"
      "    \"settings\":{\"format\":\"2\",\"path\":\"p\"},\n"
      "    \"nodes\":\n"
      "    [\n"
      "        {\"id\":\"1\",\"name\":\"a \\\"b\\\"\"},\n"
      "        {\"id\":\"2\"}\n"
      "    ],\n"
      "    \"connections\":\n"
      "    [\n"
      "    ],\n"
      "    \"rmbmenuitems\":\n"
      "    [\n"
      "        {\"id\":\"0\",\"text\":\"Separator\"}\n"
      "    ],\n"
      "    \"rmbmenu\":\n"
      "    [\n"
      "        {\"id\":\"1\",\"rmbitems\":[{\"item\":\"6\"},{\"item\":\"2\"}]},\n"
      "        {\"id\":\"2\",\"rmbitems\":[]}\n"
      "    ],\n"
      "    \"people\":\n"
      "    [\n"
      "        {}\n"
      "    ],\n"
      "    \"comments\":\n"
      "    [\n"
      "        {}\n"
      "    ],\n"
      "    \"nodeproperties\":\n"
      "    [\n"
      "        {\"id\":\"1\",\"productid\":\"P\"}\n"
      "    ]\n"
      "}";
  EXPECT_EQ(Serialized(*root), expected);
}

TEST(VelPDMDHDatum, SerializeCommasFollowTheRootsLastChild) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // settings always gets its comma; the last array section none.
      {"{\"settings\":{\"a\":\"b\"},\"nodes\":[]}",
       "{\n    \"settings\":{\"a\":\"b\"},\n    \"nodes\":\n    [\n    ]\n}"},
      {"{\"nodes\":[],\"settings\":{}}",
       "{\n    \"nodes\":\n    [\n    ],\n    \"settings\":{},\n}"},
      {"{\"rmbmenu\":[]}", "{\n    \"rmbmenu\":\n    [\n    ],\n}"},
      // An unknown last child is not written, but the section before it
      // still counts as not being the last child.
      {"{\"nodes\":[],\"other\":\"x\"}", "{\n    \"nodes\":\n    [\n    ],\n}"},
      {"{}", "{\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Serialized(*Parsed(c.text)), c.expected);
  }
}

TEST(VelPDMDHDatum, InitialMapRoundTripsByteForByte) {
  InitialMapArgs args;
  args.name = "Say \\\"hi\\\" \\\\ now";  // already escaped, as the map holds it
  const std::string compact = Compact(InitialMapText(args));
  ASSERT_EQ(compact, CompactInitialMapText(args));

  auto root = Parsed(compact);
  const std::string once = Compact(Serialized(*root));
  EXPECT_EQ(once, compact);
  EXPECT_EQ(Compact(Serialized(*Parsed(once))), compact);
  EXPECT_EQ(Text(root->FindChild("nodes")->GetChild(0)->GetMemberValue("name")), args.name);
}

// The compact writer must give what the layout writer followed by the
// compaction gives, also for texts set after parsing that hold an unbalanced
// quote or a trailing backslash (they change where the compaction sees
// quoted text, and so what of the layout it keeps).
TEST(VelPDMDHDatum, SerializeCompactIsTheCompactedLayout) {
  const std::string map =
      "{\"settings\":{\"format\":\"2\",\"error\":\"\"},\"nodes\":[{\"id\":\"1\",\"name\":\"a \\\"b\\\"\"},"
      "{\"id\":\"2\",\"name\":\"x\"}],\"rmbmenu\":[{\"id\":\"1\",\"rmbitems\":[{\"item\":\"6\"}]}],"
      "\"connections\":[{\"id\":\"1\",\"src\":\"1\",\"trg\":\"2\"}]}";
  const std::vector<std::string> settings = {
      "", "plain", "a\"b", "trailing\\", "\"", "two\"quotes\"", "line\nbreak and  spaces", "\\\"", "{[,:]}",
  };
  for (const std::string& value : settings) {
    SCOPED_TRACE(value);
    auto root = Parsed(map);
    root->FindChild("settings")->SetMemberValue("error", Bytes(value));
    root->FindChild("nodes")->GetChild(1)->GetValue() = Bytes(value);  // not written: a record's value
    root->FindChild("nodes")->GetChild(0)->SetMemberValue("name", Bytes(value));
    VelPDMDHString compact("stale");
    root->SerializeCompact(compact);
    EXPECT_EQ(Text(compact), Compact(Serialized(*root)));
  }
  auto untouched = Parsed(map);
  VelPDMDHString compact;
  untouched->SerializeCompact(compact);
  EXPECT_EQ(Text(compact), Compact(Serialized(*untouched)));
}

// Parsing keeps each list's items in the tree's text block; a later append
// must move them without losing any, whether the list is full or not.
TEST(VelPDMDHDatum, ParsedListsGrowLikeAppendedOnes) {
  std::string eleven = "{";
  for (int i = 0; i < 11; ++i) eleven += std::string(i ? "," : "") + "\"k" + std::to_string(i) + "\":\"v\"";
  eleven += "}";
  auto wide = Parsed("{\"r\":" + eleven + ",\"s\":{\"a\":\"1\",\"b\":\"2\"}}");
  VelPDMDHDatum* r = wide->FindChild("r");
  VelPDMDHDatum* s = wide->FindChild("s");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(s, nullptr);
  s->AddChild("c", "3");
  r->AddChild("k11", "v");
  for (int i = 0; i < 9; ++i) r->AddChild("more", "v");
  EXPECT_EQ(Shape(s), "s=(a=1,b=2,c=3)");
  ASSERT_EQ(r->GetNumChildren(), 21u);
  EXPECT_EQ(Text(r->GetChild(10)->GetKey()), "k10");
  EXPECT_EQ(Text(r->GetChild(11)->GetKey()), "k11");
}

// A parsed datum's key and value are ranges of the text until asked for as
// strings; changes through GetValue must be what lookups and the writer see.
TEST(VelPDMDHDatum, ParsedTextsChangeThroughGetValue) {
  auto root = Parsed("{\"nodes\":[{\"id\":\"1\",\"name\":\"old\"}]}");
  VelPDMDHDatum* record = root->FindChild("nodes")->GetChild(0);
  EXPECT_EQ(record->GetChild(1)->KeyView(), "name");
  EXPECT_EQ(record->GetChild(1)->ValueView(), "old");
  record->GetChild(1)->GetValue() = "new";
  record->GetChild(0)->GetValue() += "0";
  EXPECT_EQ(record->GetChild(1)->ValueView(), "new");
  EXPECT_EQ(root->FindChild("nodes")->FindElement("id", VelPDMDHString("10")), record);
  EXPECT_EQ(root->FindChild("nodes")->FindElement("id", VelPDMDHString("1")), nullptr);
  VelPDMDHString text;
  root->SerializeCompact(text);
  EXPECT_EQ(Text(text), "{\"nodes\":[{\"id\":\"10\",\"name\":\"new\"}]}");
}

// Datums of a tree may parse texts of their own, and a datum may parse
// twice; every text block must outlive the datums made in it (the
// sanitizers check the teardown).
TEST(VelPDMDHDatum, NestedAndRepeatedParsesTearDownCleanly) {
  auto root = Parsed("{\"a\":\"{\\\"x\\\":\\\"1\\\"}\",\"b\":[\"[]\"]}");
  VelPDMDHDatum* a = root->FindChild("a");
  ASSERT_NE(a, nullptr);
  a->GetValue() = "{\"inner\":[{\"id\":\"7\"}]}";
  a->Parse();
  EXPECT_EQ(Shape(a), "a=(inner=(=(id=7)))");
  a->GetValue() = "{\"again\":\"yes\"}";
  a->Parse();
  EXPECT_EQ(Shape(a), "a=(inner=(=(id=7)),again=yes)");
  root->FindChild("b")->GetChild(0)->Parse();
  EXPECT_EQ(Shape(root->FindChild("b")), "b=(=)");
  root.reset();
}

// Work kept from a tree (the map's lookups) holds only while the change
// count stands: every call that can change a datum must raise it, and no
// reading call may.
TEST(VelPDMDHDatum, ChangeCountRisesWithEveryChangeAndOnlyThen) {
  auto root = Parsed("{\"nodes\":[{\"id\":\"1\"}]}");
  VelPDMDHDatum* nodes = root->FindChild("nodes");
  const VelPDMDHDatum* first = nodes->GetChild(0);
  struct Step {
    const char* what;
    std::function<void()> call;
    bool changes;
  };
  const std::vector<Step> steps = {
      {"AddChild(key, text)", [&] { nodes->AddChild("a", "1"); }, true},
      {"AddChild(key, string)", [&] { nodes->AddChild("b", VelPDMDHString("2")); }, true},
      {"AddChild(datum)", [&] { nodes->AddChild(new VelPDMDHDatum("c", "3")); }, true},
      {"SetMemberValue", [&] { nodes->SetMemberValue("a", "4"); }, true},
      {"GetValue", [&] { nodes->GetChild(0)->GetValue(); }, true},
      {"Parse", [&] { VelPDMDHDatum("x", "{}").Parse(); }, true},
      {"destruction", [&] { VelPDMDHDatum("x", ""); }, true},
      {"lookups", [&] { nodes->FindElement("id", VelPDMDHString("1")); root->FindChild("nodes"); }, false},
      {"const texts", [&] { first->GetValue(); first->GetKey(); }, false},
      {"views and members", [&] { nodes->GetChild(1)->ValueView(); nodes->GetMemberValue("a"); }, false},
      {"writing", [&] { VelPDMDHString out; root->SerializeCompact(out); root->Serialize(out); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const unsigned long long before = VelPDMDHDatum::ChangeCount();
    step.call();
    EXPECT_EQ(VelPDMDHDatum::ChangeCount() != before, step.changes);
  }
}

}  // namespace
