// designmap serve and designmap export --html on the demo's database: the
// server asked as its own page asks it and as other pages could, and the
// page written to open from disk. The server serves a web folder of the
// test's own (DESIGNMAP_WEB_ROOT), so that what is tested is the server.
#include "ToolTestFixture.h"

#include "VelIPLMComponent.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPLMFixture.h"
#include "VelPLMSession.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the tool as a separate server process and checks its answers over real HTTP against the
// stored map. ServedDemo makes a demo database and a web folder, starts a ServeProcess on them,
// learns the port from its printed address and the token from its page; Act() then sends that
// token back with each action. The ServeTest tests share one such server and database, so nodes
// and comments made in one test are there for the next. The read-only test has a demo of its own,
// because the map must be held before the server starts.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The script that must not end its element early once inlined.
const char kFirstScript[] = "window.DesignMap = {first: '</script>'};\n";
// Looked for after kFirstScript in the exported page. By name its file would sort first, so an
// export that sorted by file name would fail that check.
const char kSecondScript[] = "window.DesignMap.second = true;\n";
const char kStyle[] = "body { color: #123456; }\n";
const char kLayout[] = "var d3 = {layout: 'stand-in'};\n";

// A web folder laid out as web/ is: the page, its scripts (listed in
// scripts.txt in another order than their names), its style sheet and
// the layout library's build.
void WriteWebFolder(const std::string& root, bool withLayout) {
  // The page carries one case of what the server and the export must treat: the @TOKEN@
  // placeholder, a style sheet link, the layout library and two scripts by server paths. The
  // export test searches for these paths again, to see that none is left in the written page.
  WriteFile(root + "/index.html",
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
            "<meta name=\"designmap-token\" content=\"@TOKEN@\">\n"
            "<link rel=\"icon\" href=\"data:,\">\n<link rel=\"stylesheet\" href=\"/app/style.css\">\n"
            "</head><body><svg id=\"dm-map\"></svg>\n"
            "<script src=\"/vendor/d3-hierarchy.js\"></script>\n"
            "<script src=\"/app/zz-first.js\"></script>\n<script src=\"/app/aa-second.js\"></script>\n"
            "</body></html>\n");
  // The order here is the reverse of the alphabetical one, so the export test can tell whether
  // this list or a folder listing decided the order.
  WriteFile(root + "/src/scripts.txt", "zz-first.js\naa-second.js\n");
  WriteFile(root + "/src/zz-first.js", kFirstScript);
  WriteFile(root + "/src/aa-second.js", kSecondScript);
  WriteFile(root + "/src/style.css", kStyle);
  // Left out, the library's absence is the one difference from a full web folder; the export test
  // uses that to get the message naming npm ci.
  if (withLayout) WriteFile(root + "/node_modules/d3-hierarchy/dist/d3-hierarchy.min.js", kLayout);
}

// One `designmap serve` process: started with the environment as
// ToolProcess starts the tool, asked for its address from what it prints,
// and stopped by a signal.
class ServeProcess {
 public:
  // Builds the environment and arguments, then starts the tool with its output going to two files
  // in folder, which must exist already. A failed open or fork leaves pid_ at -1; WaitForPort()
  // then returns 0 at once and Stop() returns -1, so the failure shows up there.
  ServeProcess(const std::string& folder, const std::vector<std::string>& args, const ToolProcess::Settings& settings)
      : out_(folder + "/serve.out"), err_(folder + "/serve.err") {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      // Split at the first equals sign, since a value may hold more of them: A=b=c gives the name
      // A and the value b=c.
      const std::size_t equals = text.find('=');
      if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& setting : settings) {
      // An empty value takes the variable out of the environment instead of setting it to nothing.
      // ServedDemo::Settings() uses this for VelTemp and DESIGNMAP_SERVE_PORT, so that values from
      // the developer's shell don't reach the server.
      if (setting.second.empty()) {
        environment.erase(setting.first);
      } else {
        environment[setting.first] = setting.second;
      }
    }
    std::vector<std::string> envTexts;
    for (const auto& entry : environment) envTexts.push_back(entry.first + "=" + entry.second);
    std::vector<char*> envp;
    // The pointers lead into the strings of envTexts, so they are taken in a second loop, once
    // that vector has stopped growing; a reallocation could move the characters. The same holds
    // for argTexts and argv below. Both strings and pointers are built before the fork, as the
    // child must not allocate.
    for (std::string& text : envTexts) envp.push_back(&text[0]);
    // execve finds the end of the list by this null pointer; argv needs one too.
    envp.push_back(nullptr);
    std::vector<std::string> argTexts = {DESIGNMAP_TOOL};
    argTexts.insert(argTexts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : argTexts) argv.push_back(&text[0]);
    argv.push_back(nullptr);

