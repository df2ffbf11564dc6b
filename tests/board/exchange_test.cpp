// Static exchange evaluation on the classic exchanges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board_test_util.h"
#include "search/worker.h"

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
    EXPECT_EQ(ExchangeScore(search_state, c.from, c.to, game_record.side_to_move), c.expected) << c.fen;
  }
}

// The same exchange played out on a real board: each capturer is taken off the
// board in turn, so the men behind it join through the ordinary attack query
// instead of the x-ray lookups.
int ExchangeOnTheBoard(int from, int to, int side) {
  SearchWorker& st = search_state;
  const Position saved = st.pos;
  PlyState ps = st.ply_state[0];
  int gain[64];
  int n = 1;
  gain[0] = piece_values[std::abs(st.pos.board[to])];
  int value = piece_values[std::abs(st.pos.board[from])];
  st.pos.board[from] = 0;
  RebuildBitboards(st, ps);
  for (int mover = side ^ 1;; mover ^= 1) {
    const Bitboard own = AttackersOf(st, to) & (mover == kWhite ? st.pos.white_occupied : st.pos.black_occupied);
    int best = 64;
    for (int kind : {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING}) {
      for (int s = 0; s < 64 && best == 64; ++s) {
        if ((own & tables.square_bit[s]) && std::abs(st.pos.board[s]) == kind) best = s;
      }
      if (best != 64) break;
    }
    if (best == 64) break;
    gain[n] = mover == side ? gain[n - 1] + value : gain[n - 1] - value;
    value = piece_values[std::abs(st.pos.board[best])];
    st.pos.board[best] = 0;
    RebuildBitboards(st, ps);
    ++n;
  }
  for (int k = n - 1; k >= 1; --k) gain[k - 1] = k % 2 ? std::min(gain[k - 1], gain[k]) : std::max(gain[k - 1], gain[k]);
  st.pos = saved;
  return gain[0];
}

TEST(Exchange, AgreesWithTheExchangePlayedOnTheBoard) {
  // Every legal move (en passant aside) along a fixed pseudo-random walk from each
  // reference position.
  uint32_t seed = 12345;
  int compared = 0;
  for (const testing::PerftRow& row : testing::ReadPerftFile()) {
    testing::SetUp(row.fen);
    int side = game_record.side_to_move;
    for (int ply = 0; ply < 60; ++ply) {
      Move list[kMaxGeneratedMoves];
      Move* end = GenCaptures(search_state, 0, side, list);
      end = GenNonCaptures(search_state, 0, side, end);
      std::vector<Move> legal;
      for (Move* it = list; it < end; ++it) {
        if (IsLegalMove(search_state, 0, side, *it)) legal.push_back(*it);
      }
      if (legal.empty()) break;
      for (Move m : legal) {
        if (MoveCaptured(m) && search_state.pos.board[MoveTo(m)] == 0) continue;
        ASSERT_EQ(ExchangeScore(search_state, MoveFrom(m), MoveTo(m), side),
                  ExchangeOnTheBoard(MoveFrom(m), MoveTo(m), side))
            << row.fen << " ply " << ply << " move " << MoveFrom(m) << "-" << MoveTo(m);
        ++compared;
      }
      seed = seed * 1103515245u + 12345u;
      DoRootMove(search_state, legal[(seed >> 16) % legal.size()], side);
      side ^= 1;
    }
  }
  EXPECT_GT(compared, 10000);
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
