// Random and malformed HTTP against the server on loopback: raw bytes, broken request
// lines and headers, lying lengths, and random parameters and bodies for every request.
// Bounded in count; each exchange has a deadline. The server must keep answering, and
// its memory must stay flat once warm.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "web_server_fixture.h"

// Under AddressSanitizer freed memory waits in a quarantine of 256 MB before it is used
// again, which would read as growth; a small one keeps the measure meaningful (the
// sanitizer's leak check at exit covers the rest). Unused in other builds.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }

namespace tolvak {
namespace {

long ResidentKilobytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Whether the text holds a whole answer: its head and as much body as it announced (the
// server may go on reading the rest of a refused request before it closes).
bool AnswerComplete(const std::string& answer) {
  const size_t head = answer.find("\r\n\r\n");
  if (head == std::string::npos) return false;
  const size_t length = answer.find("Content-Length: ");
  if (length == std::string::npos || length > head) return false;
  return answer.size() >= head + 4 + std::strtoul(answer.c_str() + length + 16, nullptr, 10);
}

// Sends `bytes` on a fresh connection and reads what comes back until the server closes
// or two seconds pass; returns the first line of the answer ("" when none came). A
// request that will never be whole ends the sending side (the server drops it then).
std::string Exchange(int port, const std::string& bytes, bool half_close) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return "";
  timeval timeout{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    if (half_close) shutdown(fd, SHUT_WR);
    char buffer[4096];
    for (;;) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<size_t>(n));
      if (answer.size() > (1 << 20) || AnswerComplete(answer)) break;
    }
  }
  close(fd);
  return answer.substr(0, answer.find("\r\n"));
}

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}
  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  std::string Bytes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(Below(256));
    return s;
  }
  std::string Pick(const std::vector<std::string>& from) { return from[static_cast<size_t>(Below(static_cast<int>(from.size())))]; }
  // A text with a few bytes changed, cut or repeated.
  std::string Mutate(std::string s) {
    const int edits = 1 + Below(4);
    for (int i = 0; i < edits && !s.empty(); ++i) {
      const size_t at = static_cast<size_t>(Below(static_cast<int>(s.size())));
      switch (Below(4)) {
        case 0: s[at] = static_cast<char>(Below(256)); break;
        case 1: s.erase(at, static_cast<size_t>(Below(8))); break;
        case 2: s.insert(at, s.substr(at, static_cast<size_t>(Below(16)))); break;
        default: s.insert(at, 1, Pick({"(", ")", "{", "}", "[", "]", "\"", "\\", "=", "%", "&", "\n"})[0]); break;
      }
    }
    return s;
  }
  std::string UrlEncoded(const std::string& s) {
    std::string out;
    char hex[4];
    for (const unsigned char c : s) {
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return out;
  }

 private:
  std::mt19937 rng_;
};

const std::vector<std::string> kRoutes = {"new", "move", "takeback", "fen", "pgn", "goto", "go", "analyze",
                                          "stop", "evaluate", "annotate", "nosuch"};
const std::vector<std::string> kNames = {"color", "tc", "book", "uci", "fen", "ply", "on"};
const std::vector<std::string> kValues = {"w", "b", "n", "move:1", "clock:60:1", "clock:", "e2e4", "e7e8q", "0", "1",
                                          "-5", "99999999999", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                                          "8/8/8/8/8/8/8/8 w", "", "%", "%zz"};
const std::string kGame = "[Event \"x\"]\n[FEN \"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1\"]\n\n1. exd6 Kd7 2. d7 Kc7 3. d8=Q+ *\n";

struct Fuzzed {
  std::string bytes;
  bool whole;  // a request the server can read to its end and answer
};