    // Started with fork and exec rather than posix_spawn, so that a server
    // whose test process dies (a failed run under the sanitizers aborts)
    // goes with it instead of serving on.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Truncated at the start, so WaitForPort() can't read an address left by an earlier server.
    // O_CLOEXEC closes this descriptor at exec, while the copy that dup2 makes on standard output
    // stays open for the tool.
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Taken before the fork, so that the child has the test's own process id to compare with.
    const pid_t parent = ::getpid();
    const pid_t pid = (in >= 0 && out >= 0 && err >= 0) ? ::fork() : -1;
    if (pid == 0) {
      // Only calls that are safe between fork and exec.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The death signal is sent only for a parent that dies after prctl was called. If the test
      // died between the fork and that call, the child already has another parent, and it ends
      // here.
      if (::getppid() != parent) ::_exit(127);
      ::dup2(in, STDIN_FILENO);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      ::execve(DESIGNMAP_TOOL, argv.data(), envp.data());
      ::_exit(127);
    }
    if (pid > 0) pid_ = pid;
    // The child has its own copies by now, so the test closes its descriptors whether or not the
    // fork worked; -1 marks a file that didn't open.
    for (int file : {in, out, err}) {
      if (file >= 0) ::close(file);
    }
  }
  ~ServeProcess() {
    // Runs also when a test failed before Stop(), or when Stop() ran out of time. SIGKILL can't be
    // handled or ignored, so the blocking waitpid comes to an end, and no zombie is left.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  // A copy would hold the same process id, and two destructors would then signal and reap it, the
  // second one perhaps hitting an unrelated process that got the id.
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  // Waits until the server prints the address to open; its port, or 0 when
  // it ended or printed none in time.
  int WaitForPort(int seconds) {
    // The steady clock isn't moved by changes to the system time, so the wait keeps its length.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const std::string prefix = "http://127.0.0.1:";
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      // The whole file is read anew in each round, since the server may have written only part of
      // its line in the last one.
      const std::string out = ReadFile(out_);
      const std::size_t at = out.find(prefix);
      if (at != std::string::npos && out.find('/', at + prefix.size()) != std::string::npos) {
        // atoi stops at the first character that is no digit, here the slash.
        return std::atoi(out.c_str() + at + prefix.size());
      }
      int status = 0;
      // With WNOHANG, waitpid returns 0 while the server runs and its id once it has ended. That
      // call also reaps it, so pid_ is cleared: the id may be given to another process, which the
      // destructor must not kill.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  // Sends signal and waits for the end: the exit code, -1 when the process
  // did not exit by itself within seconds.
  int Stop(int signal, int seconds) {
    // Nothing to stop: the start failed, or the process was already reaped. A kill with -1 would
    // go to every process the user may signal.
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
      // pid_ is kept here, so the destructor still kills and reaps a server that didn't react in
      // time.
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    // A process ended by a signal has no exit code and gives -1. So a caller that expects 0 also
    // learns that the server handled the signal and exited in the normal way.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Out() const { return ReadFile(out_); }
  std::string Err() const { return ReadFile(err_); }

 private:
  pid_t pid_ = -1;
  std::string out_;
  std::string err_;
};

// A demo database with its web folder and a server on it, as a user has
// it after `designmap demo` and `designmap serve bracket`.
struct ServedDemo {
  // Declared before server on purpose: members are destroyed in reverse order, so the process is
  // killed before the folder it works in goes away.
  TempDir dir;
  std::string database;
  std::string pictures;  // the scratch folder's picture folder
  std::string web;
  std::unique_ptr<ServeProcess> server;
  // Stays 0 until Start() has read the server's address.
  int port = 0;
  // Empty until Start() has come to its end. As a failed ASSERT in Start() returns only from
  // Start(), callers check for 32 characters here before they go on.
  std::string token;

  // Server and single tool runs get the same database and scratch folder from here, so they work
  // on one map. Another user name, such as grace, gives a second person at that same map. Valid
  // only after Start() has set database and web.
  ToolProcess::Settings Settings(const std::string& user = "ada") const {
    return {{"DESIGNMAP_DB", database},      {"HSK_PRB_TMP", dir.File("demo/scratch")},
            {"VelTemp", ""},                 {"DESIGNMAP_USER", user},
            {"NO_COLOR", "1"},               {"TZ", "UTC"},
            {"DESIGNMAP_WEB_ROOT", web},     {"DESIGNMAP_SERVE_PORT", ""}};
  }

  // Makes the demo. Then, before the server starts, hold() runs (when
  // given) in the test process.
  void Start(const std::function<void()>& hold = nullptr) {
    database = dir.File("demo/plm.db");
    pictures = dir.File("demo/scratch/DesignMap");
    web = dir.File("web");
    WriteWebFolder(web, true);
    const ToolResult demo = RunTool(dir.Path(), {"demo", dir.File("demo")}, Settings());
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
    if (hold) hold();
    // The output files are opened with O_CREAT, which makes a file but not its folder; without
    // this line the server wouldn't be started at all.
    fs::create_directories(dir.File("server"));
    // The arguments fix no port, so the one in use is taken from the printed address. That lets
    // several test runs go on side by side.
    server = std::make_unique<ServeProcess>(dir.File("server"), std::vector<std::string>{"serve", "bracket", "--port", "0"},
                                            Settings());
    port = server->WaitForPort(30);
    ASSERT_NE(port, 0) << server->Err();
    const httplib::Result page = Client().Get("/");
    ASSERT_TRUE(page) << httplib::to_string(page.error());
    const std::string meta = "<meta name=\"designmap-token\" content=\"";
    const std::size_t at = page->body.find(meta);
    ASSERT_NE(at, std::string::npos) << page->body;
    // Cuts 32 characters without looking at them. An unreplaced placeholder would pass the length
    // check too, as the markup after it fills up the 32; the first test therefore also checks that
    // they are hexadecimal digits.
    token = page->body.substr(at + meta.size(), 32);
  }

  // The server's own origin, as a browser would send it from the page; host and port both have to
  // match for an action to be taken.
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port); }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port);
    // Paths go out just as the tests write them. With the client's own encoding on, a path like
    // /app/%2e%2e%2findex.html could reach the server in another form, and the refusals would test
    // something else.
    client.set_url_encode(false);
    client.set_read_timeout(30, 0);
    return client;
  }

  // POST /api/action as the page sends it.
  httplib::Result Act(const nlohmann::json& action) const {
    // Sends the three things the server asks for: its own Origin, the token and a JSON content
    // type. The refusal test leaves out or changes one of them at a time.
    return Client().Post("/api/action", {{"Origin", Origin()}, {"X-Designmap-Token", token}}, action.dump(),
                         "application/json");
  }

  // Gives the whole answer, in which "map" is the map's text as a string, not a nested object;
  // parse that string again to reach the nodes. Without a 200 answer the result is null.
  nlohmann::json Map() const {
    const httplib::Result answer = Client().Get("/api/map");
    if (!answer || answer->status != 200) return nlohmann::json();
    return nlohmann::json::parse(answer->body, nullptr, false);
  }
};

