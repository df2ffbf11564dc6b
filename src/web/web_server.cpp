// The web server: routes of the page and its requests on 127.0.0.1, the events stream
// of live lines, and the engine thread's loop. Handler threads never touch the board:
// they queue the request for the engine thread and wait for its reply, or read the
// published snapshot.
#include <httplib.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

#include "shell/commands.h"
#include "web/web.h"
#include "web/web_engine.h"

namespace tolvak {

extern const char* const kWebIndexHtml;
extern const unsigned long kWebIndexHtmlSize;
extern const char* const kWebAppJs;
extern const unsigned long kWebAppJsSize;
extern const char* const kWebStyleCss;
extern const unsigned long kWebStyleCssSize;

WebEvents web_events;
std::atomic<int> web_requests_waiting{0};

namespace {

constexpr size_t kKeptEvents = 256;
constexpr size_t kMaxBody = 1 << 20;
constexpr int kServerThreads = 16;
constexpr auto kReplyWait = std::chrono::seconds(30);
constexpr auto kEventWait = std::chrono::milliseconds(10000);

std::mutex snapshot_mutex;
std::string snapshot = "{}";

// The engine thread's queue.
std::mutex queue_mutex;
std::condition_variable queue_wake;
std::deque<std::function<void()>> queue;
bool engine_stopping = false;

std::unique_ptr<httplib::Server> server;
int bound_port = 0;
constexpr auto kSignalPoll = std::chrono::milliseconds(200);

// Ctrl-C or a termination signal ends the server (the handler only sets the flag).
volatile std::sig_atomic_t interrupted = 0;
void OnSignal(int) {
  interrupted = 1;
  web_requests_waiting.fetch_add(1);  // lock-free: a running search ends at once
}
std::thread server_thread;

// Runs `route` on the engine thread; the reply, or 503 when the engine does not answer.
WebReply Call(const std::string& route, WebParams params, std::string body) {
  auto reply = std::make_shared<std::promise<WebReply>>();
  std::future<WebReply> done = reply->get_future();
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    if (engine_stopping) return {503, "the server is ending\n", "text/plain"};
    ++web_requests_waiting;
    queue.push_back([reply, route, params = std::move(params), body = std::move(body)] {
      reply->set_value(HandleWebRequest(route, params, body));
    });
  }
  queue_wake.notify_one();
  if (done.wait_for(kReplyWait) != std::future_status::ready) return {503, "the engine is busy\n", "text/plain"};
  return done.get();
}

void Send(httplib::Response& res, const WebReply& reply) {
  res.status = reply.status;
  res.set_content(reply.body, reply.type.c_str());
}

void Page(httplib::Server& s, const char* path, const char* text, unsigned long size, const char* type) {
  s.Get(path, [text, size, type](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(text, size, type);
  });
}

// Only the page's own address may ask: another site open in the browser cannot post to
// the server (its Origin differs), nor reach it under a name of its own (the Host).
bool FromThePage(const httplib::Request& req, int port) {
  const std::string ours[] = {"127.0.0.1:" + std::to_string(port), "localhost:" + std::to_string(port)};
  const std::string host = req.get_header_value("Host");
  if (host != ours[0] && host != ours[1]) return false;
  if (!req.has_header("Origin")) return true;
  const std::string origin = req.get_header_value("Origin");
  return origin == "http://" + ours[0] || origin == "http://" + ours[1];
}

void Routes(httplib::Server& s, const int* port) {
  s.set_pre_routing_handler([port](const httplib::Request& req, httplib::Response& res) {
    if (FromThePage(req, *port)) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    res.set_content("forbidden: only the page at http://127.0.0.1:" + std::to_string(*port) + "/ may ask\n", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  Page(s, "/", kWebIndexHtml, kWebIndexHtmlSize, "text/html; charset=utf-8");
  Page(s, "/app.js", kWebAppJs, kWebAppJsSize, "application/javascript; charset=utf-8");
  Page(s, "/style.css", kWebStyleCss, kWebStyleCssSize, "text/css; charset=utf-8");
  s.Get("/api/state", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(WebSnapshot(), "application/json");
  });
  s.Get("/api/pgn", [](const httplib::Request&, httplib::Response& res) {
    WebReply reply = Call("pgn-text", [](const std::string&) { return std::string(); }, "");
    res.set_header("Content-Disposition", "attachment; filename=\"tolvak-game.pgn\"");
    Send(res, reply);
  });
  s.Get("/api/events", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    auto seen = std::make_shared<uint64_t>(web_events.Last());
    res.set_chunked_content_provider("text/event-stream", [seen](size_t, httplib::DataSink& sink) {
      std::string text;
      if (!web_events.WaitAfter(seen.get(), kEventWait, &text)) {
        if (web_events.Ended()) return false;
        text = ": still here\n\n";
      }
      return sink.write(text.data(), text.size());
    });
  });
  s.Post(R"(/api/([a-z]+))", [](const httplib::Request& req, httplib::Response& res) {
    const std::string route = req.matches[1];
    // The parameters are copied: the request is gone when a slow reply comes too late.
    auto params = std::make_shared<httplib::Params>(req.params);
    WebParams lookup = [params](const std::string& name) {
      const auto it = params->find(name);
      return it == params->end() ? std::string() : it->second;
    };
    Send(res, Call(route, lookup, req.body));
  });
}

}  // namespace

void WebEvents::Publish(const std::string& json) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    texts_.push_back("data: " + json + "\n\n");
    if (texts_.size() > kKeptEvents) texts_.pop_front();
    ++last_;
  }
  changed_.notify_all();
}

