// What the tool does with bad input: a one-line error that names what was
// wrong, a non-zero exit, and the database and the map document as they
// were.
#include "ToolTestFixture.h"

#include "VelIPLMComponent.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Each test starts from one product, "bracket", whose map has two nodes and a single comment on
// node 1. The expected errors below carry these numbers, so a change in SetUp changes them too.
class BadInputTest : public DesignmapToolTest {
 protected:
  void SetUp() override {
    DesignmapToolTest::SetUp();
    MakeBracket();
    Ok({"point", "bracket", "--title", "First cut"});
    Ok({"comment", "add", "bracket", "1", "Too thin."});
  }

  // Runs args; expects exit code and exactly the line "designmap: "
  // followed by error (and, when given, the hint after a blank) on
  // standard error, nothing on standard output, and the database as it
  // was. An error that holds kReason is known only up to there: a reason
  // from below the tool follows.
  void ExpectRefused(const std::vector<std::string>& args, int exitCode, const std::string& error,
                     const std::string& hint = std::string(), const std::string& user = "ada") {
    // Taken before the run and compared at the end, so a command that reports its error but has
    // already written something still fails the test.
    const std::string before = Snapshot();
    const ToolResult result = Run(args, user);
    EXPECT_EQ(result.exitCode, exitCode);
    EXPECT_EQ(result.out, "");
    std::string line = "designmap: " + error;
    if (!hint.empty()) line += " " + hint;
    // The marker cuts the expected line: what stands before it must open the actual error, and
    // everything after it, a hint included, goes unchecked.
    const std::size_t reason = line.find(kReason);
    if (reason != std::string::npos) {
      EXPECT_EQ(result.err.rfind(line.substr(0, reason), 0), 0u) << result.err;
      // The first newline must also be the last character, which keeps the error to one line even
      // where its end is not known.
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    } else {
      EXPECT_EQ(result.err, line + "\n");
    }
    EXPECT_EQ(Snapshot(), before);
  }

  // A control character, so that it does not collide with the wording of a message. Handed to
  // Catalog in place of the reason, it shows where the unknown part begins.
  static constexpr const char* kReason = "\x01";
};

// A binary STL that announces more triangles than it holds.
std::string TruncatedStl() {
  // A binary STL has an 80-byte header, a 4-byte count and 50 bytes per triangle. Twelve triangles
  // need 684 bytes and this one ends after 134. The blank header also keeps it from opening with
  // "solid", the mark of a text STL.
  std::string bytes(80, ' ');
  const std::uint32_t count = 12;
  bytes.append(reinterpret_cast<const char*>(&count), 4);
  bytes.append(50, '\0');  // one triangle of the twelve
  return bytes;
}