// Parses without exceptions, and gives null when no answer came. Asking a null value for a key
// such as "ok" yields another null, so the comparison in the test fails with a message instead of
// ending the run.
nlohmann::json Body(const httplib::Result& result) {
  return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
}

// Collects six bits per character and puts out a byte whenever eight are there. For "iVBO" the
// digits are 34, 21, 1 and 14: after the second, 12 bits hold 2197, and 2197 >> 4 is 0x89; the
// next two give 0x50 and 0x4E. Reading stops at the first character outside the alphabet, such as
// the padding, and leftover bits are dropped. Old high bits may run out of value, as no more than
// 12 bits are in use at a time.
std::string FromBase64(const std::string& text) {
  std::string bytes;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= 'A' && c <= 'Z') digit = c - 'A';
    if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
    if (c >= '0' && c <= '9') digit = c - '0' + 52;
    if (c == '+') digit = 62;
    if (c == '/') digit = 63;
    if (digit < 0) break;
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return bytes;
}

// One demo and one server serve the whole suite, since making them takes several process runs. The
// price is that tests see each other's changes: the action test counts on the demo's six nodes and
// ends with eight. A new test that adds nodes has to come after it or adjust its numbers.
class ServeTest : public DesignmapToolTest {
 protected:
  static void SetUpTestSuite() {
    // Assigned before Start(), so that SetUp() has an object to look at even when Start() gave up
    // halfway.
    demo = new ServedDemo;
    demo->Start();
  }
  static void TearDownTestSuite() {
    // Also ends the server, through the destructor of the ServeProcess that the demo owns.
    delete demo;
    demo = nullptr;
  }
  void SetUp() override {
    // A failure in SetUpTestSuite() doesn't keep the tests from running. Skipping them here leaves
    // one clear failure instead of one per test.
    if (demo->token.size() != 32) GTEST_SKIP() << "the server did not start (see the suite's failure)";
  }

  // Reads the map from the database rather than from the server, which gives the tests a second
  // source to hold the server's answers against.
  std::string Stored() { return StoredMap("bracket", demo->database); }

  static ServedDemo* demo;
};

ServedDemo* ServeTest::demo = nullptr;

