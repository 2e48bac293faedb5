// VelPLMCopyDatabase: a database file copied into the run's backend (a new
// file, or a schema on the server) and from there into a third database,
// which must then hold every row of the first, byte for byte.
#include "PLMStoreObjects.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include "VelPLMStore.h"
#include "VelPLMStoreCopy.h"
#include "VelPLMStoreOpen.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<VelPLMStore> OpenOrFail(const std::string& location) {
  std::unique_ptr<VelPLMStore> store;
  std::string error;
  EXPECT_EQ(VelPLMOpenStore(location, store, error), S_OK) << error;
  return store;
}

VelPLMMesh Mesh(float scale) {
  VelPLMMesh mesh;
  mesh.vertices = {0, 0, 0, scale, 0, 0, 0, scale, 0};
  mesh.indices = {0, 1, 2};
  return mesh;
}

// Every row of every table of the database file, each value with its type,
// rows sorted, by table; and the schema version under "". The change log,
// each database's own history, is not part of what a copy carries.
std::map<std::string, std::vector<std::string>> Dump(const std::string& path) {
  std::map<std::string, std::vector<std::string>> tables;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const auto each = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
    sqlite3_finalize(statement);
  };
  std::vector<std::string> names;
  each("SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_'"
       " AND name <> 'change_log'",
       [&](sqlite3_stmt* row) { names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(row, 0))); });
  each("PRAGMA user_version",
       [&](sqlite3_stmt* row) { tables[""].push_back(std::to_string(sqlite3_column_int(row, 0))); });
  static const char hex[] = "0123456789abcdef";
  for (const std::string& name : names) {
    // The table names come from the file's own catalogue.
    each("SELECT * FROM \"" + name + "\"", [&](sqlite3_stmt* row) {
      std::string text;
      for (int column = 0; column < sqlite3_column_count(row); ++column) {
        text += std::string(" ") + sqlite3_column_name(row, column) + "=";
        switch (sqlite3_column_type(row, column)) {
          case SQLITE_NULL:
            text += "NULL";
            break;
          case SQLITE_INTEGER:
            text += "i" + std::to_string(sqlite3_column_int64(row, column));
            break;
          case SQLITE_TEXT:
            text += "t'" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                                       static_cast<std::size_t>(sqlite3_column_bytes(row, column))) + "'";
            break;
          default: {
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(row, column));
            text += "x";
            for (int i = 0; i < sqlite3_column_bytes(row, column); ++i) {
              text.push_back(hex[bytes[i] >> 4]);
              text.push_back(hex[bytes[i] & 15]);
            }
          }
        }
      }
      tables[name].push_back(text);
    });
    std::sort(tables[name].begin(), tables[name].end());
  }
  sqlite3_close(db);
  return tables;
}

// A database with something of everything the PLM database keeps: objects
// and their attributes, a deleted object (keys with a gap), representations
// with iterations (manual, restored) sharing a content, an instance,
// documents with binary and empty files, a reservation taken over and
// recorded, one still held, links, persons and settings.
void Fill(VelPLMStore& store) {
  const ScopedEnv timeout("DESIGNMAP_RESERVATION_TIMEOUT", "0");
  const std::string product =
      MakeObject(store, "DmProduct", {{"name", "Bracket \"A\" 50%_\xC3\xA9"}, {"revision", "A"}});
  const std::string gone = MakeObject(store, "DmProduct", {{"name", "gone"}});
  ASSERT_EQ(store.DeleteObject(gone), S_OK);
  std::string stamp, shape, other, first, instance;
  ASSERT_EQ(store.SetAttributes(product, {{"maturity", "FROZEN"}, {"title", ""}}, stamp), S_OK);
  ASSERT_EQ(store.CreateRepresentation("DmShape", {{"name", "shape"}}, "VelPart", true, shape), S_OK);
  ASSERT_EQ(store.CreateRepresentation("DmShape", {}, "DmDrawing", false, other), S_OK);
  ASSERT_EQ(store.SaveRepresentation(shape, Mesh(1), first), S_OK);
  ASSERT_EQ(store.SaveRepresentation(shape, Mesh(2), stamp), S_OK);
  ASSERT_EQ(store.SaveRepresentation(other, Mesh(1), stamp), S_OK);  // shares Mesh(1)
  ASSERT_EQ(store.MakeIterationManual(first), S_OK);
  ASSERT_EQ(store.SaveRepresentation(shape, Mesh(3), stamp), S_OK);
  ASSERT_EQ(store.RestoreIteration(first), S_OK);
  ASSERT_EQ(store.AddRepresentationInstance(product, shape, instance), S_OK);
  std::string map, notes;
  ASSERT_EQ(store.CreateDocument({{"name", "map"}}, "ConceptMap_1.txt", std::string("{\0\x01\xFF}", 5), map), S_OK);
  ASSERT_EQ(store.CreateDocument({}, "notes.txt", "", notes), S_OK);
  ASSERT_EQ(store.AttachDocument(product, map), S_OK);
  ASSERT_EQ(store.AttachDocument(product, notes), S_OK);
  ASSERT_EQ(store.Reserve(map, "ann"), S_OK);
  ASSERT_EQ(store.PutBack(map, "ann", std::string("{\"ann\":\0}", 9), false, stamp), S_OK);
  ASSERT_EQ(store.Reserve(map, "bob"), S_OK);  // taken over: timed out at once
  ASSERT_EQ(store.Reserve(notes, "carl"), S_OK);
  ASSERT_EQ(store.AddPerson({"ann", "Ann \xC3\x98", std::string("\x89PNG\0", 5)}), S_OK);
  ASSERT_EQ(store.AddPerson({"bob", "Bob", ""}), S_OK);
  ASSERT_EQ(store.SetSetting(VelPLMSettings::kSecurityRole, "Author"), S_OK);
  ASSERT_EQ(store.SetSetting(VelPLMSettings::kCollaborativeSpace, "Team's \"space\""), S_OK);
}

