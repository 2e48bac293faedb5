/*
 * Runs the tool as a given user and reads back what it stored. Commands pass from Json through Ok
 * and Run to RunTool, each step adding a check or a default. The readers StoredMap, StoredShape
 * and Snapshot open the one VelPLMSession of the test process for the length of a call, so they
 * cannot be nested in each other or called while a test holds that session open itself. Failures
 * are mostly recorded with EXPECT_, so a helper still returns a value after one. The free
 * functions at the end handle plain files.
 */
#include "ToolTestFixture.h"

#include "VelIPLMComponent.h"
#include "VelMsgCatalog.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The test process's own scratch folder: the map document services take it
// once per process, so it lasts as long as the process.
const std::string& ProcessScratch() {
  static TempDir scratch;
  return scratch.Path();
}

// The test process's session on the test's database, for one read.
class LibrarySession {
 public:
  // EXPECT_ and not ASSERT_, because ASSERT_ returns from the function and cannot be used in a
  // constructor. After a failed open the caller's read therefore still runs and may record further
  // failures.
  explicit LibrarySession(const std::string& database) {
    setenv("HSK_PRB_TMP", ProcessScratch().c_str(), 1);
    EXPECT_EQ(VelPLMSession::Get().Open(database), S_OK) << VelPLMSession::Get().LastError();
    EXPECT_EQ(VelPLMSession::Get().SetCurrentUser("reader"), S_OK);
  }
  ~LibrarySession() { VelPLMSession::Get().Close(); }
  LibrarySession(const LibrarySession&) = delete;
  LibrarySession& operator=(const LibrarySession&) = delete;
};

}  // namespace

void DesignmapToolTest::SetUp() {}

// Closes the session for a test that opened it directly and left early through an ASSERT_.
void DesignmapToolTest::TearDown() { VelPLMSession::Get().Close(); }

ToolProcess::Settings DesignmapToolTest::Settings(const std::string& user) const {
  // ToolProcess removes a variable whose value is empty, so a VelTemp from the developer's shell
  // does not reach the tool. The fixed TZ keeps local times independent of the machine.
  return {{"DESIGNMAP_DB", Database()},
          {"HSK_PRB_TMP", dir.File("scratch")},
          {"VelTemp", ""},
          {"DESIGNMAP_USER", user},
          {"NO_COLOR", "1"},
          {"TZ", "UTC"}};
}

ToolResult DesignmapToolTest::Run(const std::vector<std::string>& args, const std::string& user) {
  return RunTool(dir.Path(), args, Settings(user));
}

ToolResult DesignmapToolTest::Ok(const std::vector<std::string>& args, const std::string& user) {
  ToolResult result = Run(args, user);
  std::string line;
  // Rebuilds the command for the failure message: {"map", "show"} is reported as "designmap map
  // show".
  for (const std::string& arg : args) line += " " + arg;
  EXPECT_EQ(result.exitCode, 0) << "designmap" << line << "\n" << result.err;
  return result;
}

nlohmann::json DesignmapToolTest::Json(const std::vector<std::string>& args, const std::string& user) {
  std::vector<std::string> all = args;
  all.push_back("--json");
  const ToolResult result = Ok(all, user);
  // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
  // the next line reports together with the output.
  const nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << result.out;
  return document;
}

void DesignmapToolTest::MakeBracket() {
  Ok({"init"});
  Ok({"person", "add", "ada", "--name", "Ada Lovelace"});
  Ok({"person", "add", "grace", "--name", "Grace Hopper"});
  Ok({"product", "add", "bracket", "--sample", "bracket", "--title", "Wall bracket"});
}

std::string DesignmapToolTest::Catalog(const std::string& key, const std::vector<std::string>& parameters) {
  std::vector<VelUnicodeString> texts;
  for (const std::string& parameter : parameters) texts.emplace_back(parameter.c_str());
  // Without parameters a null pointer and the count 0 are passed. Otherwise texts owns the strings
  // until the message has been built.
  return VelMsgCatalog::BuildMessage(VelString("VelPLMNexavo"), VelString(key.c_str()),
                                     texts.empty() ? nullptr : texts.data(), static_cast<int>(texts.size()))
      .ToUTF8();
}

std::string DesignmapToolTest::StoredMap(const std::string& name, const std::string& database) {
  // Declared first and so destroyed last: the fixture and the product handle are released before
  // the session closes.
  LibrarySession session(database.empty() ? Database() : database);
  VelPLMFixture fixture;
  std::vector<VelPLMProductInfo> products;
  EXPECT_EQ(fixture.FindProducts(name, products), S_OK);
  // The name must match exactly one product. None or several fail the test here, which also keeps
  // products[0] from being read in an empty list.
  if (products.size() != 1) {
    ADD_FAILURE() << products.size() << " products are named " << name;
    return std::string();
  }
  VelIPLMComponent_var product;
  EXPECT_EQ(VelPLMSession::Get().Bind(products[0].id, product), S_OK);
  VelUnicodeString text, stamp;
  const HRESULT hr = VelPDMDHMapDocumentServices::GetMapDocumentServices()->ReadMapDocument(product, text, stamp);
  // S_FALSE is accepted beside S_OK; any other code fails the test.
  EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << hr;
  return text.ToUTF8();
}

