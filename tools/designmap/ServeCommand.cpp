// designmap serve: the design map of one product in a browser, served on
// the user's own machine for this run's user, until the run is stopped.
#include "Commands.h"
#include "CurrentProduct.h"
#include "ServeActions.h"
#include "ServeGuard.h"
#include "Terminal.h"
#include "ToolSession.h"
#include "ToolText.h"
#include "WebPage.h"

#include "VelFilePath.h"
#include "VelPDMDHUtils.h"

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>

namespace fs = std::filesystem;

namespace {

const char kPolicy[] =
    "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";
const int kDefaultPort = 8765;

// The branch manager and the PLM session live on one thread, the one that
// opened the session: the server's threads hand the work of their requests
// over to it and wait, so requests reach the manager one at a time, in turn.
class ManagerThread {
 public:
  // Runs work on the manager's thread and returns when it has run; false
  // (and work not run) once the thread takes no more work.
  bool Call(const std::function<void()>& work) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_) return false;
    Entry entry{&work, false};
    queue_.push_back(&entry);
    wake_.notify_all();
    done_.wait(lock, [&] { return entry.done; });
    return true;
  }

  // Runs the work handed over until stop() says to end (asked after each
  // piece of work and at least every tenth of a second); then takes no
  // more and runs what was handed over already, so that no caller waits
  // for ever.
  void Run(const std::function<bool()>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait_for(lock, std::chrono::milliseconds(100), [&] { return !queue_.empty(); });
      if (!queue_.empty()) RunFirst(lock);
      lock.unlock();
      const bool ending = stop();
      lock.lock();
      if (ending) break;
    }
    closed_ = true;
    while (!queue_.empty()) RunFirst(lock);
  }

 private:
  struct Entry {
    const std::function<void()>* work;
    bool done;
  };

  void RunFirst(std::unique_lock<std::mutex>& lock) {
    Entry* entry = queue_.front();
    queue_.pop_front();
    lock.unlock();
    try {
      (*entry->work)();
    } catch (...) {
      // Each piece of work answers its own failures; nothing may end the
      // thread that the others wait on.
    }
    lock.lock();
    entry->done = true;
    done_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Entry*> queue_;
  bool closed_ = false;
};