TEST_F(BadInputTest, NamesWhatIsWrongAndChangesNothing) {
  // Only the name is made; no file is written under it.
  const std::string missing = dir.File("missing.stl");
  const std::string truncated = dir.File("cut.stl");
  const std::string text = dir.File("notes.stl");
  WriteFile(truncated, TruncatedStl());
  WriteFile(text, "these are notes, not a mesh\n");
  const std::string folder = dir.File("shapes");
  // The file inside is there to make the path a folder; the case below passes the folder itself as
  // the shape.
  WriteFile(folder + "/readme.txt", "x");

  struct Case {
    const char* what;
    std::vector<std::string> args;
    // 2 is expected where an argument cannot be read as a node number, 1 where the arguments are
    // well formed but name something absent or unusable.
    int exitCode;
    std::string error;
    std::string hint;
    std::string user = "ada";
  };
  // The cases share one database, and each must leave it as it was, so none depends on those
  // before it. "pump" serves both as the unknown product and as a new one whose adding must fail
  // without leaving a trace.
  const Case cases[] = {
      {"unknown product", {"map", "show", "pump"}, 1, Catalog("Tool.Error.UnknownProduct", {"pump"}),
       Catalog("Tool.Hint.ListProducts")},
      {"unknown node", {"map", "node", "bracket", "7"}, 1, Catalog("Tool.Error.UnknownNode", {"7", "bracket", "2"}),
       Catalog("Tool.Hint.ShowMap", {"bracket"})},
      {"comment on an unknown node", {"comment", "add", "bracket", "3", "Hello"}, 1,
       Catalog("Tool.Error.UnknownNode", {"3", "bracket", "2"}), Catalog("Tool.Hint.ShowMap", {"bracket"})},
      {"node number that is no number", {"comment", "add", "bracket", "one", "Hello"}, 2,
       Catalog("Tool.Error.NotANumber", {Catalog("Tool.Word.Node"), "one"}), ""},
      {"negative node number", {"map", "open", "bracket", "-1", dir.File("x.stl")}, 2,
       Catalog("Tool.Error.NotANumber", {Catalog("Tool.Word.Node"), "-1"}), ""},
      {"unknown comment", {"comment", "edit", "bracket", "5", "Changed"}, 1,
       Catalog("Tool.Error.UnknownComment", {"5", "bracket", "1"}), Catalog("Tool.Hint.ShowMap", {"bracket"})},
      {"missing shape file", {"product", "edit", "bracket", "--shape", missing}, 1,
       Catalog("Tool.Error.NoShapeFile", {missing}), ""},
      {"shape file that is a folder", {"product", "add", "pump", "--shape", folder}, 1,
       Catalog("Tool.Error.ShapeFileNotAFile", {folder}), ""},
      {"truncated STL", {"product", "edit", "bracket", "--shape", truncated}, 1,
       Catalog("Tool.Error.ShapeFileNotAMesh", {truncated, kReason}), ""},
      {"STL that is not a mesh", {"product", "add", "pump", "--shape", text}, 1,
       Catalog("Tool.Error.ShapeFileNotAMesh", {text, kReason}), ""},
      {"user outside the people directory", {"comment", "add", "bracket", "1", "Hello"}, 1,
       Catalog("Tool.Error.UnknownPerson", {"bob"}), Catalog("Tool.Hint.AddPerson", {"bob"}), "bob"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since the checks in ExpectRefused have the same source
    // lines for all of them.
    SCOPED_TRACE(c.what);
    ExpectRefused(c.args, c.exitCode, c.error, c.hint, c.user);
  }
}

TEST_F(BadInputTest, ADatabaseFileThatIsMissingOrNoDatabaseIsLeftAsItWas) {
  const std::string missing = dir.File("elsewhere.db");
  ToolResult result = Run({"--db", missing, "product", "list"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "designmap: " + Catalog("Tool.Error.NoDatabase", {missing}) + " " +
                            Catalog("Tool.Hint.RunInit") + "\n");
  // SQLite by default creates a missing file on opening, so a mistyped path could otherwise leave
  // an empty database behind.
  EXPECT_FALSE(FileExists(missing));

  // Two kinds of junk: a text shorter than SQLite's 100-byte file header, and a file long enough
  // to hold a header but filled with one repeated byte.
  for (const std::string& bytes : {std::string("not a database at all, just words"), std::string(5000, '\x7f')}) {
    const std::string junk = dir.File("junk.db");
    WriteFile(junk, bytes);
    result = Run({"--db", junk, "map", "show", "bracket"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("designmap: " + Catalog("Tool.Error.DatabaseUnusable", {""}), 0), 0u) << result.err;
    EXPECT_NE(result.err.find(junk), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(junk), bytes);
    // SQLite puts its write-ahead log beside the database under this suffix; finding one would
    // mean the tool had begun to work on the file.
    EXPECT_FALSE(FileExists(junk + "-wal"));
  }
}

TEST_F(BadInputTest, ALockedDatabaseIsReportedAfterTheWait) {
  const std::string before = Snapshot();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Database().c_str(), &db), SQLITE_OK);
  // IMMEDIATE takes the write lock at once, whereas a plain BEGIN would take none until the first
  // statement that needs it, and the tool's comment would go through.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const ToolResult result = Run({"comment", "add", "bracket", "1", "Hello"});
  // Released before the checks, so that the closing snapshot does not meet the test's own lock.
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.rfind("designmap: " + Catalog("Tool.Error.DatabaseUnusable", {""}), 0), 0u) << result.err;
  EXPECT_NE(result.err.find("locked"), std::string::npos) << result.err;
  EXPECT_EQ(Snapshot(), before);
}

// The map is checked out within this process as grace, then the tool is run as other processes by
// its default user. Each changing command must be refused with the same error and hint and leave
// the database untouched.
TEST_F(BadInputTest, AMapHeldByAnotherUserRefusesEveryChangeBeforeItIsMade) {
  // Guards against a design point whose shape iteration is saved before
  // the map's save is refused.
  {
    // This process is grace, who holds the map document as she changes it.
    ASSERT_EQ(VelPLMSession::Get().Open(Database()), S_OK);
    ASSERT_EQ(VelPLMSession::Get().SetCurrentUser("grace"), S_OK);
    VelPLMFixture fixture;
    std::vector<VelPLMProductInfo> products;
    ASSERT_EQ(fixture.FindProducts("bracket", products), S_OK);
    VelIPLMComponent_var product;
    // Bind takes the product's id, which the search by title supplies; at(0) throws on an empty
    // result instead of reading past it.
    ASSERT_EQ(VelPLMSession::Get().Bind(products.at(0).id, product), S_OK);
    ASSERT_EQ(VelPDMDHMapDocumentServices::GetMapDocumentServices()->CheckOutMapDocument(product), S_OK);
    // The checkout stays in the database after the session closes, and nothing here gives it back,
    // so the map is held for the rest of the test.
    VelPLMSession::Get().Close();
  }
  // Changing the product is still allowed while its map is held. It gives the point command below
  // something new to record, so that the hold is what stands in its way.
  Ok({"product", "edit", "bracket", "--add", "tab"});
  const std::string error = Catalog("Tool.Error.MapHeldByOther", {"bracket"});
  const std::string hint = Catalog("Tool.Hint.WaitForHolder");
  ExpectRefused({"point", "bracket"}, 1, error, hint);
  ExpectRefused({"branch", "bracket", "--from", "1"}, 1, error, hint);
  ExpectRefused({"comment", "add", "bracket", "1", "Hello"}, 1, error, hint);
  ExpectRefused({"comment", "edit", "bracket", "1", "Changed"}, 1, error, hint);

  // Scripts get the same as a document.
  const ToolResult result = Run({"comment", "add", "bracket", "1", "Hello", "--json"});
  EXPECT_EQ(result.exitCode, 1);
  // With --json the error is read from standard output, which the plain runs above must leave
  // empty.
  const nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
  EXPECT_EQ(document["error"]["code"], "MapHeldByOther") << result.out;
  EXPECT_EQ(document["error"]["message"], error);
  // Reading the map still works.
  EXPECT_EQ(Json({"map", "show", "bracket"})["nodes"].size(), 2u);
}

}  // namespace