// One random request: raw bytes, a broken request, or a well-formed request with random
// parameters and body.
Fuzzed Request(Mutator& m, int port) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const int kind = m.Below(10);
  if (kind == 0) return {m.Bytes(1 + m.Below(600)), false};
  if (kind == 1) return {m.Mutate("GET /api/state HTTP/1.1\r\n" + host + "\r\n"), false};
  if (kind == 2) return {"POST /api/pgn HTTP/1.1\r\nContent-Length: " + m.Pick({"999999", "-1", "abc", "18446744073709551616"}) + "\r\n\r\n1. e4", false};
  if (kind == 3)
    return {"GET /" + std::string(static_cast<size_t>(m.Below(20000)), 'a') + " HTTP/1.1\r\nConnection: close\r\n" + host +
                std::string(static_cast<size_t>(m.Below(9000)), 'h') + ": v\r\n\r\n",
            true};
  std::string body, query;
  const std::string route = m.Pick(kRoutes);
  if (route == "pgn") {
    body = m.Below(3) ? m.Mutate(kGame) : m.Bytes(m.Below(400));
  } else {
    const int n = m.Below(4);
    for (int i = 0; i < n; ++i)
      body += (i ? "&" : "") + m.Pick(kNames) + "=" + m.UrlEncoded(m.Below(4) ? m.Pick(kValues) : m.Mutate(m.Pick(kValues) + "x"));
  }
  const std::string type = route == "pgn" ? "text/plain" : "application/x-www-form-urlencoded";
  return {"POST /api/" + route + " HTTP/1.1\r\n" + host + "Connection: close\r\nContent-Type: " + type +
              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
          true};
}

TEST_F(WebServerTest, RandomAndMalformedRequestsLeaveTheServerWellAndItsMemoryFlat) {
  Mutator m(20261225);
  int whole = 0, answered = 0;
  auto run = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const Fuzzed r = Request(m, port_);
      const std::string status = Exchange(port_, r.bytes, !r.whole);
      whole += r.whole;
      if (r.whole && status.rfind("HTTP/1.1 ", 0) == 0) ++answered;
      // Only the codes of answers and refusals, never an error of the server itself.
      if (!status.empty()) {
        const int code = std::atoi(status.c_str() + 9);
        EXPECT_TRUE(code == 200 || code == 400 || code == 403 || code == 404 || code == 413 || code == 414 ||
                    code == 431 || code == 503)
            << status;
      }
    }
  };
  // Warm up: the threads, the tables and the allocator's pools reach their size.
  run(300);
  const long warm = ResidentKilobytes();
  run(3000);
  const long middle = ResidentKilobytes();
  run(3000);
  const long after = ResidentKilobytes();
  EXPECT_EQ(answered, whole);
  std::printf("resident memory: %ld KB warm, %ld KB after 3000 more requests, %ld KB after 6000; %d of %d whole ones answered\n",
              warm, middle, after, answered, whole);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator grows for a long while, ever slower; its leak check at exit
  // is the sharp test here.
  EXPECT_LT(after - middle, (middle - warm) / 2 + 2048) << warm << " " << middle << " " << after;
#else
  // Flat: a leak of a kilobyte a request would show as 3 MB over the second 3000.
  EXPECT_LT(after - middle, 1024) << warm << " " << middle << " " << after;
#endif
  // Other sites' requests are refused: a foreign Host, a foreign Origin.
  EXPECT_EQ(Exchange(port_, "GET /api/state HTTP/1.1\r\nHost: evil.example:80\r\nConnection: close\r\n\r\n", false).substr(0, 12),
            "HTTP/1.1 403");
  EXPECT_EQ(Exchange(port_, "POST /api/stop HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                "\r\nOrigin: http://evil.example\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                     false)
                .substr(0, 12),
            "HTTP/1.1 403");
  // Still well: a new game and a move, and the state reads.
  ASSERT_EQ(Post("new", {{"color", "n"}, {"tc", "move:1"}})->status, 200);
  ASSERT_EQ(Post("move", {{"uci", "e2e4"}})->status, 200);
  EXPECT_NE(State().find("\"moves\":[{\"san\":\"e4\""), std::string::npos);
}

}  // namespace
}  // namespace tolvak
