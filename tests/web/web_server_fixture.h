// A web server on loopback with its engine thread, for the tests that talk HTTP to it.
#pragma once
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "board/board.h"
#include "search/hash.h"
#include "web/web.h"

namespace tolvak {

class WebServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeTables();
    ResizeTable(1 << 20);
    // Test processes run side by side: each starts from a port of its own.
    port_ = StartWebServer(20000 + static_cast<int>(getpid() % 20000));
    ASSERT_GT(port_, 0);
    engine_ = std::thread(RunWebEngine);
  }
  static void TearDownTestSuite() {
    StopWebServer();
    if (engine_.joinable()) engine_.join();
  }
  static httplib::Client Client() {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(60, 0);
    return c;
  }
  static httplib::Result Post(const std::string& route, const httplib::Params& params) {
    return Client().Post(("/api/" + route).c_str(), params);
  }
  static std::string State() {
    auto r = Client().Get("/api/state");
    return r ? r->body : "";
  }
  // Polls the state until `ready` holds, for at most `seconds`.
  static bool WaitFor(const std::function<bool(const std::string&)>& ready, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (ready(State())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  static inline int port_ = 0;
  static inline std::thread engine_;
};

}  // namespace tolvak