TEST_F(ServeTest, ServesThePageWithItsTokenAndTheMapTextAsAJsonString) {
  httplib::Client client = demo->Client();
  const httplib::Result page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // The placeholder must be gone; together with the digit check below this shows that a token was
  // put in its place.
  EXPECT_EQ(page->body.find("@TOKEN@"), std::string::npos);
  EXPECT_EQ(demo->token.find_first_not_of("0123456789abcdef"), std::string::npos) << demo->token;
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"),
            "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'");
  EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
  // The token is handed out only inside the page.
  EXPECT_EQ(demo->server->Out().find(demo->token), std::string::npos);
  // Both output files are searched, since a token printed there could be read by whoever sees the
  // terminal or a log.
  EXPECT_EQ(demo->server->Err().find(demo->token), std::string::npos);

  const httplib::Result answer = client.Get("/api/map");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
  // rfind with position 0 gives 0 only when the name begins with the prefix. Without such headers,
  // a browser doesn't let a page of another origin read the answer.
  for (const auto& header : answer->headers) EXPECT_NE(header.first.rfind("Access-Control-", 0), 0u) << header.first;
  nlohmann::json map = nlohmann::json::parse(answer->body, nullptr, false);
  // The text has to come as a string, so that it can be compared character by character with the
  // stored one; a nested object might lose the order of its keys or its spacing.
  ASSERT_TRUE(map["map"].is_string()) << answer->body;
  EXPECT_EQ(map["map"].get<std::string>(), Stored());
  EXPECT_EQ(map["readonly"], false);
  EXPECT_EQ(map["user"]["login"], "ada");
  ASSERT_TRUE(map["stamp"].is_string());

  // The stamp names the state the page already has. Nothing was stored since, so the answer must
  // be the short one, without the map.
  const httplib::Result same = client.Get("/api/map?since=" + map["stamp"].get<std::string>());
  ASSERT_TRUE(same);
  // Compares the whole object, so an answer that sent the map along as well would fail.
  EXPECT_EQ(Body(same), nlohmann::json({{"unchanged", true}, {"stamp", map["stamp"]}}));

  // The page's own files, by their kinds; nothing else of the web folder.
  const struct {
    // A row with status 200 also gives the expected type and content. The 404 rows try to reach
    // index.html, which does exist in the web folder, by its own name or by a way up from /app/.
    const char* path;
    int status;
    const char* type;
    std::string body;
  } files[] = {
      {"/app/zz-first.js", 200, "text/javascript", kFirstScript},
      {"/app/style.css", 200, "text/css", kStyle},
      {"/vendor/d3-hierarchy.js", 200, "text/javascript", kLayout},
      {"/app/..%2findex.html", 404, "", ""},
      {"/app/%2e%2e%2findex.html", 404, "", ""},
      {"/app/../index.html", 404, "", ""},
      {"/index.html", 404, "", ""},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.path);
    const httplib::Result got = client.Get(file.path);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, file.status);
    // What a refusal has as its type and body is left open here.
    if (file.status != 200) continue;
    EXPECT_EQ(got->get_header_value("Content-Type"), file.type);
    EXPECT_EQ(got->body, file.body);
  }

  // Another name than the server's own (a foreign name resolved to
  // loopback) is told apart by its Host header.
  for (const std::string& host : {"evil.example:" + std::to_string(demo->port), std::string("127.0.0.1:1")}) {
    SCOPED_TRACE(host);
    for (const char* path : {"/", "/api/map", "/app/zz-first.js"}) {
      // The Host given here replaces the one the client would send, while the connection still
      // goes to the server. The second value has the right address but port 1, so a check of the
      // name alone wouldn't be enough.
      const httplib::Result refused = client.Get(path, {{"Host", host}});
      ASSERT_TRUE(refused);
      EXPECT_EQ(refused->status, 421) << path;
      EXPECT_EQ(refused->body.find(demo->token), std::string::npos);
    }
  }
}

TEST_F(ServeTest, APollShowsTheMapAnotherUserStored) {
  // Guards against answering from the map held without reading the stored
  // document again.
  nlohmann::json first = demo->Map();
  ASSERT_TRUE(first["stamp"].is_string());
  // A separate tool process writes to the same database as grace, so the server isn't told of the
  // change and can learn of it only by reading.
  const ToolResult comment =
      RunTool(demo->dir.Path(), {"comment", "add", "bracket", "3", "Seen from the other seat"}, demo->Settings("grace"));
  ASSERT_EQ(comment.exitCode, 0) << comment.err;
  const httplib::Result poll = demo->Client().Get("/api/map?since=" + first["stamp"].get<std::string>());
  ASSERT_TRUE(poll);
  nlohmann::json answer = Body(poll);
  // The old stamp no longer fits, so the full answer with a new stamp is due.
  EXPECT_EQ(answer.count("unchanged"), 0u) << poll->body;
  EXPECT_NE(answer["stamp"], first["stamp"]);
  EXPECT_EQ(answer["map"], Stored());
  EXPECT_NE(answer["map"].get<std::string>().find("Seen from the other seat"), std::string::npos);
}

