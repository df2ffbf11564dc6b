// The iterative-deepening driver and the search output: determinism and the bench
// signature, the stop rules (depth, fixed time, a single legal move), aspiration
// failures, no allocation during a search, and the text of the lines it prints.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "shell/game_state.h"
#include "shell/search_display.h"
#include "search/text_formats.h"
#include "search_test_util.h"

namespace {
std::atomic<long> allocation_count{0};
}

// Counts allocations so that a search can be shown to make none.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++allocation_count;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace tolvak {
namespace {

using namespace testing_support;

// The positions of the "bench" command's table.
constexpr const char* kBench[] = {
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - -",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq -",
    "4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w - -",
    "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - -",
    "2r2rk1/1bqnbpp1/1p1ppn1p/pP6/N1P1P3/P2B1N1P/1B2QPP1/R2R2K1 b - -",
    "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq -",
};
constexpr int kSignatureDepth = 6;
// Summed node count of the bench positions at kSignatureDepth with fresh 6 MB tables.
// Any change to move ordering, pruning, extensions or the evaluation changes it; update
// it only on purpose and say why in the commit.
constexpr uint64_t kBenchSignature = 376279;

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareEngine();
    ResizeTable(6 * 1024 * 1024);
  }
  void TearDown() override {
    search_settings.noise_level = 10000;
    post = false;
    kibitz_level = whisper_level = 0;
    game_state.ics_mode = false;
    clock_settings.fixed_move_time = 0;
    search_settings.depth_limit = 0;
    search_state.last_line.path_length = search_state.last_line.path_depth = 0;
    game_state.last_search_score = 0;
    search_settings.trace_depth = 0;
    ics_channel = 0;
  }
  // Searches the loaded position (not through RunFixedDepthSearch, so settings stay).
  int SearchLoaded(int depth, SearchListener& listener = ConsoleListener()) {
    search_settings.depth_limit = depth;
    ClearAllTables();
    search_state.ply_state[1] = search_state.ply_state[0];
    const int saved[] = {clock_settings.time_mode, clock_settings.my_time_left};
    clock_settings.time_mode = 1;
    clock_settings.my_time_left = 1 << 30;
    const int score =
        Think(search_state, game_record.side_to_move, SettingsLimits(SearchKind::kMove), listener).score;
    clock_settings.time_mode = saved[0];
    clock_settings.my_time_left = saved[1];
    return score;
  }
  SearchWorker& st = search_state;
};

TEST_F(DriverTest, SameSearchSameNodesMoveAndScore) {
  FixedDepthResult first[3], again[3];
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(RunFixedDepthSearch(kBench[i + 1], 6, &first[i]));
  // Other work in between must not leak into the next search.
  FixedDepthResult other{};
  ASSERT_TRUE(RunFixedDepthSearch(kBench[0], 5, &other));
  for (int i = 2; i >= 0; --i) ASSERT_TRUE(RunFixedDepthSearch(kBench[i + 1], 6, &again[i]));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(first[i].nodes, again[i].nodes) << kBench[i + 1];
    EXPECT_EQ(first[i].move, again[i].move) << kBench[i + 1];
    EXPECT_EQ(first[i].score, again[i].score) << kBench[i + 1];
    EXPECT_NE(first[i].move, 0u);
  }
}

TEST_F(DriverTest, BenchSignature) {
  uint64_t total = 0;
  for (const char* fen : kBench) {
    FixedDepthResult r{};
    ASSERT_TRUE(RunFixedDepthSearch(fen, kSignatureDepth, &r)) << fen;
    total += r.nodes;
  }
  std::printf("bench signature: %llu nodes\n", static_cast<unsigned long long>(total));
  EXPECT_EQ(total, kBenchSignature);
}