TEST(PLMStoreCopyTest, ACopyThereAndBackKeepsEveryRowAndTheCopiesGoOnWorking) {
  TempDir dir;
  const std::string source = dir.File("source.db");
  {
    auto store = OpenOrFail(source);
    ASSERT_NE(store, nullptr);
    Fill(*store);
  }
  TempDir middleDir;
  const std::string middle = TestDatabaseLocation(middleDir);
  const std::string back = dir.File("back.db");
  VelPLMCopyCounts counts;
  std::string error;
  ASSERT_EQ(VelPLMCopyDatabase(source, middle, counts, error), S_OK) << error;
  const VelPLMCopyCounts expected = {{"objects", 5},        {"attributes", 26},      {"contents", 3},
                                     {"representations", 2}, {"rep_instances", 1},    {"iterations", 2},
                                     {"documents", 2},       {"document_files", 2},   {"document_links", 2},
                                     {"reservation_takeovers", 1}, {"persons", 2},    {"settings", 2}};
  EXPECT_EQ(counts, expected);
  ASSERT_EQ(VelPLMCopyDatabase(middle, back, counts, error), S_OK) << error;
  EXPECT_EQ(counts, expected);
  const auto before = Dump(source);
  EXPECT_EQ(Dump(back), before);

  // A copy goes into a new database only, and then changes nothing.
  EXPECT_EQ(VelPLMCopyDatabase(source, back, counts, error), E_FAIL);
  EXPECT_NE(error.find("new database only"), std::string::npos) << error;
  EXPECT_EQ(Dump(back), before);
  EXPECT_EQ(VelPLMCopyDatabase(source, source, counts, error), E_FAIL);
  EXPECT_NE(error.find("the same database"), std::string::npos) << error;

  // Each copy goes on where the source was: new stamps after the copied
  // ones, new rows after the copied keys, the held reservation still held.
  for (const std::string& location : {middle, back}) {
    SCOPED_TRACE(location);
    auto store = OpenOrFail(location);
    ASSERT_NE(store, nullptr);
    const std::vector<std::string> products = ObjectsOfType(*store, "DmProduct");
    ASSERT_EQ(products.size(), 1u);
    std::string stamp, added, doc;
    ASSERT_EQ(store->SetAttributes(products[0], {{"name", "after"}}, stamp), S_OK) << store->LastError();
    std::vector<std::string> docs;
    ASSERT_EQ(store->ListDocuments(products[0], docs), S_OK);
    ASSERT_EQ(docs.size(), 2u);
    for (const std::string& id : docs) EXPECT_LT(StoredStamp(*store, id), stamp);
    EXPECT_EQ(store->Reserve(docs[1], "dora"), VEL_E_PLM_RESERVED_BY_OTHER);
    ASSERT_EQ(store->CreateDocument({}, "later.txt", "x", doc), S_OK) << store->LastError();
    ASSERT_EQ(store->AttachDocument(products[0], doc), S_OK) << store->LastError();
    ASSERT_EQ(store->ListDocuments(products[0], docs), S_OK);
    EXPECT_EQ(docs.back(), doc);
    added = MakeObject(*store, "DmProduct", {{"name", "added"}});
    EXPECT_EQ(ObjectsOfType(*store, "DmProduct"), (std::vector<std::string>{products[0], added}));
  }
}

}  // namespace