TEST_F(ServeTest, RefusesEveryChangingRequestThatIsNotFromItsPageAndChangesNothing) {
  // Kept to prove at the end that none of the refused requests left a trace.
  const std::string before = Stored();
  const std::string origin = demo->Origin();
  const std::string token = demo->token;
  std::string otherToken = token;
  // Changes one character and keeps the form of a token: 7f... becomes af..., and af... becomes
  // bf.... The length and the digits stay right, so only a comparison of the value can refuse it.
  otherToken[0] = otherToken[0] == 'a' ? 'b' : 'a';
  // Each case differs from a valid request in one point, so its refusal can be put down to that
  // point. With two tokens the wrong one comes first and the right one second; the request is
  // refused although a valid token is in it. A foreign Host gets 421, the other cases 403.
  const struct {
    const char* what;
    httplib::Headers headers;
    const char* type;
    int status;
  } cases[] = {
      {"no token", {{"Origin", origin}}, "application/json", 403},
      {"a wrong token", {{"Origin", origin}, {"X-Designmap-Token", otherToken}}, "application/json", 403},
      {"two tokens", {{"Origin", origin}, {"X-Designmap-Token", otherToken}, {"X-Designmap-Token", token}},
       "application/json", 403},
      {"another Origin", {{"Origin", "http://evil.example"}, {"X-Designmap-Token", token}}, "application/json", 403},
      {"another port's Origin", {{"Origin", "http://127.0.0.1:1"}, {"X-Designmap-Token", token}}, "application/json",
       403},
      {"no Origin", {{"X-Designmap-Token", token}}, "application/json", 403},
      {"another Host", {{"Host", "evil.example:" + std::to_string(demo->port)}, {"Origin", origin},
                        {"X-Designmap-Token", token}}, "application/json", 421},
      {"a plain text body", {{"Origin", origin}, {"X-Designmap-Token", token}}, "text/plain", 403},
      {"a form", {{"Origin", origin}, {"X-Designmap-Token", token}}, "application/x-www-form-urlencoded", 403},
      {"no content type", {{"Origin", origin}, {"X-Designmap-Token", token}}, "", 403},
  };
  // An action that would be carried out if it came from the page: the next test sends a comment on
  // the same node and has it accepted. The refusal therefore comes from the request's headers, not
  // from its content.
  const std::string comment = nlohmann::json({{"action", "comment"}, {"node", "1"}, {"text", "Sent by another page"}}).dump();
  httplib::Client client = demo->Client();
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.what);
    const httplib::Result answer = client.Post("/api/action", refused.headers, comment, refused.type);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, refused.status);
    EXPECT_EQ(Body(answer)["ok"], false);
    // A refusal must not tell the sender the token that it lacked.
    EXPECT_EQ(answer->body.find(token), std::string::npos);
  }
  // A POST to any other route is checked as well.
  const httplib::Result elsewhere =
      client.Post("/api/other", {{"Host", "evil.example:" + std::to_string(demo->port)}}, comment, "application/json");
  ASSERT_TRUE(elsewhere);
  // The Host is judged before the route, so an unknown path gives 421 here as well.
  EXPECT_EQ(elsewhere->status, 421);

  EXPECT_EQ(Stored(), before);
  // Asked of the server too, in case it had changed the map it holds without storing it.
  EXPECT_EQ(demo->Map()["map"], before);
}

