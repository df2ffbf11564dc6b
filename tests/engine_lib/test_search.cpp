// Single-line searches through the entry points: mates and their host scores, the same
// result as the console program's search, every report's content and when it is sent,
// the host's game moves, and requests the engine cannot search from.
#include <gtest/gtest.h>

#include "core_oracle.h"
#include "engine_host.h"

namespace tolvak::englib::testing_host {
namespace {

constexpr const char* kMateInTwo = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -";
constexpr const char* kMiddleGame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -";

using SearchTest = EngineTest;

TEST_F(SearchTest, MatesAndMatedGetMoveCountScores) {
  struct Case {
    const char* fen;
    int depth;
    const char* first;  // "" for no move
    int value;
    int kind;
  };
  const Case cases[] = {
      {kMateInTwo, 5, "d5f6", 2, 2},
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -", 3, "d1d8", 1, 2},
      // After 1. Nf6+ Black can only take and is mated next move.
      {"r2qkb1r/pp2nppp/3p1N2/2p1N1B1/2BnP3/3P4/PPP2PPP/R2bK2R b KQkq -", 4, "g7f6", -1, 2},
      // Already mated: no move, mated in 0.
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -", 3, "", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const std::vector<Call> calls = Run(Request::FromFen(c.fen).Depth(c.depth));
    const Call* last = LastLine(calls);
    ASSERT_NE(last, nullptr);
    const Line line = MainLine(last->bytes.data());
    EXPECT_EQ(line.First(), c.first);
    EXPECT_EQ(line.value, c.value);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_TRUE(LineIsLegal(c.fen, line.moves));
  }
  // The oracle agrees that the first position is a mate in two and not in one.
  ASSERT_TRUE(LoadCorePosition(kMateInTwo));
  EXPECT_FALSE(MatesWithin(1, 1, game_record.side_to_move));
  EXPECT_TRUE(MatesWithin(2, 1, game_record.side_to_move));
}

TEST_F(SearchTest, StalemateReportsNoMovesAsADraw) {
  // Black to move has no move and is not in check.
  const char* fen = "7k/5Q2/6K1/8/8/8/8/8 b - -";
  ASSERT_EQ(LegalMoveCount(fen), 0);
  const std::vector<Call> calls = Run(Request::FromFen(fen).Depth(3));
  const Call* last = LastLine(calls);
  ASSERT_NE(last, nullptr);
  const Line line = MainLine(last->bytes.data());
  EXPECT_TRUE(line.moves.empty());
  EXPECT_EQ(line.kind, 1);
  // The root side's draw value: the contempt of the first 30 moves unless "Draw score normal".
  EXPECT_EQ(line.value, -66);
  EXPECT_TRUE(CallsWithCode(calls, 344).empty());
}

// The console program's search (the core linked into this test) and the library agree
// on the best move and score of a fixed-depth search from fresh tables.
TEST_F(SearchTest, FixedDepthMatchesTheConsoleSearch) {
  const char* positions[] = {
      kMiddleGame,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "2r3k1/pp3ppp/4p3/3pP3/3P1P2/P1R3P1/1P4KP/8 b - -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
  };
  for (const char* fen : positions) {
    SCOPED_TRACE(fen);
    // Same table size as the console program's first tables: 65536 entries.
    eng.Eng2();
    ASSERT_EQ(eng.Eng1(rec.line, rec.move, rec.depth, rec.node, rec.memory, 8192, 0), 0);
    const std::vector<Call> calls = Run(Request::FromFen(fen).Depth(6));
    const Call* last = LastLine(calls);
    ASSERT_NE(last, nullptr);
    const Line line = MainLine(last->bytes.data());

    PrepareCore();
    FixedDepthResult console{};
    ASSERT_TRUE(RunFixedDepthSearch(fen, 6, &console));
    const PV console_line = search_state.pv[0];
    const HostMove console_move = HostMoveFromEngine(console.move);
    ASSERT_FALSE(line.moves.empty());
    EXPECT_EQ(line.First(), CoordText(console_move));
    EXPECT_EQ(line.kind, 1);
    EXPECT_EQ(line.value, console.score);
    EXPECT_TRUE(LineIsLegal(fen, line.moves));
    // The whole line agrees: the console's may run on where it was completed from the table.
    ASSERT_GE(static_cast<size_t>(console_line.path_length), line.moves.size());
    for (size_t k = 0; k < line.moves.size(); ++k) {
      EXPECT_EQ(CoordText(line.moves[k]), CoordText(HostMoveFromEngine(console_line.path[k + 1]))) << k;
    }
  }
}

TEST_F(SearchTest, ReportsCarryTheHostWordsAndTheirFields) {
  int result = 0;
  const std::vector<Call> calls = Run(Request::FromFen(kMiddleGame).Depth(7), &result);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().code, 341u);
  EXPECT_EQ(calls.front().record, rec.line);
  int deepest = 0;
  bool progress_open = false;
  for (const Call& c : calls) {
    ASSERT_GE(c.bytes.size(), 24u);
    // Func3 gets the record's own words at 16 and 8.
    EXPECT_EQ(c.word16, ReadU32(c.bytes.data(), 16));
    EXPECT_EQ(c.word8, ReadU32(c.bytes.data(), 8));
    const uint8_t* b = c.bytes.data();
    switch (c.code) {
      case 340: {
        EXPECT_EQ(c.record, rec.line);
        EXPECT_EQ(ReadU32(b, line_report::kContent), 0x10011u);
        EXPECT_EQ(ReadI16(b, line_report::kZero), 0);
        EXPECT_EQ(ReadI16(b, line_report::kLineCount), 0);
        EXPECT_EQ(ReadI16(b, line_report::kCleared), 0);
        const Line l = MainLine(b);
        EXPECT_GE(l.moves.size(), 1u);
        EXPECT_LE(l.moves.size(), 32u);
        EXPECT_EQ(l.kind, 1);
        EXPECT_TRUE(LineIsLegal(kMiddleGame, l.moves));
        break;
      }
      case 344:
        EXPECT_EQ(c.record, rec.depth);
        EXPECT_EQ(ReadI16(b, 20), deepest + 1);  // one iteration after the other
        EXPECT_EQ(ReadI16(b, 22), 0);
        deepest = ReadI16(b, 20);
        progress_open = deepest > 5;
        break;
      case 342: {
        EXPECT_EQ(c.record, rec.move);
        EXPECT_TRUE(progress_open) << "move report in iteration " << deepest;
        const int count = LegalMoveCount(kMiddleGame);
        EXPECT_EQ(ReadI16(b, 22), count);
        EXPECT_GE(ReadI16(b, 20), 1);
        EXPECT_LE(ReadI16(b, 20), count);
        EXPECT_TRUE(LineIsLegal(kMiddleGame, {ReadHostMove(b, 24)}));
        break;
      }
      case 343:
        EXPECT_EQ(c.record, rec.node);
        EXPECT_TRUE(progress_open) << "node report in iteration " << deepest;
        EXPECT_GT(ReadU32(b, 20), 10000u);
        EXPECT_EQ(ReadU32(b, 24), 0u);
        EXPECT_EQ(ReadU32(b, 28), 0u);
        break;
      case 341:
        EXPECT_EQ(&c, &calls.front());
        break;
      default:
        ADD_FAILURE() << "unexpected code " << c.code;
    }
  }
  EXPECT_EQ(deepest, 7);
  EXPECT_FALSE(CallsWithCode(calls, 342).empty());
  EXPECT_FALSE(CallsWithCode(calls, 343).empty());
  // The result is the last line's score.
  EXPECT_EQ(MainLine(LastLine(calls)->bytes.data()).value, result);
  EXPECT_EQ(eng.Eng4(), 0);
}

TEST_F(SearchTest, GameMovesReplayIncludingEnPassantCastlingAndPromotion) {
  // The host's moves carry no capture or rook information: the position they reach must
  // search exactly like the same position given as a board.
  struct Case {
    const char* start;
    std::initializer_list<const char*> moves;
    const char* reached;
  };
  const Case cases[] = {
      {"r3k2r/pppp1ppp/2n2n2/2b1P3/2B5/5N2/PPP2PPP/RNBQK2R b KQkq -", {"d7d5", "e5d6"},
       "r3k2r/ppp2ppp/2nP1n2/2b5/2B5/5N2/PPP2PPP/RNBQK2R b KQkq -"},
      {"r3k2r/pppp1ppp/2n2n2/2b1P3/2B5/5N2/PPP2PPP/RNBQK2R w KQkq -", {"e1g1", "e8c8"},
       "2kr3r/pppp1ppp/2n2n2/2b1P3/2B5/5N2/PPP2PPP/RNBQ1RK1 w - -"},
      {"4k3/1P6/8/8/8/8/6p1/4K3 w - -", {"b7b8n", "g2g1q", "e1d2"}, "1N2k3/8/8/8/8/8/3K4/6q1 b - -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Line results[2];
    for (int pass = 0; pass < 2; ++pass) {
      eng.Eng2();
      ASSERT_EQ(eng.Eng1(rec.line, rec.move, rec.depth, rec.node, rec.memory, 4096, 0), 0);
      Request r = Request::FromFen(pass == 0 ? c.start : c.reached);
      if (pass == 0) r.Moves(c.moves);
      const std::vector<Call> calls = Run(r.Depth(5));
      const Call* last = LastLine(calls);
      ASSERT_NE(last, nullptr);
      results[pass] = MainLine(last->bytes.data());
    }
    ASSERT_FALSE(results[0].moves.empty());
    EXPECT_EQ(results[0].First(), results[1].First());
    EXPECT_EQ(results[0].value, results[1].value);
    EXPECT_TRUE(LineIsLegal(c.reached, results[0].moves));
  }
}

// The host's view of a refusal: the start report, then one line report with no moves
// and no score (content without the score flag, kind 0), and the result 0.
void ExpectRefusal(const std::vector<Call>& calls) {
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].code, 341u);
  EXPECT_EQ(calls[1].code, 340u);
  for (const Call& c : calls) {
    EXPECT_EQ(c.word8, kLineWords[0]);
    EXPECT_EQ(c.word16, kLineWords[2]);
  }
  const uint8_t* r = calls[1].bytes.data();
  EXPECT_EQ(ReadU32(r, line_report::kContent), line_report::kFlagMain | line_report::kFlagTime);
  EXPECT_EQ(ReadI16(r, line_report::kMainCount), 0);
  EXPECT_EQ(ReadI16(r, line_report::kLineCount), 0);
  EXPECT_EQ(ReadI16(r, line_report::kMainValue), 0);
  EXPECT_EQ(ReadI16(r, line_report::kMainKind), 0);
}