std::string Json(const nlohmann::json& document) {
  return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Answer(httplib::Response& response, int status, const nlohmann::json& document) {
  response.status = status;
  response.set_content(Json(document), "application/json");
}

void Refuse(httplib::Response& response, int status, const char* key) {
  Answer(response, status, {{"ok", false}, {"message", ToolText(key)}});
}

// The content type of a file of web/src/ by its name; empty for a kind the
// page has no use for.
std::string ContentType(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::string kind = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (kind == "js") return "text/javascript";
  if (kind == "css") return "text/css";
  if (kind == "json") return "application/json";
  if (kind == "svg") return "image/svg+xml";
  if (kind == "png") return "image/png";
  if (kind == "txt") return "text/plain; charset=utf-8";
  return std::string();
}

bool ReadFile(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int ParsePort(const std::string& text) {
  bool digits = !text.empty() && text.size() <= 5;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  const long value = digits ? std::strtol(text.c_str(), nullptr, 10) : -1;
  if (value < 0 || value > 65535) FailServe("BadPortSetting", {Printable(text)}, nullptr, {}, ToolExit::kUsage);
  return static_cast<int>(value);
}

struct ServeRequest {
  std::string product;
  std::string host = "127.0.0.1";
  std::optional<int> port;
};

void AddRoutes(httplib::Server& server, const ServeGuard& guard, const WebPage& page, const std::string& token,
               const std::string& scratch, ManagerThread& managerThread, ServedMap& served) {
  // Requests without a body are checked before they are routed; those with
  // one after it was read (in their handlers), so that no part of a
  // refused request is left on the connection to be read as the next one.
  server.set_pre_routing_handler([&guard](const httplib::Request& request, httplib::Response& response) {
    if ((request.method == "GET" || request.method == "HEAD") && !guard.HostAllowed(request)) {
      Refuse(response, 421, "Tool.Serve.WrongHost");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server.Get("/", [&page, token](const httplib::Request&, httplib::Response& response) {
    try {
      response.set_content(page.Served(token), "text/html; charset=utf-8");
    } catch (const ToolFailure& failure) {
      response.status = 500;
      response.set_content(failure.Message(), "text/plain; charset=utf-8");
    }
  });

  server.Get(R"(/app/([^/]+))", [&page](const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.matches[1];
    const std::string raw = request.target.substr(0, request.target.find('?'));
    const std::string type = ContentType(name);
    std::string bytes;
    // The page's files have plain names, never written percent-encoded.
    if (raw != "/app/" + name || type.empty() || !page.SourceFile(name, bytes)) {
      response.status = 404;
      return;
    }
    response.set_content(bytes, type.c_str());
  });

  server.Get("/vendor/d3-hierarchy.js", [&page](const httplib::Request&, httplib::Response& response) {
    std::string bytes;
    if (!page.D3Hierarchy(bytes)) {
      response.status = 404;
      return;
    }
    response.set_content(bytes, "text/javascript");
  });

  server.Get(R"(/pictures/(.*))", [scratch](const httplib::Request& request, httplib::Response& response) {
    std::string name;
    std::string bytes;
    std::error_code error;
    const fs::path file = fs::path(scratch) / (PictureName(request.target, request.matches[1], name) ? name : "");
    // A link in the scratch folder is not followed: it could lead anywhere.
    if (name.empty() || !fs::is_regular_file(fs::symlink_status(file, error)) || !ReadFile(file, bytes)) {
      response.status = 404;
      return;
    }
    // A picture's name changes with the state it shows.
    response.headers.erase("Cache-Control");
    response.set_header("Cache-Control", "private, max-age=86400");
    response.set_content(bytes, "image/png");
  });

  server.Get("/api/map", [&managerThread, &served](const httplib::Request& request, httplib::Response& response) {
    const std::string since = request.get_param_value("since");
    const bool ran = managerThread.Call([&] {
      try {
        Answer(response, 200, served.Map(since));
      } catch (const ToolFailure& failure) {
        Answer(response, 500, {{"ok", false}, {"message", failure.Message()}});
      } catch (const std::exception& error) {
        Answer(response, 500, {{"ok", false}, {"message", ToolText("Tool.Error.Unexpected", {error.what()})}});
      }
    });
    if (!ran) Refuse(response, 503, "Tool.Serve.Stopping");
  });

  server.Post("/api/action",
              [&guard, &managerThread, &served](const httplib::Request& request, httplib::Response& response) {
                if (!guard.HostAllowed(request)) return Refuse(response, 421, "Tool.Serve.WrongHost");
                if (!guard.MayAct(request)) return Refuse(response, 403, "Tool.Serve.NotThePage");
                const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
                if (body.is_discarded() || !body.is_object()) return Refuse(response, 400, "Tool.Serve.NotAnAction");
                const bool ran = managerThread.Call([&] {
                  int status = 200;
                  const nlohmann::json answer = served.Act(body, status);
                  Answer(response, status, answer);
                });
                if (!ran) Refuse(response, 503, "Tool.Serve.Stopping");
              });

  // Every other request with a body: checked as any request, then refused.
  const auto other = [&guard](int status) {
    return [&guard, status](const httplib::Request& request, httplib::Response& response) {
      if (!guard.HostAllowed(request)) return Refuse(response, 421, "Tool.Serve.WrongHost");
      response.status = status;
    };
  };
  server.Post(".*", other(404));
  server.Put(".*", other(405));
  server.Patch(".*", other(405));
  server.Delete(".*", other(405));
  server.Options(".*", other(405));
}

void RunServe(const ServeRequest& request) {
  const WebPage page = WebPage::Load();
  int port = kDefaultPort;
  if (request.port) {
    port = *request.port;
  } else if (const char* setting = std::getenv("DESIGNMAP_SERVE_PORT"); setting != nullptr && *setting != '\0') {
    port = ParsePort(setting);
  }
  if (request.host.empty()) FailServe("EmptyHost", {}, nullptr, {}, ToolExit::kUsage);
  const std::string token = NewToken();

  OpenSession(false);
  ServedMap served(SelectProduct(request.product));
  const std::string scratch = VelFilePath::NativeForm(VelPDMDHUtils::GetDesignMapFilePath());

  // SIGINT and SIGTERM end the run: blocked in every thread (the server's
  // threads are made below and take this mask), and taken by the manager's
  // thread between two pieces of work.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  httplib::Server server;
  server.set_default_headers({{"Content-Security-Policy", kPolicy},
                              {"X-Content-Type-Options", "nosniff"},
                              {"Cache-Control", "no-store"}});
  server.set_payload_max_length(1u << 20);
  server.set_keep_alive_timeout(2);
  if (port == 0) {
    port = server.bind_to_any_port(request.host);
    if (port < 0) FailServe("CannotListen", {Printable(request.host), "0", std::strerror(errno)});
  } else if (!server.bind_to_port(request.host, port)) {
    FailServe("CannotListen", {Printable(request.host), std::to_string(port), std::strerror(errno)});
  }
  const ServeGuard guard(request.host, port, token);
  ManagerThread managerThread;
  AddRoutes(server, guard, page, token, scratch, managerThread, served);

  std::atomic<bool> listening{true};
  std::thread listener([&] {
    server.listen_after_bind();
    listening = false;
  });
  // The address is printed once the server takes requests, and a stop
  // asked for from then on reaches it.
  while (listening && !server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  if (!IsLoopback(request.host)) Out().Warning(ToolText("Tool.Serve.NotLoopback", {Printable(request.host)}));
  const std::string label = ProductLabel(served.Product().info);
  Out().Line(ToolText("Tool.Serve.Serving", {Out().Bold(label), Printable(CurrentLogin()), page.Root()}));
  Out().Line(ToolText("Tool.Serve.Open", {Out().Bold(guard.Address())}));
  Out().Document({{"product", label},
                  {"user", CurrentLogin()},
                  {"address", guard.Address()},
                  {"host", request.host},
                  {"port", port},
                  {"web", page.Root()}});
  std::cout.flush();

  bool signalled = false;
  managerThread.Run([&] {
    const timespec none{0, 0};
    signalled = sigtimedwait(&signals, nullptr, &none) > 0;
    return signalled || !listening;
  });
  server.stop();
  listener.join();
  if (!signalled) FailServe("ServerEnded", {guard.Address()});
  Out().Line(ToolText("Tool.Serve.Stopped"));
}

}  // namespace

void AddServeCommand(CLI::App& app) {
  static ServeRequest request;
  static int port = 0;
  CLI::App* serve = app.add_subcommand("serve", ToolText("Tool.Serve.Help"));
  serve->add_option("product", request.product, ToolText("Tool.Help.ProductRef"))->required()->type_name("PRODUCT");
  serve->add_option("--host", request.host, ToolText("Tool.Serve.HelpHost"))->type_name("ADDRESS");
  CLI::Option* portOption = serve->add_option("--port", port, ToolText("Tool.Serve.HelpPort"))
                                ->type_name("PORT")
                                ->check(CLI::Range(0, 65535));
  OnRun(serve, [portOption] {
    if (portOption->count() > 0) request.port = port;
    RunServe(request);
  });
}
