// Between the web server's threads and its engine thread. Requests that change anything
// run on the engine thread one at a time; a request that arrives while a search runs
// stops it (the search polls the count of waiting requests), and after each request the
// engine decides its own next work: its move, the analysis, an evaluation or annotation.
// The state the page reads is a JSON snapshot published after every change.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace tolvak {

// Events for the page's live view, numbered; the last few are kept for slow readers.
class WebEvents {
 public:
  void Publish(const std::string& json);
  // The events after *seen as server-sent-event text into *out (*seen moves on); false
  // when none came within `wait` or the server is ending.
  bool WaitAfter(uint64_t* seen, std::chrono::milliseconds wait, std::string* out);
  uint64_t Last();
  void End();
  void Reopen();
  bool Ended();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> texts_;
  uint64_t last_ = 0;
  bool ended_ = false;
};

extern WebEvents web_events;
// Requests handed to the engine thread and not yet taken: a running search ends when
// this is not zero.
extern std::atomic<int> web_requests_waiting;

struct WebReply {
  int status = 200;
  std::string body;
  std::string type = "application/json";
};

// A request's parameter by name ("" when absent).
using WebParams = std::function<std::string(const std::string& name)>;

// On the engine thread (web_requests.cpp): one request, the next work after it (true
// when more may follow), and the JSON state of the game.
WebReply HandleWebRequest(const std::string& route, const WebParams& params, const std::string& body);
bool RunWebFollowUp();
std::string WebStateJson();
// The engine thread's settings for the web: no console output, the page's state afresh
// (its searches take the requests as input through the web listener).
void InstallWebFrontEnd();
void PublishWebState();
// The snapshot the engine thread published last.
std::string WebSnapshot();
void SetWebSnapshot(const std::string& json);

}  // namespace tolvak