TEST_F(ServeTest, ActionsFromThePageGoThroughTheManagerAndAreStored) {
  // The live state changes first, as its user would change it.
  ASSERT_EQ(RunTool(demo->dir.Path(), {"product", "edit", "bracket", "--scale", "1.2"}, demo->Settings()).exitCode, 0);

  // Node 4 is the live state of the demo's main line. Making a design point of it turns it into a
  // nonleaf, and a new node takes over as the live state.
  const httplib::Result point =
      demo->Act({{"action", "point"}, {"node", "4"}, {"title", "From the page"}, {"description", "Made in a browser"}});
  ASSERT_TRUE(point);
  EXPECT_EQ(point->status, 200);
  nlohmann::json made = Body(point);
  EXPECT_EQ(made["ok"], true) << point->body;
  nlohmann::json stored = StoredMapJson("bracket", demo->database);
  // The answer already carries the new map, equal to the stored one.
  EXPECT_EQ(made["map"], Stored());
  // Without this flag the loop would pass silently if node 4 were missing.
  bool found = false;
  for (const nlohmann::json& node : stored["nodes"]) {
    if (node["id"] == "4") {
      found = true;
      EXPECT_EQ(node["name"], "From the page");
      EXPECT_EQ(node["type"], "nonleaf");
      EXPECT_EQ(node["createdby"], "Ada Lovelace");
    }
  }
  EXPECT_TRUE(found) << stored.dump();
  // The demo's six nodes and the new live state, which is #7.
  EXPECT_EQ(stored["nodes"].size(), 7u);

  // A title that is markup is stored as the text it is.
  const std::string markup = "<img src=x onerror=alert(1)>";
  nlohmann::json comment = Body(demo->Act({{"action", "comment"}, {"node", "1"}, {"text", markup}}));
  EXPECT_EQ(comment["ok"], true) << comment.dump();
  const ToolResult node = RunTool(demo->dir.Path(), {"map", "node", "bracket", "1", "--json"}, demo->Settings());
  ASSERT_EQ(node.exitCode, 0) << node.err;
  nlohmann::json shown = nlohmann::json::parse(node.out, nullptr, false);
  // back() on an empty array is undefined, so the test must stop here if there are no comments.
  ASSERT_FALSE(shown["comments"].empty());
  EXPECT_EQ(shown["comments"].back()["text"], markup);
  EXPECT_EQ(shown["comments"].back()["author"], "Ada Lovelace");

  // Uses the id that the server gave in its answer to the new comment, so this also checks that
  // the id can be used for a later action.
  nlohmann::json edited =
      Body(demo->Act({{"action", "editcomment"}, {"comment", comment["comment"]}, {"text", "Plain words"}}));
  EXPECT_EQ(edited["ok"], true) << edited.dump();
  nlohmann::json branch =
      Body(demo->Act({{"action", "branch"}, {"node", "1"}, {"name", "bracket-web"}, {"current", false}}));
  EXPECT_EQ(branch["ok"], true) << branch.dump();
  stored = StoredMapJson("bracket", demo->database);
  // The branch from node 1 adds one more node to the seven.
  EXPECT_EQ(stored["nodes"].size(), 8u);
  EXPECT_EQ(stored["comments"].back()["text"], "Plain words");

  // Refusals with the tool's own messages; nothing is stored.
  const std::string before = Stored();
  // Rows refused by a rule of the tool answer 200 with "ok" false and a message to show; only an
  // action the server doesn't know gets 400. The messages depend on the steps above, as #7 and 8
  // come from the nodes made there. Comment 2 is Grace's, while the page acts as ada.
  const struct {
    const char* what;
    nlohmann::json action;
    int status;
    std::string message;
  } refused[] = {
      {"a design point of a design point",
       {{"action", "point"}, {"node", "1"}},
       200,
       Catalog("Tool.Serve.NotLive", {"#1", "bracket", "#7"})},
      {"an unknown node",
       {{"action", "comment"}, {"node", "99"}, {"text", "Hello"}},
       200,
       Catalog("Tool.Error.UnknownNode", {"99", "bracket", "8"})},
      {"no number", {{"action", "comment"}, {"node", "one"}, {"text", "Hello"}}, 200,
       Catalog("Tool.Error.NotANumber", {Catalog("Tool.Word.Node"), "one"})},
      {"an empty comment", {{"action", "comment"}, {"node", "1"}, {"text", " "}}, 200,
       Catalog("Tool.Error.EmptyComment")},
      {"another's comment",
       {{"action", "editcomment"}, {"comment", "2"}, {"text", "Not mine"}},
       200,
       Catalog("Tool.Error.NotYourComment", {"2", "Grace Hopper"})},
      {"no such action", {{"action", "delete"}, {"node", "1"}}, 400, Catalog("Tool.Serve.UnknownAction", {"delete"})},
  };
  for (const auto& refusal : refused) {
    SCOPED_TRACE(refusal.what);
    const httplib::Result answer = demo->Act(refusal.action);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, refusal.status);
    EXPECT_EQ(Body(answer)["ok"], false);
    EXPECT_EQ(Body(answer)["message"], refusal.message);
  }
  // Compared once after the whole table, as any one stored change would show up here.
  EXPECT_EQ(Stored(), before);

  // The actions that change nothing.
  nlohmann::json properties = Body(demo->Act({{"action", "properties"}, {"node", "1"}}));
  EXPECT_EQ(properties["ok"], true);
  EXPECT_EQ(properties["node"]["name"], "First cut");
  EXPECT_EQ(properties["node"]["leaf"], false);
  nlohmann::json past = Body(demo->Act({{"action", "past"}, {"node", "1"}, {"format", "stl"}}));
  EXPECT_EQ(past["ok"], true) << past.dump();
  ASSERT_TRUE(past["file"].is_string());
  // Comparing the parent folder shows that the file lies directly in the picture folder and not in
  // a folder below it.
  EXPECT_EQ(fs::path(past["file"].get<std::string>()).parent_path(), fs::path(demo->pictures));
  EXPECT_GT(ReadFile(past["file"].get<std::string>()).size(), 84u);
  EXPECT_EQ(Stored(), before);
}

TEST_F(ServeTest, ThePictureRouteServesPicturesOfTheScratchFolderOnly) {
  // Parsed a second time, because the server sends the map as a string inside its JSON answer.
  nlohmann::json map = nlohmann::json::parse(demo->Map()["map"].get<std::string>());
  const std::string name = map["nodes"][0]["imageurl"];
  // Read from disk, to compare with what the route sends.
  const std::string bytes = ReadFile(demo->pictures + "/" + name);
  ASSERT_GT(bytes.size(), 8u);
  httplib::Client client = demo->Client();
  const httplib::Result picture = client.Get("/pictures/" + name);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(picture->body, bytes);
  // Unlike the page, which carries the token, a picture may be kept by the browser.
  EXPECT_NE(picture->get_header_value("Cache-Control"), "no-store");

  // Bait: pictures beside and above the folder, a file of another kind in
  // it, and a link in it that leads out.
  const std::string above = fs::path(demo->pictures).parent_path().string();
  // The bait has the bytes of a real picture, so if it were ever sent, the search for the PNG
  // signature below would find it.
  WriteFile(above + "/secret.png", bytes);
  WriteFile(demo->pictures + "/notes.txt", "notes");
  fs::create_symlink(above + "/secret.png", demo->pictures + "/link.png");
  const std::string absolute = above + "/secret.png";
  std::string encoded;
  // Turns each slash into %2F, so /tmp/a becomes %2Ftmp%2Fa: an absolute path that reaches the
  // route as a single name and turns into a path only when decoded.
  for (char c : absolute) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
  // Ways out of the folder in several spellings: plain and encoded dots, slashes and backslashes,
  // absolute paths, a drive letter and a zero byte after a valid name. The last three are plain
  // names, refused for their kind, for where the link leads and for not being there.
  const std::string refused[] = {
      "/pictures/..",
      "/pictures/../secret.png",
      "/pictures/..%2fsecret.png",
      "/pictures/%2e%2e%2fsecret.png",
      "/pictures/%2E%2E%2Fsecret.png",
      "/pictures/%2e%2e/secret.png",
      "/pictures/a%2Fb.png",
      "/pictures/..%5csecret.png",
      "/pictures/%5c..%5csecret.png",
      "/pictures/%u002e%u002e%u002fsecret.png",
      "/pictures/" + encoded,
      "/pictures/" + absolute,
      "/pictures/C:secret.png",
      "/pictures/" + name + "%00.png",
      "/pictures/notes.txt",
      "/pictures/link.png",
      "/pictures/missing.png",
  };
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    const httplib::Result answer = client.Get(path);
    ASSERT_TRUE(answer);
    // The same status for a file that exists elsewhere and for one that is missing, so the answer
    // doesn't give away which it was.
    EXPECT_EQ(answer->status, 404);
    EXPECT_EQ(answer->body.find("\x89PNG"), std::string::npos);
  }
}

