// The web server over loopback HTTP: refused requests answer 400 with the reason, the
// engine answers a move with a legal one and its lines reach the events stream, a
// request stops the analysis, and a PGN goes in and comes out again.
#include <atomic>
#include <string>
#include <thread>

#include "web_server_fixture.h"

namespace tolvak {
namespace {

// The value of a JSON field as its raw text (enough for the flat fields the tests read).
std::string Field(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = json.find(key);
  if (at == std::string::npos) return "";
  size_t end = at + key.size();
  if (json[end] == '"') {
    end = json.find('"', end + 1);
    return json.substr(at + key.size() + 1, end - at - key.size() - 1);
  }
  while (end < json.size() && json[end] != ',' && json[end] != '}') ++end;
  return json.substr(at + key.size(), end - at - key.size());
}

int CountMoves(const std::string& json) {
  const size_t start = json.find("\"moves\":["), end = json.find("],\"legal\"");
  int n = 0;
  for (size_t at = json.find("\"uci\"", start); at != std::string::npos && at < end; at = json.find("\"uci\"", at + 1)) ++n;
  return n;
}

TEST_F(WebServerTest, BadRequestsAnswer400WithTheReason) {
  const struct {
    const char* route;
    httplib::Params params;
    const char* reason;
  } cases[] = {
      {"fen", {{"fen", "rnbqkbnr/pppppppp/8/8 w"}}, "bad FEN: "},
      {"fen", {{"fen", ""}}, "bad FEN: it is empty"},
      {"move", {{"uci", "e2e5"}}, "illegal move: \"e2e5\""},
      {"move", {}, "illegal move"},
      {"new", {{"color", "red"}, {"tc", "move:3"}}, "bad color"},
      {"new", {{"color", "w"}, {"tc", "move:0"}}, "bad time control"},
      {"new", {{"color", "w"}, {"tc", "clock:abc:1"}}, "bad time control"},
      {"new", {{"color", "w"}, {"tc", "move:3"}, {"fen", "8/8 w"}}, "bad FEN"},
      {"goto", {{"ply", "7"}}, "no such half-move"},
      {"goto", {{"ply", "-1"}}, "no such half-move"},
      {"analyze", {{"on", "maybe"}}, "on=1 or on=0"},
      {"takeback", {}, "nothing to take back"},
  };
  ASSERT_EQ(Post("new", {{"color", "n"}, {"tc", "move:1"}})->status, 200);
  for (const auto& c : cases) {
    auto r = Post(c.route, c.params);
    ASSERT_TRUE(r) << c.route;
    EXPECT_EQ(r->status, 400) << c.route << ": " << r->body;
    EXPECT_NE(r->body.find(c.reason), std::string::npos) << c.route << ": " << r->body;
  }
  auto pgn = Client().Post("/api/pgn", "1. e4 e5 2. Qxf7", "text/plain");
  ASSERT_TRUE(pgn);
  EXPECT_EQ(pgn->status, 400);
  EXPECT_NE(pgn->body.find("\"Qxf7\" is no legal move at move 2"), std::string::npos) << pgn->body;
  EXPECT_EQ(Client().Post("/api/nosuch", "", "text/plain")->status, 404);
  EXPECT_EQ(Client().Get("/nosuch")->status, 404);
  // Nothing refused changed the game.
  EXPECT_EQ(CountMoves(State()), 0);
  EXPECT_EQ(Field(State(), "fen"), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST_F(WebServerTest, TheEngineAnswersWithALegalMoveAndItsLinesStream) {
  std::atomic<bool> done{false};
  std::string events;
  std::thread reader([&] {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(60, 0);
    c.Get("/api/events", [&](const char* data, size_t size) {
      events.append(data, size);
      return !done.load() && events.find("\"type\":\"line\"") == std::string::npos;
    });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(Post("new", {{"color", "w"}, {"tc", "move:1"}, {"book", "0"}})->status, 200);
  ASSERT_EQ(Post("move", {{"uci", "e2e4"}})->status, 200);
  EXPECT_TRUE(WaitFor([](const std::string& s) { return CountMoves(s) == 2; }, 30));
  done = true;
  reader.join();
  EXPECT_NE(events.find("\"type\":\"line\",\"purpose\":\"move\""), std::string::npos) << events;
  EXPECT_NE(events.find("\"pv\":\""), std::string::npos);
  // The reply is one of the moves the position after 1. e4 allows.
  const std::string after = State();
  const std::string reply = after.substr(after.find("\"uci\":\"", after.find("e2e4") + 5) + 7, 4);
  ASSERT_EQ(Post("goto", {{"ply", "1"}})->status, 200);
  EXPECT_NE(State().find("\"uci\":\"" + reply + "\""), std::string::npos) << reply;
  EXPECT_NE(Field(after, "scores"), "");
  // Take back gives the player the move again: both half-moves go.
  ASSERT_EQ(Post("goto", {{"ply", "2"}})->status, 200);
  ASSERT_EQ(Post("takeback", {})->status, 200);
  EXPECT_EQ(CountMoves(State()), 0);
}

TEST_F(WebServerTest, ARequestStopsTheAnalysisAndIsAnswered) {
  ASSERT_EQ(Post("new", {{"color", "n"}, {"tc", "move:1"}})->status, 200);
  ASSERT_EQ(Post("analyze", {{"on", "1"}})->status, 200);
  EXPECT_TRUE(WaitFor([](const std::string& s) { return Field(s, "busy") == "analysing"; }, 20));
  // A move while the analysis runs is made, and the analysis goes on from the new position.
  auto r = Post("move", {{"uci", "d2d4"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(CountMoves(r->body), 1);
  EXPECT_TRUE(WaitFor([](const std::string& s) { return Field(s, "busy") == "analysing" && CountMoves(s) == 1; }, 20));
  ASSERT_EQ(Post("stop", {})->status, 200);
  EXPECT_TRUE(WaitFor([](const std::string& s) { return Field(s, "busy").empty(); }, 20));
  EXPECT_EQ(Field(State(), "analysing"), "false");
}

TEST_F(WebServerTest, PgnInAndOutWithPromotionAndEnPassant) {
  const std::string game = "1. e4 f5 2. e5 d5 3. exd6 e6 4. dxc7 Qd7 5. cxb8=Q Qc7 *";
  auto r = Client().Post("/api/pgn", game, "text/plain");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(CountMoves(r->body), 10);
  EXPECT_EQ(Field(r->body, "cursor"), "0");
  auto saved = Client().Get("/api/pgn");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 200);
  EXPECT_NE(saved->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
  EXPECT_NE(saved->body.find("3. exd6 e6 4. dxc7 Qd7 5. cxb8=Q Qc7 *"), std::string::npos) << saved->body;
  auto again = Client().Post("/api/pgn", saved->body, "text/plain");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(again->body.substr(again->body.find("\"moves\"")), r->body.substr(r->body.find("\"moves\"")));
  ASSERT_EQ(Post("goto", {{"ply", "9"}})->status, 200);
  EXPECT_EQ(Field(State(), "fen"), "rQb1kbnr/pp1q2pp/4p3/5p2/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 5");
}

// The annotator's lines for a game with a blunder, and the graph's scores: the mate
// after the blunder is found and the lines' first moves are legal where they start.
TEST_F(WebServerTest, AnnotationAndEvaluationOfTheGame) {
  auto r = Client().Post("/api/pgn", "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0", "text/plain");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  ASSERT_EQ(Post("annotate", {})->status, 200);
  std::string s;
  ASSERT_TRUE(WaitFor([&](const std::string& t) { s = t; return Field(t, "busy").empty() && t.find("\"ply\":5") != std::string::npos; }, 120)) << s;
  // 3... Nf6 allows the mate: a line from the position before it, with Black's other moves.
  const size_t at = s.find("{\"ply\":5");
  const std::string variation = s.substr(at, s.find('}', at) - at);
  EXPECT_NE(variation.find("Mat"), std::string::npos) << variation;
  EXPECT_NE(variation.find("\"first\":\"g8f6\""), std::string::npos) << variation;
  ASSERT_EQ(Post("evaluate", {})->status, 200);
  ASSERT_TRUE(WaitFor([&](const std::string& t) { s = t; return Field(t, "busy").empty() && t.find("null") == std::string::npos; }, 120)) << s;
  // The last two positions: mate in one for White to play, then mated Black.
  EXPECT_NE(s.find(",32766,32767],"), std::string::npos) << s;
}

}  // namespace
}  // namespace tolvak