// Requests the engine cannot search from are refused with the reports above; the
// library stays usable.
TEST_F(SearchTest, UnplayableRequestsAreRefusedWithALineWithoutScore) {
  struct Case {
    const char* what;
    Request request;
  };
  std::vector<Case> cases;
  cases.push_back({"no white king", Request::FromFen("4k3/8/8/8/8/8/8/8 w - -")});
  cases.push_back({"pawn on the last rank", Request::FromFen("P3k3/8/8/8/8/8/8/4K3 w - -")});
  cases.push_back({"side not to move in check", Request::FromFen("5k2/8/8/8/8/8/8/4KR2 w - -")});
  cases.push_back({"too many queens", Request::FromFen("QQQQk3/QQQQ4/QQ6/8/8/8/PPPPPPPP/4K3 w - -")});
  {
    Request r = Request::NewGame();
    r.Moves({"e2e5"});
    cases.push_back({"illegal game move", r});
  }
  {
    Request r = Request::NewGame();
    r.Moves({"e2e4", "e7e5", "e4e5"});
    cases.push_back({"move onto its own man", r});
  }
  {
    Request r = Request::NewGame();
    r.bytes[request::kMoves] = 200;  // not a square
    WriteI16(r.bytes, request::kMoveCount, 1);
    cases.push_back({"square out of range", r});
  }
  {
    Request r = Request::NewGame();
    WriteI16(r.bytes, request::kMoveCount, -7);
    cases.push_back({"negative move count", r});
  }
  {
    Request r = Request::NewGame();
    WriteI16(r.bytes, request::kMoveCount, 30000);
    cases.push_back({"move count beyond the record", r});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    int result = -1;
    // A stale stop request does not silence the refusal: every Eng9 starts afresh.
    eng.Eng3();
    const std::vector<Call> calls = Run(c.request.Depth(3), &result);
    EXPECT_EQ(result, 0);
    ExpectRefusal(calls);
    EXPECT_EQ(eng.Eng4(), 0);
  }
  Marvik32Reset();
  EXPECT_EQ(eng.Eng9(nullptr), 0);
  ExpectRefusal(RecordedCalls());
  // Still searches afterwards.
  EXPECT_NE(LastLine(Run(Request::NewGame().Depth(3))), nullptr);
  // A search that scores 0 without a move (stalemate, draw valued 0) carries the score
  // flag and kind 1: the host can tell it from a refusal.
  HostBlock options(eng.Eng13());
  eng.Eng14(options.Set(1, 1).bytes);
  int result = -1;
  const std::vector<Call> calls = Run(Request::FromFen("7k/5Q2/6K1/8/8/8/8/8 b - -").Depth(3), &result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(calls.front().code, 341u);
  const Call* last = LastLine(calls);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(ReadU32(last->bytes.data(), line_report::kContent), 0x10011u);
  EXPECT_EQ(MainLine(last->bytes.data()).kind, 1);
  EXPECT_EQ(MainLine(last->bytes.data()).value, 0);
  EXPECT_TRUE(MainLine(last->bytes.data()).moves.empty());
}

TEST_F(SearchTest, AbsurdRequestFieldsAreBroughtIntoRange) {
  // Depth 0 in a fixed-depth mode searches one iteration, not forever; a depth past the
  // last iteration stops at 60 (here: the mate ends it long before).
  std::vector<Call> calls = Run(Request::NewGame().Depth(0));
  EXPECT_EQ(CallsWithCode(calls, 344).size(), 1u);
  EXPECT_NE(LastLine(calls), nullptr);
  calls = Run(Request::NewGame().Depth(-40));
  EXPECT_EQ(CallsWithCode(calls, 344).size(), 1u);
  // Negative clock: the first iteration's line still arrives.
  Request r = Request::NewGame();
  r.SuddenDeath(-100, -5);
  calls = Run(r);
  EXPECT_NE(LastLine(calls), nullptr);
  // Absurd en-passant file and castling bits on a board without the men they need.
  Request odd = Request::FromFen("4k3/8/8/8/8/8/8/4K3 w - -");
  odd.bytes[request::kEpFile] = 200;
  odd.bytes[request::kCastling] = 0xFF;
  calls = Run(odd.Depth(3));
  ASSERT_NE(LastLine(calls), nullptr);
  EXPECT_TRUE(LineIsLegal("4k3/8/8/8/8/8/8/4K3 w - -", MainLine(LastLine(calls)->bytes.data()).moves));
}

TEST_F(SearchTest, BeforeInitialisationNothingHappensAndWithoutReportsTheRequestIsRefused) {
  eng.Eng2();
  Marvik32Reset();
  EXPECT_EQ(eng.Eng9(Request::NewGame().Depth(2).bytes), 0);
  EXPECT_EQ(Marvik32Count(), 0u);
  // Without a depth report registered the library does not search, and says so.
  ASSERT_EQ(eng.Eng1(rec.line, rec.move, nullptr, rec.node, nullptr, 256, 0), 0);
  Marvik32Reset();
  EXPECT_EQ(eng.Eng9(Request::NewGame().Depth(2).bytes), 0);
  ExpectRefusal(RecordedCalls());
}

}  // namespace
}  // namespace tolvak::englib::testing_host