TEST_F(DriverTest, BadFenIsRefused) {
  FixedDepthResult r{};
  EXPECT_FALSE(RunFixedDepthSearch("", 3, &r));
  EXPECT_FALSE(RunFixedDepthSearch("8/8/8/8/8/8/8/8 w - -", 3, &r)) << "no kings";
  EXPECT_FALSE(RunFixedDepthSearch("rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 3, &r));
}

void DiscardSink(int, const char*) {}

TEST_F(DriverTest, SearchAllocatesNothing) {
  LoadPosition(kBench[4]);
  SetMessageSink(DiscardSink);  // the capturing sink of the other tests grows a string
  const long before = allocation_count.load();
  SearchLoaded(6);
  const long during = allocation_count.load() - before;
  SetMessageSink(CaptureSink);
  EXPECT_EQ(during, 0);
}

TEST_F(DriverTest, DepthLimitAndSingleLegalMove) {
  LoadPosition(kBench[1]);
  SearchLoaded(5);
  EXPECT_EQ(search_state.current_iteration, 5);

  // One legal move (Kh7): the search ends at the start of iteration 5 without a limit.
  LoadPosition("7k/5K2/7P/8/8/8/8/8 b - -");
  SearchLoaded(0);
  EXPECT_EQ(search_state.current_iteration, 5);
  EXPECT_EQ(RootMoveCount(st), 1);
  EXPECT_EQ(st.pv[0].path[1], MakeMove(H8, H7, KING));
}

TEST_F(DriverTest, AFoundMateStopsEverySearchOfTheSamePosition) {
  // The driver leaves last_mate_score to the game loop: a tool that searches several
  // positions in a row (the annotator, the analysis) stops at every mate it finds.
  LoadPosition("7k/8/8/5K2/8/8/8/6R1 w - -");
  int stopped_at[2] = {0, 0};
  for (int& iteration : stopped_at) {
    EXPECT_EQ(SearchLoaded(12), MATE_SCORE - 6);
    iteration = search_state.current_iteration;
    EXPECT_EQ(game_record.last_mate_score, 0);
  }
  EXPECT_LT(stopped_at[0], 12);
  EXPECT_EQ(stopped_at[1], stopped_at[0]);
}

TEST_F(DriverTest, FixedTimeEndsTheSearch) {
  LoadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  clock_settings.fixed_move_time = 20;  // 0.2 s
  search_settings.depth_limit = 0;
  ClearAllTables();
  st.ply_state[1] = st.ply_state[0];
  Think(search_state, kWhite, SettingsLimits(SearchKind::kMove), ConsoleListener()).score;
  EXPECT_LT(search_state.current_iteration, 60);
  EXPECT_GE(search_state.current_iteration, 3) << "the first two iterations always complete";
  EXPECT_TRUE(IsLegalMove(st, 1, kWhite, st.pv[0].path[1]));
  EXPECT_EQ(search_state.target_time, 20);
}

TEST_F(DriverTest, AspirationFailuresPrintTheirLines) {
  search_settings.noise_level = 0;
  const Move e4 = MakeMove(E2, E4, PAWN), e5 = MakeMove(E7, E5, PAWN);
  for (const int previous : {600, -600}) {
    LoadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    search_state.last_line.path[1] = e4;
    search_state.last_line.path[2] = e5;
    search_state.last_line.path_length = 2;
    search_state.last_line.path_depth = 2;
    game_state.last_search_score = previous;
    CapturedMessages().clear();
    const int score = SearchLoaded(4);
    const std::string out = CapturedMessages();
    EXPECT_NE(out.find("depth   time  score   variation (3)\n"), std::string::npos) << "starts at iteration 3";
    if (previous > 0) {
      EXPECT_NE(out.find("     --   e4\n"), std::string::npos) << out;
    } else {
      EXPECT_NE(out.find("     ++   e4!!\n"), std::string::npos) << out;
    }
    EXPECT_GT(score, -100);
    EXPECT_LT(score, 100);
  }
}

// Every line of a search is the listener's: with every display, post and kibitz option
// on, the same search shows nothing through a quiet listener, and the same nodes.
TEST_F(DriverTest, TheSearchItselfShowsNothing) {
  search_settings.noise_level = 0;
  post = true;
  kibitz_level = 6;
  uint32_t nodes[2] = {0, 0};
  std::string shown[2];
  for (int pass = 0; pass < 2; ++pass) {
    LoadPosition(kBench[1]);
    SearchLoaded(3, QuietListener());  // the same start for both: a remembered line
    LoadPosition(kBench[1]);
    CapturedMessages().clear();
    ::testing::internal::CaptureStdout();
    SearchLoaded(4, pass == 0 ? ConsoleListener() : QuietListener());
    shown[pass] = ::testing::internal::GetCapturedStdout() + CapturedMessages();
    nodes[pass] = search_state.node_count;
  }
  EXPECT_NE(shown[0].find("kibitz"), std::string::npos) << shown[0];
  EXPECT_NE(shown[0].find(" 4-> "), std::string::npos) << shown[0];
  EXPECT_EQ(shown[1], "");
  EXPECT_EQ(nodes[0], nodes[1]);
}

TEST_F(DriverTest, OutputHeaderFinalLinesAndStatistics) {
  LoadPosition(kBench[1]);
  search_settings.noise_level = 0;
  CapturedMessages().clear();
  const int score = SearchLoaded(4);
  const std::string out = CapturedMessages();
  EXPECT_EQ(out.find("              depth   time  score   variation (1)\n") != std::string::npos, true) << out;
  for (int it = 1; it <= 4; ++it) {
    char head[32];
    std::snprintf(head, sizeof head, "               %2d-> ", it);
    EXPECT_NE(out.find(head), std::string::npos) << it;
  }
  char nodes[32];
  std::snprintf(nodes, sizeof nodes, "  n=%u", st.node_count);
  EXPECT_NE(out.find(nodes), std::string::npos);
  EXPECT_NE(out.find("              ext-> checks="), std::string::npos);
  EXPECT_NE(out.find(ScoreText(score)), std::string::npos);

  // Below the noise level only the statistics appear.
  search_settings.noise_level = 1 << 30;
  CapturedMessages().clear();
  SearchLoaded(3);
  EXPECT_EQ(CapturedMessages().find("  1-> "), std::string::npos);
  EXPECT_NE(CapturedMessages().find("  n="), std::string::npos);

  // The first-move share of cut-offs after a long search: no 32-bit wrap.
  const struct {
    uint32_t first, all;
    const char* text;
  } shares[] = {
      {90'000'000, 100'000'000, "  fh=90%"},
      {4'000'000'000u, 4'100'000'000u, "  fh=97%"},
      {0, 0, "  fh=0%"},
  };
  for (const auto& c : shares) {
    st.first_move_fail_highs = c.first;
    st.fail_highs = c.all;
    CapturedMessages().clear();
    PrintSearchStatistics(search_state);
    EXPECT_NE(CapturedMessages().find(c.text), std::string::npos) << CapturedMessages();
  }
}

// A long line: twenty moves of knight shuffling from the start position.
PV ShuffleLine(int moves) {
  PV line{};
  const Move cycle[4] = {MakeMove(G1, F3, KNIGHT), MakeMove(G8, F6, KNIGHT), MakeMove(F3, G1, KNIGHT),
                         MakeMove(F6, G8, KNIGHT)};
  for (int i = 1; i <= moves; ++i) line.path[i] = cycle[(i - 1) % 4];
  line.path_length = static_cast<uint8_t>(moves);
  return line;
}

TEST_F(DriverTest, LongLinesBreakAtBlanksWithIndentedContinuations) {
  LoadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  st.node_count = 50000;
  search_state.current_iteration = 9;
  PV line = ShuffleLine(20);
  CapturedMessages().clear();
  ShowVariation(search_state, 5, kWhite, 1234, 25, line);
  const std::string out = CapturedMessages();
  const std::string header = std::string("                9-> ") + TimeText(1234) + ScoreText(25) + "   ";
  ASSERT_EQ(out.compare(0, header.size(), header), 0) << out;
  // Re-join the pieces: continuation lines carry exactly 36 blanks.
  std::string joined;
  size_t pos = header.size();
  int pieces = 0;
  while (pos < out.size()) {
    const size_t nl = out.find('\n', pos);
    ASSERT_NE(nl, std::string::npos);
    std::string piece = out.substr(pos, nl - pos);
    if (pieces > 0) {
      ASSERT_EQ(piece.compare(0, 36, std::string(36, ' ')), 0) << piece;
      piece = piece.substr(36);
      joined += ' ';
    }
    EXPECT_NE(piece.back(), ' ');
    if (nl + 1 < out.size()) {
      EXPECT_GE(piece.size(), 35u) << piece;
    }
    joined += piece;
    ++pieces;
    pos = nl + 1;
  }
  EXPECT_GT(pieces, 2);
  EXPECT_EQ(" " + joined, std::string(search_state.last_line_text));
  EXPECT_EQ(std::string(search_state.last_line_text).substr(0, 16), " Nf3 Nf6 Ng1 Ng8");
  EXPECT_EQ(CountPositionErrors(st, 0), 0) << "the moves of the line are taken back";
}

TEST_F(DriverTest, TableHitLineIsExtendedFromTheTableAndMarked) {
  LoadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  ClearAllTables();
  main_trans_table.age = 1;
  PV line = ShuffleLine(1);  // Nf3
  line.path_source = 1;
  // The table knows the reply Nf6 for the position after Nf3.
  DoMove(st, 1, line.path[1], kWhite);
  st.pv[2].path[2] = MakeMove(G8, F6, KNIGHT);
  TableStorePVMove(st, 2, kBlack);
  UndoMove(st, 1, line.path[1], kWhite);
  st.node_count = 50000;
  ShowVariation(search_state, 6, kWhite, 0, 10, line);
  EXPECT_EQ(std::string(search_state.last_line_text), " Nf3 Nf6 <HT>");
  EXPECT_EQ(line.path_length, 2);

  line = ShuffleLine(1);
  line.path_source = 2;
  ShowVariation(search_state, 6, kWhite, 0, 10, line);
  EXPECT_EQ(std::string(search_state.last_line_text), " Nf3 <EGTB>");
}

TEST_F(DriverTest, PostAndServerLines) {
  LoadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  post = true;
  st.node_count = 50000;
  search_state.current_iteration = 7;
  PV line = ShuffleLine(2);
  ::testing::internal::CaptureStdout();
  ShowVariation(search_state, 5, kWhite, 321, 35, line);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\t 7     35     321  50000  Nf3 Nf6\n");
  // Mates go to the front end as 100000 + moves: mate in 2 (3 plies), mated in 2 (4 plies).
  ::testing::internal::CaptureStdout();
  ShowVariation(search_state, 5, kWhite, 321, MATE_SCORE - 3, line);
  ShowVariation(search_state, 5, kWhite, 321, -(MATE_SCORE - 4), line);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\t 7  100002     321  50000  Nf3 Nf6\n\t 7  -100002     321  50000  Nf3 Nf6\n");
  post = false;

  const struct {
    int kind, kibitz, whisper, score, extra;
    uint32_t nodes;
    bool server;
    const char* expected;
  } cases[] = {
      {6, 6, 0, 120, -1, 6000, true, "*kibitz d7+ 3.21 >(+1.20)  Nf3!! <re-searching>\n"},
      {6, 6, 0, 120, 0, 6000, false, "kibitz d7+ 3.21 +1.20  Nf3!!\n"},
      {6, 6, 0, 120, -1, 4000, true, ""},
      {6, 0, 6, 120, -1, 6000, false, "whisper d7+ 3.21 >(+1.20)  Nf3!! <re-searching>\n"},
      {5, 5, 0, -50, 0, 6000, false, "kibitz d7-> 3.21 -0.50  Nf3!!\n"},
      {5, 4, 0, -50, 0, 6000, false, ""},
      {3, 3, 0, 0, 0, 6000, false, "kibitz pv: Nf3!!\n"},
      {4, 4, 0, 0, 0, 0, false, "kibitz  Nf3!!\n"},
      {1, 1, 0, 3, 0, 0, false, "kibitz mate in 3 moves.\n\n"},
      {1, 0, 1, 3, 0, 0, false, "whisper mate in 3 moves.\n\n"},
  };
  for (const auto& c : cases) {
    kibitz_level = c.kibitz;
    whisper_level = c.whisper;
    game_state.ics_mode = c.server;
    ::testing::internal::CaptureStdout();
    ReportToServer(c.kind, 7, 321, c.score, c.nodes, c.extra, " Nf3!!");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.expected) << c.kind << " " << c.kibitz;
  }
  ics_channel = 5;
  std::snprintf(ics_channel_title, sizeof ics_channel_title, "%s", "dev");
  kibitz_level = 0;
  whisper_level = 4;
  game_state.ics_mode = false;
  ::testing::internal::CaptureStdout();
  ReportToServer(4, 7, 321, 0, 0, 0, "book move");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "tell 5 (dev)  book move\n");
}