TEST_F(ServeTest, TheExportedPageHoldsTheMapAndEveryPictureAndNamesNoServer) {
  const std::string folder = dir.File("page");
  // Put there before the export, which has to work in a folder with other files in it and say that
  // it kept them.
  WriteFile(folder + "/other.txt", "kept");
  const ToolResult result = RunTool(dir.Path(), {"export", "--html", folder, "bracket"}, demo->Settings());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find(Catalog("Tool.Export.OthersKept", {folder})), std::string::npos) << result.out;
  EXPECT_EQ(ReadFile(folder + "/other.txt"), "kept");
  const std::string html = ReadFile(folder + "/index.html");

  // The data the page draws from, every "<" in it escaped.
  const std::string open = "<script type=\"application/json\" id=\"designmap-data\">";
  const std::size_t start = html.find(open);
  ASSERT_NE(start, std::string::npos);
  // The first closing tag after the start. The check that the text holds no "<" makes sure that
  // this is the element's own end and not something inside the data.
  const std::size_t end = html.find("</script>", start);
  const std::string text = html.substr(start + open.size(), end - start - open.size());
  EXPECT_EQ(text.find('<'), std::string::npos);
  nlohmann::json data = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(data.is_object()) << text.substr(0, 200);
  EXPECT_EQ(data["map"], Stored());
  EXPECT_EQ(data["user"]["login"], "ada");
  nlohmann::json map = nlohmann::json::parse(data["map"].get<std::string>());
  ASSERT_FALSE(map["nodes"].empty());
  // One picture per node and no more, so other files in the picture folder don't get into the
  // page.
  EXPECT_EQ(data["pictures"].size(), map["nodes"].size());
  const std::string prefix = "data:image/png;base64,";
  for (const nlohmann::json& node : map["nodes"]) {
    SCOPED_TRACE(node["id"].get<std::string>());
    // value() gives an empty string for a missing picture. The prefix check below then fails for
    // that node, where reading the key directly would not say as clearly what is absent.
    const std::string picture = data["pictures"].value(node["imageurl"].get<std::string>(), std::string());
    ASSERT_EQ(picture.rfind(prefix, 0), 0u);
    EXPECT_EQ(FromBase64(picture.substr(prefix.size())), ReadFile(demo->pictures + "/" + node["imageurl"].get<std::string>()));
  }

  // The layout library and the scripts inlined in the order of scripts.txt,
  // none able to end its element early; the style sheet inlined; the
  // token's place empty; nothing that names a server.
  const std::size_t layout = html.find(kLayout);
  // The script's closing tag is expected with a backslash before the slash. In a JavaScript string
  // that is still a plain slash, so the value stays the same, while the HTML parser no longer sees
  // the end of the element.
  const std::size_t first = html.find("window.DesignMap = {first: '<\\/script>'};");
  const std::size_t second = html.find(kSecondScript);
  ASSERT_NE(layout, std::string::npos);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // Inline scripts run as the parser reaches them, so the data and the library must stand before
  // the scripts that use them.
  EXPECT_LT(start, layout);
  EXPECT_LT(layout, first);
  EXPECT_LT(first, second);
  EXPECT_NE(html.find(std::string("<style>") + kStyle + "</style>"), std::string::npos);
  // Neither the placeholder nor a real token may be left, as the written page can be passed on to
  // others.
  EXPECT_NE(html.find("<meta name=\"designmap-token\" content=\"\">"), std::string::npos);
  // Root paths in both kinds of quotes, the usual names of the local machine and the server's own
  // routes: opened from disk, the page could load nothing through them.
  for (const char* server : {"src=\"/", "href=\"/", "src='/", "href='/", "127.0.0.1", "localhost", "@TOKEN@",
                             "/pictures/", "/vendor/", "/app/"}) {
    EXPECT_EQ(html.find(server), std::string::npos) << server;
  }

  // Written again, the page replaces itself and nothing else.
  EXPECT_EQ(RunTool(dir.Path(), {"export", "--html", folder, "bracket"}, demo->Settings()).exitCode, 0);
  EXPECT_EQ(ReadFile(folder + "/other.txt"), "kept");

  // A file is no folder; a web folder without the layout library says how
  // to get it.
  const ToolResult onFile = RunTool(dir.Path(), {"export", "--html", folder + "/other.txt", "bracket"}, demo->Settings());
  EXPECT_EQ(onFile.exitCode, 1);
  EXPECT_NE(onFile.err.find(Catalog("Tool.Error.ExportNotAFolder", {folder + "/other.txt"})), std::string::npos)
      << onFile.err;
  // A second web folder, so that the one the shared server reads from stays complete.
  const std::string bare = dir.File("bare-web");
  WriteWebFolder(bare, false);
  ToolProcess::Settings settings = demo->Settings();
  // Settings() already has an entry of this name, and this one comes after it. The test counts on
  // the later entry winning, as it does in the ServeProcess constructor.
  settings.emplace_back("DESIGNMAP_WEB_ROOT", bare);
  const ToolResult noLayout = RunTool(dir.Path(), {"export", "--html", dir.File("page2"), "bracket"}, settings);
  EXPECT_EQ(noLayout.exitCode, 1);
  EXPECT_NE(noLayout.err.find("npm ci"), std::string::npos) << noLayout.err;
  // The missing library must be noticed before the target folder is made, so that a failed export
  // leaves nothing half done.
  EXPECT_FALSE(FileExists(dir.File("page2")));
}