nlohmann::json DesignmapToolTest::StoredMapJson(const std::string& name, const std::string& database) {
  const std::string text = StoredMap(name, database);
  // An empty text is not valid JSON, so a product without a map fails here, while StoredMap alone
  // returns it as empty.
  const nlohmann::json map = nlohmann::json::parse(text, nullptr, false);
  EXPECT_FALSE(map.is_discarded()) << text;
  return map;
}

VelTriangleMesh DesignmapToolTest::StoredShape(const std::string& name, const std::string& stamp) {
  LibrarySession session(Database());
  VelPLMFixture fixture;
  std::vector<VelPLMProductInfo> products;
  EXPECT_EQ(fixture.FindProducts(name, products), S_OK);
  VelTriangleMesh shape;
  if (products.size() != 1) {
    ADD_FAILURE() << products.size() << " products are named " << name;
    return shape;
  }
  // On a failure the test goes on with whatever shape holds, so the message carries the library's
  // own reason.
  EXPECT_EQ(fixture.GetProductShape(products[0].id, stamp, shape), S_OK) << fixture.LastError();
  return shape;
}

// Entries are written in the order the library lists them, without sorting, so a changed order
// also makes two snapshots differ. The text is meant for comparing, not for parsing.
std::string DesignmapToolTest::Snapshot() {
  LibrarySession session(Database());
  VelPLMStore& store = *VelPLMSession::Get().Store();
  VelPLMFixture fixture;
  std::ostringstream out;
  std::vector<VelPLMProductInfo> products;
  EXPECT_EQ(fixture.ListProducts(products), S_OK);
  for (const VelPLMProductInfo& product : products) {
    out << "product " << product.id << "\n";
    VelPLMAttributes attributes;
    EXPECT_EQ(store.GetAttributes(product.id, attributes), S_OK);
    for (const auto& attribute : attributes) out << "  " << attribute.first << "=" << attribute.second << "\n";
    VelPLMObjectInfo info;
    EXPECT_EQ(store.GetObjectInfo(product.id, info), S_OK);
    out << "  stamp " << info.stamp << "\n  shape " << product.shape << " " << product.shapeStamp << "\n";
    // A product without a shape has no iterations to ask for; its shape line is still written,
    // with an empty id.
    if (!product.shape.empty()) {
      std::vector<VelPLMIteration> iterations;
      EXPECT_EQ(store.ListIterations(product.shape, iterations), S_OK);
      for (const VelPLMIteration& iteration : iterations) {
        out << "  iteration " << iteration.stamp << (iteration.manual ? " manual" : "") << "\n";
      }
    }
    std::vector<std::string> documents;
    EXPECT_EQ(store.ListDocuments(product.id, documents), S_OK);
    for (const std::string& document : documents) {
      // Declared inside the loop, so nothing from the previous document is carried over when a
      // call fails.
      std::string fileName, bytes, stamp, holder;
      EXPECT_EQ(store.GetDocumentState(document, fileName, bytes, stamp), S_OK);
      EXPECT_EQ(store.GetReservation(document, holder), S_OK);
      // The quotes make a document that nobody holds show as held by ''. The file's bytes follow
      // unchanged, so a change of content shows even under the same stamp.
      out << "  document " << document << " " << fileName << " " << stamp << " held by '" << holder << "'\n"
          << bytes << "\n";
    }
  }
  std::vector<VelPLMPersonInfo> persons;
  EXPECT_EQ(fixture.ListPersons(persons), S_OK);
  for (const VelPLMPersonInfo& person : persons) {
    out << "person " << person.login << " " << person.name << " " << person.picture << "\n";
  }
  return out.str();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The folders must exist first, since opening an ofstream does not create them.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  // With an error code the check does not throw; a path that cannot be examined counts as absent.
  std::error_code error;
  return std::filesystem::exists(path, error);
}

std::pair<unsigned, unsigned> PngSize(const std::string& path) {
  const std::string bytes = ReadFile(path);
  // The 24 bytes cover the signature, the first chunk's length and type, and the two sizes at 16
  // and 20, so the reads below stay in range.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  auto number = [&](std::size_t at) {
    unsigned value = 0;
    // Most significant byte first: 00 00 01 2C gives 1 * 256 + 44 = 300. Without the cast, a byte
    // from 80 up could be negative as a char and set all the higher bits.
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return {number(16), number(20)};
}