TEST_F(DriverTest, FullMoveListMakesALeafNotAnOverrun) {
  LoadPosition(kBench[1]);
  ClearAllTables();
  st.ply_state[2] = st.ply_state[0];
  st.ply_in_check[2] = 0;
  Move* const near_end = st.move_list + MOVE_LIST_SIZE - 100;
  st.list_end[1] = near_end;
  const int32_t key_guard = st.sort_keys[0];
  const int stand_pat = ScorePosition(st, 2, kWhite, -kInfinity, kInfinity);
  st.node_count = 0;
  EXPECT_EQ(Search(st, -kInfinity, kInfinity, kWhite, 600, 2, 1), stand_pat);
  EXPECT_EQ(quiesce(st, -kInfinity, kInfinity, kWhite, 2), stand_pat);
  EXPECT_EQ(st.node_count, 2u);
  EXPECT_EQ(st.list_end[1], near_end);
  EXPECT_EQ(st.sort_keys[0], key_guard) << "nothing was written past the list";
  st.list_end[1] = st.move_list;
}

TEST_F(DriverTest, NodesBeyondPlySixtyThreeReturnBeta) {
  LoadPosition(kBench[1]);
  st.node_count = 0;
  EXPECT_EQ(Search(st, -50, 75, kWhite, 600, 64, 1), 75);
  EXPECT_EQ(quiesce(st, -50, 75, kWhite, 64), 75);
  EXPECT_EQ(st.node_count, 1u) << "Search counts the node, quiesce returns before counting";
}

