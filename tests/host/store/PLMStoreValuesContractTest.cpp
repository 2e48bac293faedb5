// The contract on values that every PLM database backend keeps: texts of
// any characters come back exactly as they went in, wherever they are kept,
// and large files and meshes go in and out whole.
#include "PLMStoreBackends.h"
#include "PLMStoreObjects.h"

#include "VelPLMStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

template <class Backend>
class PLMStoreValuesContractTest : public PLMStoreFixture<Backend> {};

TYPED_TEST_SUITE(PLMStoreValuesContractTest, PLMStoreBackends);

TYPED_TEST(PLMStoreValuesContractTest, TextsComeBackExactlyWhereverTheyAreKept) {
  // Guards against texts escaped, folded, cut or re-encoded on their way in
  // or out: quotes and backslashes taken for syntax, wildcards taken for
  // patterns, characters beyond ASCII changed, long values cut.
  std::string longText;
  for (int i = 0; longText.size() < 1024 * 1024; ++i) longText += "line " + std::to_string(i) + " \xE2\x80\x94 ";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"quotes", "O'Neil said \"it's\" '' \"\""},
      {"backslashes", "C:\\maps\\new\\n\\\\ \\' \\\" end\\"},
      {"wildcards", "50% of a_b %_% [x] *?"},
      {"SQL", "'); DROP TABLE objects; --"},
      {"non-ASCII", "\xC3\x89querre \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x94\xA9 \xD0\x96 Bru\xCC\x88ke"},
      {"control characters", "tab\there\r\nnew line\x01\x7F"},
      {"a megabyte", longText},
  };
  VelPLMStore& store = this->Store();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A type, like every name that a database keeps as a key, is short.
    const std::string type = c.text.size() < 1000 ? c.text : std::string("DmLongText");
    std::string id, doc, stamp;
    ASSERT_EQ(store.CreateObject(type, {{"name", c.text}, {"title", ""}}, id), S_OK) << store.LastError();
    ASSERT_EQ(store.SetAttributes(id, {{"description", c.text}}, stamp), S_OK) << store.LastError();
    ASSERT_EQ(store.CreateDocument({{"name", c.text}}, c.text, c.text, doc), S_OK) << store.LastError();
    ASSERT_EQ(store.SetSetting(VelPLMSettings::kCollaborativeSpace, c.text), S_OK) << store.LastError();
    ASSERT_EQ(store.AddPerson({"login " + std::to_string(id.size()) + id, c.text, c.text}), S_OK);

    VelPLMObjectInfo info;
    ASSERT_EQ(store.GetObjectInfo(id, info), S_OK);
    EXPECT_EQ(info.type, type);
    std::string value;
    ASSERT_EQ(store.GetAttribute(id, "name", value), S_OK);
    EXPECT_EQ(value, c.text);
    VelPLMAttributes attributes;
    ASSERT_EQ(store.GetAttributes(id, attributes), S_OK);
    EXPECT_EQ(attributes, (VelPLMAttributes{{"description", c.text},
                                            {"external_id", ""},
                                            {"name", c.text},
                                            {"revision", ""},
                                            {"title", ""}}));
    std::string fileName, bytes;
    ASSERT_EQ(store.GetDocumentFile(doc, fileName, bytes), S_OK);
    EXPECT_EQ(fileName, c.text);
    EXPECT_EQ(bytes, c.text);
    ASSERT_EQ(store.GetSetting(VelPLMSettings::kCollaborativeSpace, value), S_OK);
    EXPECT_EQ(value, c.text);
    VelPLMPerson person;
    ASSERT_EQ(store.GetPerson("login " + std::to_string(id.size()) + id, person), S_OK);
    EXPECT_EQ(person.name, c.text);
    EXPECT_EQ(person.picture, c.text);

    // Found by its exact name, and by nothing else. Search patterns are
    // short: SQLite refuses those above 50,000 bytes.
    if (c.text.size() > 10000) continue;
    VelPLMSearch query;
    query.type = type;
    query.attribute = "name";
    query.pattern = VelPLMLikeEscape(c.text, '\\');
    query.escape = '\\';
    std::vector<std::string> ids;
    ASSERT_EQ(store.Search(query, ids), S_OK) << store.LastError();
    EXPECT_EQ(ids, std::vector<std::string>{id});
    query.pattern += "_";
    ASSERT_EQ(store.Search(query, ids), S_OK) << store.LastError();
    EXPECT_TRUE(ids.empty());
  }
}

TYPED_TEST(PLMStoreValuesContractTest, LargeFilesAndMeshesGoInAndOutWhole) {
  // Guards against a large value cut, padded or reordered where it is
  // written or read in pieces.
  VelPLMStore& store = this->Store();
  std::string big(24 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::string doc, stamp;
  ASSERT_EQ(store.CreateDocument({}, "ConceptMap_big.txt", "small at first", doc), S_OK);
  ASSERT_EQ(store.Reserve(doc, "ann"), S_OK);
  ASSERT_EQ(store.PutBack(doc, "ann", big, true, stamp), S_OK) << store.LastError();
  std::string name, bytes, read;
  ASSERT_EQ(store.GetDocumentState(doc, name, bytes, read), S_OK) << store.LastError();
  EXPECT_TRUE(bytes == big) << "the file came back as " << bytes.size() << " other bytes";
  EXPECT_EQ(read, stamp);
  std::string streamed;
  ASSERT_EQ(store.StreamDocumentState(doc,
                                      [&](const char* piece, std::size_t size) {
                                        streamed.append(piece, size);
                                        return S_OK;
                                      },
                                      name, read),
            S_OK);
  EXPECT_TRUE(streamed == big) << "the stream gave " << streamed.size() << " other bytes";

  // A mesh of a million triangles, some 24 MB.
  VelPLMMesh mesh;
  const std::uint32_t side = 708;
  for (std::uint32_t y = 0; y <= side; ++y)
    for (std::uint32_t x = 0; x <= side; ++x) mesh.vertices.insert(mesh.vertices.end(), {float(x), float(y), 0.5f * x});
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const std::uint32_t corner = y * (side + 1) + x;
      mesh.indices.insert(mesh.indices.end(), {corner, corner + 1, corner + side + 1, corner + 1, corner + side + 2,
                                               corner + side + 1});
    }
  }
  std::string rep, first, second;
  ASSERT_EQ(store.CreateRepresentation("DmShape", {}, "VelPart", true, rep), S_OK);
  ASSERT_EQ(store.SaveRepresentation(rep, mesh, first), S_OK) << store.LastError();
  ASSERT_EQ(store.SaveRepresentationAgain(rep, second), S_OK);
  VelPLMMesh current, kept;
  ASSERT_EQ(store.GetRepresentationContent(rep, current), S_OK) << store.LastError();
  EXPECT_TRUE(current == mesh);
  VelPLMIteration iteration;
  ASSERT_EQ(store.GetIteration(first, iteration, kept), S_OK) << store.LastError();
  EXPECT_TRUE(kept == mesh);
}

}  // namespace
