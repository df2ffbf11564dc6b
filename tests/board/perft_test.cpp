// Perft counts against the reference file: the leaf counts and the cumulative
// counts of CountTree. Rows above twenty million moves run in the slow suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/legal_moves.h"
#include "board/perft.h"
#include "board_test_util.h"
#include "search/worker.h"

namespace tolvak {
namespace {

using testing::PerftRow;

constexpr uint64_t kDefaultLimit = 20000000;

void CheckRow(const PerftRow& r) {
  testing::SetUp(r.fen);
  const int side = testing::SideToMoveOfFen(r.fen);
  ASSERT_EQ(game_record.side_to_move, side) << r.fen;
  SearchWorker& st = search_state;
  EXPECT_EQ(PerftFromGamePosition(st, r.depth, side), r.cumulative) << r.name << " depth " << r.depth;
  st.ply_state[1] = st.ply_state[0];
  st.list_end[1] = st.move_list;
  EXPECT_EQ(CountLeaves(st, 1, r.depth, side), r.leaves) << r.name << " depth " << r.depth;
  EXPECT_EQ(CountPositionErrors(st, 0), 0);
}

TEST(Perft, ReferenceRowsUpToTwentyMillion) {
  const std::vector<PerftRow> rows = testing::ReadPerftFile();
  ASSERT_GE(rows.size(), 40u) << "perft.tsv not found or short";
  int run = 0;
  for (const PerftRow& r : rows) {
    if (r.cumulative > kDefaultLimit) continue;
    CheckRow(r);
    ++run;
  }
  EXPECT_GE(run, 30);
}

TEST(Perft, StartPositionTotalsOfTheCommand) {
  testing::SetUp(testing::kStartFen);
  EXPECT_EQ(PerftFromGamePosition(search_state, 1, kWhite), 20u);
  EXPECT_EQ(PerftFromGamePosition(search_state, 2, kWhite), 420u);
  EXPECT_EQ(PerftFromGamePosition(search_state, 3, kWhite), 9322u);
}

TEST(Perft, TraceListsTheMovesOfTheTracedPlies) {
  testing::SetUp(testing::kStartFen);
  perft_trace_depth = 1;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(PerftFromGamePosition(search_state, 2, kWhite), 420u);
  const std::string one = ::testing::internal::GetCapturedStdout();
  perft_trace_depth = 2;
  ::testing::internal::CaptureStdout();
  PerftFromGamePosition(search_state, 2, kWhite);
  const std::string two = ::testing::internal::GetCapturedStdout();
  perft_trace_depth = 0;
  // Generation order, SAN, no indent at the first ply.
  EXPECT_EQ(one, "Nh3\nNf3\nNc3\nNa3\nh4\ng4\nf4\ne4\nd4\nc4\nb4\na4\nh3\ng3\nf3\ne3\nd3\nc3\nb3\na3\n");
  EXPECT_EQ(two.substr(0, 16), "Nh3\n  Na6\n  Nc6\n");
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 420);
  EXPECT_EQ(CountPositionErrors(search_state, 0), 0);
}

TEST(Perft, DeepTreesStopAtTheListEnd) {
  // Far deeper than the ply arrays: the count is cut, nothing runs past them.
  testing::SetUp("k7/8/8/8/8/8/8/K7 w - -");
  EXPECT_GT(PerftFromGamePosition(search_state, 3, kWhite), 0u);
  search_state.ply_state[1] = search_state.ply_state[0];
  search_state.list_end[1] = search_state.move_list + MOVE_LIST_SIZE - 10;
  EXPECT_EQ(CountTree(search_state, 1, 2, kWhite), 0u);
}

TEST(Perft, LegalCountAtTheExtremes) {
  // The count form and the list form of the legal generator on positions with the
  // most moves known, none at all, and only king moves.
  struct Case {
    const char* fen;
    int moves;
  };
  const Case cases[] = {
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -", 218},
      {"3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - -", 218},
      {"k7/1Q6/1K6/8/8/8/8/8 b - -", 0},    // mate
      {"k7/8/1QK5/8/8/8/8/8 b - -", 0},     // stalemate
      {"4k3/4r3/8/3Q4/8/5n2/8/4K3 w - -", 3},  // double check: Kd1, Kf1, Kf2 (the queen may not take)
  };
  for (const Case& c : cases) {
    testing::SetUp(c.fen);
    SearchState& st = search_state;
    Move list[kMaxGeneratedMoves];
    EXPECT_EQ(CountLegalMoves(st, 0, game_record.side_to_move), c.moves) << c.fen;
    EXPECT_EQ(GenLegalMoves(st, 0, game_record.side_to_move, list) - list, c.moves) << c.fen;
    EXPECT_EQ(PerftFromGamePosition(st, 1, game_record.side_to_move), static_cast<uint64_t>(c.moves))
        << c.fen;
  }
}

TEST(Perft, NoLegalMoveGivesZero) {
  testing::SetUp("k7/1Q6/1K6/8/8/8/8/8 b - -");  // Qb7 guarded by Kb6 mates
  EXPECT_EQ(PerftFromGamePosition(search_state, 3, kBlack), 0u);
  testing::SetUp("k7/8/1QK5/8/8/8/8/8 b - -");  // stalemate
  EXPECT_EQ(PerftFromGamePosition(search_state, 2, kBlack), 0u);
}

}  // namespace
}  // namespace tolvak
