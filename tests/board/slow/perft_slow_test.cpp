// Every row of the perft reference file, the largest included (minutes in a
// debug or sanitizer build; run with the "slow" label).
#include <gtest/gtest.h>

#include "board/perft.h"
#include "board_test_util.h"
#include "search/worker.h"

namespace tolvak {
namespace {

TEST(PerftSlow, EveryReferenceRow) {
  const std::vector<testing::PerftRow> rows = testing::ReadPerftFile();
  ASSERT_GE(rows.size(), 40u);
  for (const testing::PerftRow& r : rows) {
    testing::SetUp(r.fen);
    const int side = testing::SideToMoveOfFen(r.fen);
    EXPECT_EQ(PerftFromGamePosition(search_state, r.depth, side), r.cumulative) << r.name << " depth " << r.depth;
    search_state.ply_state[1] = search_state.ply_state[0];
    search_state.list_end[1] = search_state.move_list;
    EXPECT_EQ(CountLeaves(search_state, 1, r.depth, side), r.leaves) << r.name << " depth " << r.depth;
  }
}

}  // namespace
}  // namespace tolvak
