// VelPLMPostgresStore: what it keeps on the server, read past it, and how it
// copes with a server that refuses it, loses its connection, or holds a
// schema it must not touch. Each test works in a schema of its own on the
// test server (TestDatabase.h); the behaviour every backend shares is in the
// contract suites.
#include "ScopedEnv.h"
#include "TempDir.h"
#include "TestDatabase.h"

#include "VelPLMPostgresStore.h"
#include "VelPLMStore.h"
#include "VelPLMStoreOpen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::unique_ptr<VelPLMStore> OpenOrFail(const std::string& location) {
  std::unique_ptr<VelPLMStore> store;
  std::string error;
  EXPECT_EQ(VelPLMOpenStore(location, store, error), S_OK) << error;
  return store;
}

std::string MakeObject(VelPLMStore& store, const std::string& name) {
  std::string id;
  EXPECT_EQ(store.CreateObject("DmProduct", {{"name", name}}, id), S_OK) << store.LastError();
  return id;
}

std::string NameOf(VelPLMStore& store, const std::string& id) {
  std::string name;
  EXPECT_EQ(store.GetAttribute(id, "name", name), S_OK) << store.LastError();
  return name;
}

std::vector<std::string> AllProducts(VelPLMStore& store) {
  VelPLMSearch query;
  query.type = "DmProduct";
  query.attribute = "name";
  query.pattern = "%";
  std::vector<std::string> ids;
  EXPECT_EQ(store.Search(query, ids), S_OK) << store.LastError();
  return ids;
}

// The part of a test schema's URI that names its schema ("options=...").
std::string SchemaOption(const std::string& location) {
  const std::size_t at = location.find("options=");
  return at == std::string::npos ? std::string() : location.substr(at);
}

std::string With(const std::string& uri, const std::string& parameter) {
  return uri + (uri.find('?') == std::string::npos ? "?" : "&") + parameter;
}

// A name no other connection of the test server has.
std::string UniqueName(const char* prefix) {
  std::random_device random;
  return prefix + std::to_string(random()) + std::to_string(random());
}

TEST(VelPLMPostgresStoreTest, MakesTheSchemaInAnEmptyOneAndKeepsDataAcrossReopening) {
  TempDir dir;
  const std::string location = TestDatabaseLocation(dir);
  std::string id;
  {
    auto store = OpenOrFail(location);
    ASSERT_NE(store, nullptr);
    id = MakeObject(*store, "kept");
  }
  auto store = OpenOrFail(location);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(NameOf(*store, id), "kept");
  TestServerConnection raw(location);
  EXPECT_EQ(raw.Value("SELECT version FROM schema_version"), std::to_string(VelPLMPostgresStore::SchemaVersion()));
}