TEST_F(DriverTest, CheckKeepsTheDepthAndASingleReplyLosesOnlyFifteenUnits) {
  // Ra8+ has the single reply Kh7: the check is searched at the root's depth (1.75 plies in
  // iteration 1), the reply 15 units shallower than that.
  LoadPosition("7k/6p1/8/8/8/8/8/R5K1 w - -");
  search_settings.trace_depth = 3;
  ::testing::internal::CaptureStdout();
  SearchLoaded(1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\n  2  Kh7 d: 1.75 ["), std::string::npos) << out.substr(0, 3000);
  const size_t reply = out.find("\n    3  ");
  ASSERT_NE(reply, std::string::npos) << out.substr(0, 3000);
  EXPECT_EQ(out.substr(out.find(" d:", reply), 9), " d: 1.50 ") << out.substr(reply, 80);
}

TEST_F(DriverTest, RememberedMoveLeadsTheRootListWithItsTrueScore) {
  LoadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  search_state.last_line.path[1] = MakeMove(A2, A3, PAWN);
  search_state.last_line.path_length = 1;
  PrepareSearchEvaluation(st, kWhite);
  PrepareRootMoves(search_state, kWhite);
  ASSERT_EQ(RootMoveCount(st), 20);
  EXPECT_EQ(st.list_end[0][0], MakeMove(A2, A3, PAWN));
  EXPECT_LT(st.sort_keys[0], 1000) << "the bonus is taken off again";
  EXPECT_LT(st.sort_keys[0], st.sort_keys[1]) << "a3 is not the best by its one-ply score";
  search_state.last_line.path_length = 0;
  PrepareRootMoves(search_state, kWhite);
  EXPECT_NE(st.list_end[0][0], MakeMove(A2, A3, PAWN));
}

TEST_F(DriverTest, EasyMoveIsAClearBestThatRecapturesOrGainsNothing) {
  const struct {
    const char* fen;
    Move opponent_move;  // the limits' opponent move
    int legal;
    bool easy;
  } cases[] = {
      // Only Kh2 is legal among six generated moves: the dropped moves' keys are far
      // below, and the king move gains nothing.
      {"k7/8/8/8/8/7P/6P1/r6K w - -", 0, 1, true},
      // Only Kxa2 is legal and it wins a rook: easy only as a recapture of the rook that
      // just arrived there.
      {"1r5k/8/8/6Q1/8/8/r7/K7 w - -", 0, 1, false},
      {"1r5k/8/8/6Q1/8/8/r7/K7 w - -", MakeMove(A8, A2, ROOK), 1, true},
      {"1r5k/8/8/6Q1/8/8/r7/K7 w - -", MakeMove(A8, A2, QUEEN), 1, false},
      // Twenty moves, none clearly best.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0, 20, false},
  };
  for (const auto& c : cases) {
    LoadPosition(c.fen);
    SearchLimits limits;
    limits.opponent_move = c.opponent_move;
    search_state.limits = &limits;
    PrepareSearchEvaluation(st, game_record.side_to_move);
    PrepareRootMoves(search_state, game_record.side_to_move);
    search_state.limits = &NoLimits();
    EXPECT_EQ(RootMoveCount(st), c.legal) << c.fen;
    EXPECT_EQ(search_state.easy_move, c.easy) << c.fen << " after " << Coordinates(c.opponent_move);
  }
}

TEST_F(DriverTest, RootWindowClosesThirtyAboveTheBestSoAMuchBetterMoveFailsHigh) {
  // The remembered a3 is searched first with the open window; Qxd5, a queen better, then
  // meets the window (best, best + 30) and fails high in iteration 1 already, and is
  // searched again alone with the window open above.
  LoadPosition("4k3/8/8/3q4/8/8/P7/3QK3 w - -");
  search_state.last_line.path[1] = MakeMove(A2, A3, PAWN);
  search_state.last_line.path_length = 1;
  search_state.last_line.path_depth = 0;
  search_settings.noise_level = 0;
  CapturedMessages().clear();
  SearchLoaded(1);
  const std::string out = CapturedMessages();
  const size_t fail_high = out.find("                1   ");
  ASSERT_NE(fail_high, std::string::npos) << out;
  EXPECT_NE(out.find("     ++   Qxd5!!\n", fail_high), std::string::npos) << out;
  EXPECT_LT(out.find("++   Qxd5!!"), out.find(" 1->")) << out;
  EXPECT_EQ(st.pv[0].path[1], MakeMove(D1, D5, QUEEN, QUEEN));
  EXPECT_EQ(st.list_end[0][0], MakeMove(D1, D5, QUEEN, QUEEN)) << "the best move leads the list";
}

// Counters for the root reports the engine library's listener passes on.
int selected_calls = 0, made_calls = 0, changed_calls = 0, bad_hook_calls = 0;
void CountSelected(SearchWorker& s, int index, int count) {
  ++selected_calls;
  if (index < 0 || index >= count || count != RootMoveCount(s) || s.list_end[0][index] != s.ply_move[1])
    ++bad_hook_calls;
}
void CountMade(SearchWorker& s) {
  ++made_calls;
  if (InCheck(s, search_state.root_side) || s.ply_in_check[2] != (InCheck(s, Flip(search_state.root_side)) ? 1 : 0)) ++bad_hook_calls;
}
void CountChanged(SearchWorker& s, int value, int beta) {
  ++changed_calls;
  (void)beta;
  if (s.pv[0].path[1] != s.ply_move[1] || s.list_end[0][0] != s.ply_move[1] || value != search_state.last_reported_score)
    ++bad_hook_calls;
}

class RootCounter final : public SearchListener {
 public:
  void RootMoveStarted(SearchWorker& s, int index, int count) override { CountSelected(s, index, count); }
  void RootMoveMade(SearchWorker& s) override { CountMade(s); }
  void RootLineChanged(SearchWorker& s, int value, int beta) override { CountChanged(s, value, beta); }
};

TEST_F(DriverTest, RootReportsSeeEveryRootMoveAndEveryChange) {
  LoadPosition(kBench[0]);
  selected_calls = made_calls = changed_calls = bad_hook_calls = 0;
  RootCounter counter;
  SearchLoaded(3, counter);
  EXPECT_GE(selected_calls, 3 * RootMoveCount(st)) << "every root move in every iteration";
  EXPECT_EQ(made_calls, selected_calls);
  EXPECT_GE(changed_calls, 3);
  EXPECT_EQ(bad_hook_calls, 0);
}

TEST_F(DriverTest, BogusRememberedLineIsReportedAndSkipped) {
  LoadPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  search_state.last_line.path[1] = MakeMove(E2, E4, PAWN);
  search_state.last_line.path[2] = MakeMove(E2, E4, PAWN);  // not Black's move
  search_state.last_line.path_length = 2;
  search_state.last_line.path_depth = 0;
  CapturedMessages().clear();
  SearchLoaded(3);
  const std::string out = CapturedMessages();
  EXPECT_NE(out.find("ERROR, not installing bogus move at ply=2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("not installing from=12  to=28  piece=1\n"), std::string::npos);
  EXPECT_TRUE(IsLegalMove(st, 1, kWhite, st.pv[0].path[1]));
  EXPECT_EQ(CountPositionErrors(st, 0), 0);
}

// The search's own error and trace lines are the listener's too: the console listener
// prints them, a quiet one does not.
TEST_F(DriverTest, ErrorAndTraceLinesGoThroughTheListener) {
  struct Case {
    const char* fen;
    bool bogus_line;
    int trace;
    const char* expected;
    int reversible = 0;  // plies since the last capture or pawn move, at the root
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", true, 0,
       "ERROR, not installing bogus move at ply=2\n"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", false, 1, "=      search iteration  2       =\n"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", false, 1, "produced "},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", false, 2, "Search() no moves!  ply=2\n"},
      // A fresh set-up starts in the opening: this search enters the ending.
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", false, 0, "end-game phase\n"},
      // A hundred reversible plies already: the first node below the root is drawn.
      {"4k3/8/8/8/8/8/8/3QK3 w - -", false, 2, "draw by repetition detected, ply=2.\n", 100},
  };
  for (const Case& c : cases) {
    for (int pass = 0; pass < 2; ++pass) {
      LoadPosition(c.fen);
      if (c.bogus_line) {
        search_state.last_line.path[1] = MakeMove(E2, E4, PAWN);
        search_state.last_line.path[2] = MakeMove(E2, E4, PAWN);  // not Black's move
        search_state.last_line.path_length = 2;
        search_state.last_line.path_depth = 0;
      }
      search_state.ply_state[0].reversible_plies = static_cast<uint8_t>(c.reversible);
      search_settings.trace_depth = c.trace;
      CapturedMessages().clear();
      ::testing::internal::CaptureStdout();
      SearchLoaded(2, pass == 0 ? ConsoleListener() : QuietListener());
      const std::string out = ::testing::internal::GetCapturedStdout() + CapturedMessages();
      search_settings.trace_depth = 0;
      const bool shown = out.find(c.expected) != std::string::npos;
      EXPECT_EQ(shown, pass == 0) << c.expected << "\n" << out.substr(0, 2000);
    }
  }
}

TEST_F(DriverTest, RootMoveFilterRestrictsTheSearch) {
  const struct {
    int filter;
    Move expected;
    bool equal;
  } cases[] = {
      {static_cast<int>(MakeMove(A2, A3, PAWN)), MakeMove(A2, A3, PAWN), true},
      {-static_cast<int>(MakeMove(A1, A8, ROOK)), MakeMove(A1, A8, ROOK), false},
  };
  for (const auto& c : cases) {
    LoadPosition("6k1/5ppp/8/8/8/8/P7/R5K1 w - -");
    search_settings.root_move_filter = c.filter;
    const int score = SearchLoaded(3);
    search_settings.root_move_filter = 0;
    EXPECT_EQ(st.pv[0].path[1] == c.expected, c.equal) << c.filter;
    EXPECT_LT(score, kMateThreshold) << "the mate is not among the moves searched";
  }
}

TEST_F(DriverTest, TraceShowsIterationsAndNodes) {
  LoadPosition("6k1/5ppp/8/8/8/8/8/R5K1 w - -");
  search_settings.trace_depth = 1;
  ::testing::internal::CaptureStdout();
  SearchLoaded(2);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("=      search iteration  1       =\n"), std::string::npos);
  EXPECT_NE(out.find("=      search iteration  2       =\n"), std::string::npos);
  EXPECT_NE(out.find("produced "), std::string::npos);
  EXPECT_NE(out.find("1  Ra8# d: 1.75 ["), std::string::npos) << out.substr(0, 2000);
  EXPECT_NE(out.find("SearchRoot(11)\n"), std::string::npos);
}

}  // namespace
}  // namespace tolvak