uint64_t WebEvents::Last() {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

bool WebEvents::WaitAfter(uint64_t* seen, std::chrono::milliseconds wait, std::string* out) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, wait, [&] { return ended_ || last_ > *seen; });
  if (ended_ || last_ <= *seen) return false;
  // A reader further behind than the kept events misses the oldest: the next state
  // event brings it up to date.
  const uint64_t first = last_ - texts_.size();
  for (uint64_t k = *seen > first ? *seen : first; k < last_; ++k) *out += texts_[static_cast<size_t>(k - first)];
  *seen = last_;
  return true;
}

void WebEvents::End() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

void WebEvents::Reopen() {
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = false;
}

bool WebEvents::Ended() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

std::string WebSnapshot() {
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  return snapshot;
}

void SetWebSnapshot(const std::string& json) {
  std::lock_guard<std::mutex> lock(snapshot_mutex);
  snapshot = json;
}

int ParseWebPort(const std::string& arguments, std::string* error) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < arguments.size()) {
    while (i < arguments.size() && arguments[i] == ' ') ++i;
    const size_t start = i;
    while (i < arguments.size() && arguments[i] != ' ') ++i;
    if (i > start) words.emplace_back(arguments, start, i - start);
  }
  if (words.empty()) return kWebDefaultPort;
  if (words.size() == 2 && words[0] == "--port" && !words[1].empty() && words[1].size() <= 5 &&
      words[1].find_first_not_of("0123456789") == std::string::npos) {
    const int port = std::atoi(words[1].c_str());
    if (port >= 1 && port <= 65535) return port;
  }
  *error = "usage: web [--port N] (N from 1 to 65535)";
  return -1;
}

int StartWebServer(int first_port) {
  server = std::make_unique<httplib::Server>();
  server->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server->set_payload_max_length(kMaxBody);
  server->set_read_timeout(5, 0);
  server->set_write_timeout(5, 0);
  server->set_keep_alive_max_count(100);
  // The library's default shares the port with another server (SO_REUSEPORT): a port in
  // use must be found taken, so only the address is reused.
  server->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  Routes(*server, &bound_port);
  int port = 0;
  for (int p = first_port; p < first_port + kWebPortsTried && p <= 65535; ++p) {
    if (server->bind_to_port("127.0.0.1", p)) {
      port = p;
      break;
    }
  }
  bound_port = port;
  if (!port) return 0;
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    engine_stopping = false;
  }
  web_events.Reopen();
  server_thread = std::thread([] { server->listen_after_bind(); });
  return port;
}

void RunWebEngine() {
  InstallWebFrontEnd();
  bool follow_up = true;
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(queue_mutex);
      if (!follow_up) queue_wake.wait_for(lock, kSignalPoll, [] { return engine_stopping || !queue.empty(); });
      if (engine_stopping || interrupted) break;
      if (!follow_up && queue.empty()) continue;
      if (!queue.empty()) {
        job = std::move(queue.front());
        queue.pop_front();
        --web_requests_waiting;
      }
    }
    if (job) {
      job();
      follow_up = true;
      continue;
    }
    follow_up = RunWebFollowUp();
  }
  // Requests still waiting get their answer rather than a hang.
  std::lock_guard<std::mutex> lock(queue_mutex);
  while (!queue.empty()) {
    queue.front()();
    queue.pop_front();
    --web_requests_waiting;
  }
}

void StopWebServer() {
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    engine_stopping = true;
  }
  ++web_requests_waiting;  // a running search ends at once
  queue_wake.notify_all();
  web_events.End();
  if (server) server->stop();
  if (server_thread.joinable()) server_thread.join();
  --web_requests_waiting;
}

int CommandWeb(Position&) {
  std::string arguments;
  for (int i = 1; i < nargs; ++i) arguments += std::string(args[i]) + " ";
  std::string error;
  const int first = ParseWebPort(arguments, &error);
  if (first < 0) {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  const int port = StartWebServer(first);
  if (!port) {
    std::printf("web: no free port from %d to %d on 127.0.0.1\n", first, first + kWebPortsTried - 1);
    return 1;
  }
  std::printf("open http://127.0.0.1:%d/\n", port);
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  RunWebEngine();
  StopWebServer();
  std::exit(0);
}

}  // namespace tolvak