TEST(VelPLMPostgresStoreTest, RefusesASchemaItMustNotTouchAndLeavesItAsItWas) {
  struct Case {
    const char* what;
    std::vector<const char*> before;  // made in the schema first, past the store
    const char* refusal;              // in the message
    const char* check;                // gives the same value before and after the refused open
  };
  const Case cases[] = {
      {"a newer schema version",
       {"CREATE TABLE schema_version (id integer PRIMARY KEY, version integer NOT NULL)",
        "INSERT INTO schema_version VALUES (1, 99)"},
       "newer than this program's",
       "SELECT string_agg(c.relname || ':' || (SELECT version FROM schema_version)::text, ',')"
       " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
       " WHERE n.nspname = current_schema() AND c.relkind = 'r'"},
      {"another program's tables",
       {"CREATE TABLE orders (id integer)"},
       "another program (schema test_",
       "SELECT string_agg(c.relname, ',') FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
       " WHERE n.nspname = current_schema()"},
      {"a PLM schema version with tables missing",
       {"CREATE TABLE schema_version (id integer PRIMARY KEY, version integer NOT NULL)",
        "INSERT INTO schema_version VALUES (1, 4)", "CREATE TABLE objects (id text)"},
       "is not a PLM database of schema version 4",
       "SELECT string_agg(c.relname, ',' ORDER BY c.relname) FROM pg_class c JOIN pg_namespace n"
       " ON n.oid = c.relnamespace WHERE n.nspname = current_schema()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string location = TestDatabaseLocation(dir);
    TestServerConnection raw(location);
    for (const char* sql : c.before) ASSERT_TRUE(raw.Run(sql)) << raw.Error();
    const std::string before = raw.Value(c.check);
    std::unique_ptr<VelPLMStore> store;
    std::string error;
    EXPECT_EQ(VelPLMOpenStore(location, store, error), E_FAIL);
    EXPECT_EQ(store, nullptr);
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    EXPECT_NE(error.find("PLM database designmap on "), std::string::npos) << error;
    EXPECT_EQ(raw.Value(c.check), before);
  }
}

TEST(VelPLMPostgresStoreTest, AServerThatCannotBeUsedIsOneClearLineWithoutThePassword) {
  // Guards against a password shown in a message, and against a failure to
  // connect that does not say where or why.
  TempDir dir;
  const std::string location = TestDatabaseLocation(dir);
  const char* tcp = std::getenv("DESIGNMAP_TEST_PG_TCP_URI");
  ASSERT_NE(tcp, nullptr) << "scripts/pg-test-server sets DESIGNMAP_TEST_PG_TCP_URI";
  const std::string network = With(tcp, SchemaOption(location));
  dir.Write("empty-passwords", "");
  ASSERT_EQ(chmod(dir.File("empty-passwords").c_str(), 0600), 0);
  const std::string secret = "Sekr1t-pa55word";
  struct Case {
    const char* what;
    std::string location;
    const char* passwordSetting;  // PGPASSWORD, or null
    bool ownPasswordFile;         // PGPASSFILE an empty file instead of the test server's
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"no server on the socket", "postgresql:///designmap?host=" + dir.Path() + "&port=5999", nullptr, false,
       {"cannot connect", dir.Path(), "5999"}},
      {"an unknown login", With(location, "user=nobody_here"), nullptr, false,
       {"cannot connect", "nobody_here", "does not exist"}},
      {"a wrong password", network, secret.c_str(), true, {"cannot connect", "password authentication failed"}},
      {"a password in the URI", "postgresql://ann:" + secret + "@127.0.0.1:1/designmap", nullptr, false,
       {"password file"}},
      {"a password as a parameter", "postgresql://127.0.0.1:1/designmap?password=" + secret, nullptr, false,
       {"password file"}},
      {"not a URI libpq reads", "postgresql://[::1/designmap", nullptr, false, {"not a valid connection URI"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedEnv password("PGPASSWORD", c.passwordSetting);
    const ScopedEnv file("PGPASSFILE",
                         c.ownPasswordFile ? dir.File("empty-passwords").c_str() : std::getenv("PGPASSFILE"));
    std::unique_ptr<VelPLMStore> store;
    std::string error;
    EXPECT_EQ(VelPLMOpenStore(c.location, store, error), E_FAIL);
    EXPECT_EQ(error.rfind("PLM database ", 0), 0u) << error;
    for (const std::string& part : c.said) EXPECT_NE(error.find(part), std::string::npos) << error;
    EXPECT_EQ(error.find(secret), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // The password file of the test server lets the same URI in.
  auto store = OpenOrFail(network);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(NameOf(*store, MakeObject(*store, "over the network")), "over the network");
}

TEST(VelPLMPostgresStoreTest, ALostConnectionUndoesItsTransactionAndTheNextOperationConnectsAgain) {
  // Guards against half a change stored when the connection goes, and
  // against a store that stays broken until the process is restarted.
  TempDir dir;
  const std::string name = UniqueName("lost_");
  const std::string location = With(TestDatabaseLocation(dir), "application_name=" + name);
  auto store = OpenOrFail(location);
  ASSERT_NE(store, nullptr);
  TestServerConnection admin(location);
  const auto cut = [&] {
    // Waits until the store's server process is gone.
    EXPECT_EQ(admin.Value("SELECT count(pg_terminate_backend(pid, 10000)) FROM pg_stat_activity"
                          " WHERE application_name = $1 AND pid <> pg_backend_pid()",
                          {name}),
              "1");
  };
  const std::string kept = MakeObject(*store, "kept");

  const HRESULT hr = store->Atomically([&]() -> HRESULT {
    std::string id, stamp;
    EXPECT_EQ(store->CreateObject("DmProduct", {{"name", "gone"}}, id), S_OK);
    EXPECT_EQ(store->SetAttributes(kept, {{"name", "changed"}}, stamp), S_OK);
    cut();
    return store->SetAttributes(kept, {{"title", "never"}}, stamp);
  });
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_NE(store->LastError().find("connection to the server was lost"), std::string::npos) << store->LastError();
  EXPECT_NE(store->LastError().find("designmap on "), std::string::npos) << store->LastError();
  EXPECT_EQ(AllProducts(*store), std::vector<std::string>{kept});
  EXPECT_EQ(NameOf(*store, kept), "kept");

  // Cut while idle: the next operation finds out at its first statement,
  // connects again and runs as if nothing happened.
  cut();
  std::string stamp;
  EXPECT_EQ(store->SetAttributes(kept, {{"name", "after"}}, stamp), S_OK) << store->LastError();
  EXPECT_EQ(NameOf(*store, kept), "after");
}

TEST(VelPLMPostgresStoreTest, AReservationOfAnotherMachineGoesOnlyWhenOlderThanTheDefaultTimeout) {
  // Guards against a holder on another machine judged gone because a process
  // of its id does not run here.
  const ScopedEnv timeout("DESIGNMAP_RESERVATION_TIMEOUT", nullptr);
  TempDir dir;
  const std::string location = TestDatabaseLocation(dir);
  auto store = OpenOrFail(location);
  ASSERT_NE(store, nullptr);
  TestServerConnection raw(location);
  const struct {
    const char* age;
    HRESULT expected;
  } cases[] = {{"599", VEL_E_PLM_RESERVED_BY_OTHER}, {"601", S_OK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    std::string doc;
    ASSERT_EQ(store->CreateDocument({}, "ConceptMap_1.txt", "v1", doc), S_OK);
    ASSERT_EQ(store->Reserve(doc, "ann"), S_OK);
    ASSERT_TRUE(raw.Run("UPDATE documents SET holder_machine = 'elsewhere.example', holder_pid = 2147483647,"
                        " reserved_at = reserved_at - $1::bigint * 1000000 WHERE id = $2",
                        {c.age, doc}))
        << raw.Error();
    EXPECT_EQ(store->Reserve(doc, "bob"), c.expected) << store->LastError();
    std::vector<VelPLMTakeover> takeovers;
    ASSERT_EQ(store->ListTakeovers(doc, takeovers), S_OK);
    ASSERT_EQ(takeovers.size(), c.expected == S_OK ? 1u : 0u);
    if (!takeovers.empty()) {
      EXPECT_EQ(takeovers[0].reason, VelPLMTakeoverReason::TimedOut);
      EXPECT_EQ(takeovers[0].from.machine, "elsewhere.example");
      EXPECT_EQ(takeovers[0].from.pid, 2147483647);
    }
  }
}

TEST(VelPLMPostgresStoreTest, EqualContentsAreStoredOnceAndGoWithTheirLastHolder) {
  // Guards against a save of unchanged content that stores another copy,
  // and against a copy that stays when no state holds it any more.
  TempDir dir;
  const std::string location = TestDatabaseLocation(dir);
  auto store = OpenOrFail(location);
  ASSERT_NE(store, nullptr);
  TestServerConnection raw(location);
  const auto contents = [&] { return raw.Value("SELECT count(*) FROM contents"); };
  VelPLMMesh one, two;
  one.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  one.indices = {0, 1, 2};
  two = one;
  two.vertices[0] = 5;
  std::string a, b, first, stamp;
  ASSERT_EQ(store->CreateRepresentation("DmShape", {}, "VelPart", true, a), S_OK);
  ASSERT_EQ(store->CreateRepresentation("DmShape", {}, "VelPart", true, b), S_OK);
  ASSERT_EQ(store->SaveRepresentation(a, one, first), S_OK);
  EXPECT_EQ(contents(), "1");
  ASSERT_EQ(store->SaveRepresentation(a, one, stamp), S_OK);
  ASSERT_EQ(store->SaveRepresentationAgain(a, stamp), S_OK);
  ASSERT_EQ(store->SaveRepresentation(b, one, stamp), S_OK);
  EXPECT_EQ(contents(), "1");  // two representations, two iterations, one copy
  ASSERT_EQ(store->SaveRepresentation(a, two, stamp), S_OK);
  EXPECT_EQ(contents(), "2");
  ASSERT_EQ(store->RestoreIteration(first), S_OK);
  EXPECT_EQ(contents(), "2");
  ASSERT_EQ(store->DeleteObject(a), S_OK);
  EXPECT_EQ(contents(), "1");  // `two` was a's alone
  ASSERT_EQ(store->DeleteObject(b), S_OK);
  EXPECT_EQ(contents(), "0");
}

// Stops the whole test server: CTest runs it alone (RUN_SERIAL).
TEST(VelPLMPostgresStoreRestartTest, AServerThatStopsFailsClearlyAndServesAgainOnceItIsBack) {
  // Guards against a change half stored when the server stops under it,
  // and against a process that must be restarted once the server is back.
  const char* control = std::getenv("DESIGNMAP_TEST_PG_CTL");
  ASSERT_NE(control, nullptr) << "scripts/pg-test-server sets DESIGNMAP_TEST_PG_CTL";
  const auto server = [&](const char* what) { return std::system((std::string(control) + " " + what).c_str()); };
  TempDir dir;
  const std::string location = TestDatabaseLocation(dir);
  auto store = OpenOrFail(location);
  ASSERT_NE(store, nullptr);
  const std::string kept = MakeObject(*store, "kept");

  bool stopped = false;
  const HRESULT hr = store->Atomically([&]() -> HRESULT {
    std::string stamp;
    EXPECT_EQ(store->SetAttributes(kept, {{"name", "changed"}}, stamp), S_OK);
    stopped = server("stop") == 0;
    return store->SetAttributes(kept, {{"title", "never"}}, stamp);
  });
  ASSERT_TRUE(stopped);
  EXPECT_EQ(hr, E_FAIL);
  VelPLMObjectInfo info;
  info.type = "untouched";
  EXPECT_EQ(store->GetObjectInfo(kept, info), E_FAIL);  // while it is down
  EXPECT_EQ(info.type, "untouched");
  const std::string down = store->LastError();
  EXPECT_NE(down.find("cannot connect"), std::string::npos) << down;
  EXPECT_NE(down.find("designmap on "), std::string::npos) << down;
  EXPECT_EQ(down.find('\n'), std::string::npos) << down;

  ASSERT_EQ(server("start"), 0);
  EXPECT_EQ(NameOf(*store, kept), "kept");
  std::string title = "untouched";
  EXPECT_EQ(store->GetAttribute(kept, "title", title), S_OK);
  EXPECT_EQ(title, "");
  EXPECT_EQ(AllProducts(*store), std::vector<std::string>{kept});
}

}  // namespace