// A map that another user holds is read-only: the page is told so, and
// its changing actions are refused with the reason before the manager is
// asked.
using ServeReadOnlyTest = DesignmapToolTest;

// Uses a demo of its own, as the hold on the map lasts until the end and would make the shared
// server refuse the actions of the other tests.
TEST_F(ServeReadOnlyTest, RefusesTheChangingActionsOfAMapAnotherUserHoldsAndStopsCleanly) {
  ServedDemo demo;
  // Runs after the demo is made and before the server starts, so the server finds the map held
  // from its first read on. The map document is checked out and not checked in again, and the hold
  // outlasts the closing of the session.
  demo.Start([&] {
    // This process is grace, who holds the map document as she changes it.
    ASSERT_EQ(VelPLMSession::Get().Open(demo.database), S_OK);
    ASSERT_EQ(VelPLMSession::Get().SetCurrentUser("grace"), S_OK);
    VelPLMFixture fixture;
    std::vector<VelPLMProductInfo> products;
    ASSERT_EQ(fixture.FindProducts("bracket", products), S_OK);
    VelIPLMComponent_var product;
    ASSERT_EQ(VelPLMSession::Get().Bind(products.at(0).id, product), S_OK);
    ASSERT_EQ(VelPDMDHMapDocumentServices::GetMapDocumentServices()->CheckOutMapDocument(product), S_OK);
    VelPLMSession::Get().Close();
  });
  // An ASSERT that failed in Start() returned only from there, so this stops the test before it
  // asks a server that isn't running.
  ASSERT_EQ(demo.token.size(), 32u);
  nlohmann::json map = demo.Map();
  EXPECT_EQ(map["readonly"], true);
  const std::string before = map["map"];

  const std::string why = Catalog("Tool.Serve.ReadOnlyHeld", {"bracket"});
  // Valid actions apart from the hold: node 4 is the live state, and comment 1 is Ada's own, as
  // whom the page acts. So the expected message can't be confused with a refusal on other grounds.
  const nlohmann::json changes[] = {
      {{"action", "point"}, {"node", "4"}},
      {{"action", "branch"}, {"node", "1"}, {"name", "held"}},
      {{"action", "comment"}, {"node", "1"}, {"text", "Hello"}},
      {{"action", "editcomment"}, {"comment", "1"}, {"text", "Changed"}},
  };
  for (const nlohmann::json& change : changes) {
    SCOPED_TRACE(change.dump());
    nlohmann::json answer = Body(demo.Act(change));
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["message"], why);
  }
  EXPECT_EQ(demo.Map()["map"], before);
  // Reading stays possible while another user holds the map.
  EXPECT_EQ(Body(demo.Act({{"action", "properties"}, {"node", "1"}}))["ok"], true);

  // An exit code of 0 shows that the server ended by itself; had the signal killed it, Stop()
  // would give -1.
  EXPECT_EQ(demo.server->Stop(SIGTERM, 30), 0) << demo.server->Err();
  // Read after Stop() has seen the process end, so its last line is in the file by now.
  EXPECT_NE(demo.server->Out().find(Catalog("Tool.Serve.Stopped")), std::string::npos);
}

}  // namespace
