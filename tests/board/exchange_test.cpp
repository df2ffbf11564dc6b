// Static exchange evaluation on the classic exchanges.
#include <gtest/gtest.h>

#include <cstring>

#include "board_test_util.h"

namespace tolvak {
namespace {

struct ExchangeCase {
  const char* fen;
  int from, to;
  int expected;
};

const ExchangeCase kCases[] = {
    {"4k3/8/8/3p4/8/5B2/8/4K3 w - -", F3, D5, 100},                // undefended pawn
    {"4k3/8/4p3/3p4/8/5B2/8/4K3 w - -", F3, D5, -200},             // pawn defended by a pawn
    {"4k3/8/8/3q4/8/8/8/3RK3 w - -", D1, D5, 900},                 // undefended queen
    {"4k3/8/4p3/3q4/8/8/3R4/3RK3 w - -", D2, D5, 500},             // queen, pawn, second rook behind
    {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - -", D2, D5, 100},              // doubled rooks against one
    {"3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - -", D2, D5, -400},           // against two
    {"3qk3/8/8/3p4/8/8/3Q4/3RK3 w - -", D2, D5, 100},              // queen in front of the rook
    {"7k/8/4p3/3p4/4K3/8/8/8 w - -", E4, D5, -39900},              // the king's first capture is forced
    {"7k/8/4p3/3p4/4K3/8/8/3R4 w - -", D1, D5, -300},              // the king recaptures last
    {"4k3/8/8/8/8/8/8/R3K3 w - -", A1, A5, 0},                     // a quiet move to a safe square
    {"4k3/8/8/1p6/8/8/8/R3K3 w - -", A1, A4, -500},                // to an attacked square
    {"4k3/8/8/3p4/8/8/3R4/4K3 b - -", D5, D4, -100},               // a pawn step onto the rook's file
    {"4k3/2p5/3p4/8/8/8/3Q4/4K3 w - -", D2, D6, -800},
    {"4k3/8/8/3r4/8/5B2/8/3QK3 w - -", F3, D5, 500},              // the rook is lost
};

TEST(Exchange, ClassicExchanges) {
  for (const ExchangeCase& c : kCases) {
    testing::SetUp(c.fen);
    ASSERT_EQ(CountPositionErrors(search_state, 0), 0) << c.fen;
    EXPECT_EQ(ExchangeScore(search_state, c.from, c.to, side_to_move), c.expected) << c.fen;
  }
}

TEST(Exchange, ReadsThePositionOnly) {
  testing::SetUp(testing::kKiwipete);
  const Position before = search_state.pos;
  for (int from = 0; from < 64; ++from) {
    if (search_state.pos.board[from] <= 0) continue;
    for (int to = 0; to < 64; ++to) ExchangeScore(search_state, from, to, kWhite);
  }
  EXPECT_EQ(std::memcmp(&before, &search_state.pos, sizeof before), 0);
}

}  // namespace
}  // namespace tolvak
