// The strong profile's own machinery: a search of positions with many moves returns a
// legal move, repeats itself node for node from fresh tables, and keeps its history within
// bounds; the technique mask switches its pruning off.
#include <gtest/gtest.h>

#include <algorithm>

#include "search_test_util.h"

namespace tolvak {
namespace {

using namespace testing_support;

constexpr const char* kBusyPositions[] = {
    // 218 legal moves: more quiet moves at a node than the search keeps for its history.
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -",
    // Kiwipete: castling, en passant, pins.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    // Queens and rooks on an open board, Black to move.
    "r2q1rk1/1b3ppp/p7/1p1Q4/8/1B6/PP3PPP/R3R1K1 b - -",
};

class StrongProfileTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    PrepareEngine();
    search_settings.search_style = SearchStyle::kStrong;
  }
  void TearDown() override { search_settings.search_style = SearchStyle::kClassic; }
};

TEST_P(StrongProfileTest, LegalRepeatableAndHistoryInBounds) {
  const char* fen = GetParam();
  FixedDepthResult first{}, second{};
  ASSERT_TRUE(RunFixedDepthSearch(fen, 10, &first)) << fen;
  const std::vector<Move> legal = LegalMoves(search_state, 1, game_record.side_to_move);
  EXPECT_NE(std::find(legal.begin(), legal.end(), first.move), legal.end()) << fen;
  for (const auto& table : search_state.strong_history)
    for (const int16_t h : table) ASSERT_LE(h < 0 ? -h : h, 16384) << fen;
  ASSERT_TRUE(RunFixedDepthSearch(fen, 10, &second)) << fen;
  EXPECT_EQ(second.nodes, first.nodes) << fen;
  EXPECT_EQ(second.move, first.move) << fen;
  EXPECT_EQ(second.score, first.score) << fen;
}

INSTANTIATE_TEST_SUITE_P(Busy, StrongProfileTest, ::testing::ValuesIn(kBusyPositions));

// Without its techniques the strong search prunes nothing of its own: more nodes to the
// same depth than with all of them, and the classic search more still.
TEST(StrongProfileMask, TechniquesPruneTheTree) {
  PrepareEngine();
  const char* fen = "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq -";
  FixedDepthResult all{}, none{}, classic{};
  search_settings.search_style = SearchStyle::kStrong;
  ASSERT_TRUE(RunFixedDepthSearch(fen, 7, &all));
  strong_features = 0;
  ASSERT_TRUE(RunFixedDepthSearch(fen, 7, &none));
  strong_features = kStrongAll;
  search_settings.search_style = SearchStyle::kClassic;
  ASSERT_TRUE(RunFixedDepthSearch(fen, 7, &classic));
  EXPECT_LT(all.nodes * 2, none.nodes);
  EXPECT_LT(none.nodes, classic.nodes);
}

}  // namespace
}  // namespace tolvak
