// Perft counts against the reference file: the leaf counts and the cumulative
// counts of CountTree. Rows above a few million moves run in the slow suite.
#include <gtest/gtest.h>

#include "board/perft.h"
#include "board_test_util.h"

namespace tolvak {
namespace {

using testing::PerftRow;

constexpr uint64_t kDefaultLimit = 5200000;

void CheckRow(const PerftRow& r) {
  testing::SetUp(r.fen);
  const int side = testing::SideToMoveOfFen(r.fen);
  ASSERT_EQ(side_to_move, side) << r.fen;
  SearchState& st = search_state;
  EXPECT_EQ(PerftFromGamePosition(st, r.depth, side), r.cumulative) << r.name << " depth " << r.depth;
  st.ply_state[1] = st.ply_state[0];
  st.list_end[1] = st.move_list;
  EXPECT_EQ(CountLeaves(st, 1, r.depth, side), r.leaves) << r.name << " depth " << r.depth;
  EXPECT_EQ(CountPositionErrors(st, 0), 0);
}

TEST(Perft, ReferenceRowsUpToAFewMillion) {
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

TEST(Perft, NoLegalMoveGivesZero) {
  testing::SetUp("k7/1Q6/1K6/8/8/8/8/8 b - -");  // Qb7 guarded by Kb6 mates
  EXPECT_EQ(PerftFromGamePosition(search_state, 3, kBlack), 0u);
  testing::SetUp("k7/8/1QK5/8/8/8/8/8 b - -");  // stalemate
  EXPECT_EQ(PerftFromGamePosition(search_state, 2, kBlack), 0u);
}

}  // namespace
}  // namespace tolvak
