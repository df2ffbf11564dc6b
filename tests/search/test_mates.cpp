// Mates: composed positions whose mate distance is first confirmed by a brute-force
// solver on the board code alone; the search must find a mate of exactly that length,
// report the mate score and show a line that ends in checkmate, in either search profile.
#include <gtest/gtest.h>

#include "search_test_util.h"

namespace tolvak {
namespace {

using namespace testing_support;

struct MateCase {
  const char* fen;
  int moves;  // mate in this many moves, and not fewer
};

constexpr MateCase kMates[] = {
    // mate in 1
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", 1},
    {"r5k1/8/8/8/8/8/5PPP/6K1 b - -", 1},
    {"6rk/6pp/7N/8/8/8/8/6K1 w - -", 1},
    {"1k6/8/1K6/8/8/8/8/7Q w - -", 1},
    {"2kr4/ppp5/8/8/8/8/5q2/7K b - -", 1},
    // mate in 2
    {"r5k1/5ppp/8/8/8/8/3R1PPP/3R2K1 w - -", 2},
    {"3r2k1/3r1ppp/8/8/8/8/5PPP/R5K1 b - -", 2},
    {"7k/8/5K2/8/8/8/8/6R1 w - -", 2},
    {"1k6/8/2K5/8/8/8/8/7R w - -", 2},
    {"4k3/8/8/8/8/8/8/R3K2R w KQ -", 2},
    // mate in 3
    {"7k/8/8/5K2/8/8/8/6R1 w - -", 3},
    {"6r1/8/8/8/5k2/8/8/7K b - -", 3},
    {"k7/8/8/2K5/8/8/8/1R6 w - -", 3},
    {"3k4/8/8/4K3/8/8/8/7R w - -", 3},
    {"7k/8/8/8/4K3/8/8/6Q1 w - -", 3},
};

void PrintTo(const MateCase& c, std::ostream* os) { *os << c.fen << " (mate in " << c.moves << ")"; }

class MateTest : public ::testing::TestWithParam<std::tuple<MateCase, SearchStyle>> {
 protected:
  void SetUp() override { PrepareEngine(); }
};

TEST_P(MateTest, FindsTheShortestMateAndReportsItsScore) {
  const MateCase& c = std::get<0>(GetParam());
  search_settings.search_style = std::get<1>(GetParam());
  SearchWorker& st = search_state;

  LoadPosition(c.fen);
  const int side = game_record.side_to_move;
  ASSERT_TRUE(CanMateIn(st, 1, side, c.moves)) << c.fen;
  if (c.moves > 1) {
    ASSERT_FALSE(CanMateIn(st, 1, side, c.moves - 1)) << c.fen << " mates sooner";
  }

  FixedDepthResult r{};
  ASSERT_TRUE(RunFixedDepthSearch(c.fen, 2 * c.moves + 1, &r));
  EXPECT_EQ(r.score, MATE_SCORE - 2 * c.moves) << c.fen;
  EXPECT_TRUE(LineEndsInMate(st, side)) << c.fen;
  EXPECT_EQ(st.pv[0].path_length, 2 * c.moves - 1) << c.fen;
}

INSTANTIATE_TEST_SUITE_P(Composed, MateTest, ::testing::Combine(::testing::ValuesIn(kMates), ::testing::ValuesIn(kBothStyles)),
                         [](const auto& named) {
                           return StyleName(std::get<1>(named.param)) + "_" + std::to_string(named.index);
                         });

}  // namespace
}  // namespace tolvak
