// Static exchange evaluation: both sides keep capturing on one square with their
// cheapest men; the first capture is forced, every later one optional.
#include <cstdlib>

#include "board/attack_inline.h"
#include "board/board.h"

namespace tolvak {
namespace {

// The first man beyond `from` on the line from `to` through `from`, when it is a
// slider that moves along that line: it joins the exchange once `from` has gone.
Bitboard XrayBehind(const Position& p, int to, int from) {
  const int d = tables.line_step[to][from];
  if (d == 0) return 0;
  const Bitboard occupied = Occupied(p);
  Bitboard ray;
  Bitboard movers;
  switch (d) {
    case 1: ray = tables.ray_plus1[from]; movers = p.rooks_queens; break;
    case -1: ray = tables.ray_minus1[from]; movers = p.rooks_queens; break;
    case 8: ray = tables.ray_plus8[from]; movers = p.rooks_queens; break;
    case -8: ray = tables.ray_minus8[from]; movers = p.rooks_queens; break;
    case 7: ray = tables.ray_plus7[from]; movers = p.bishops_queens; break;
    case -7: ray = tables.ray_minus7[from]; movers = p.bishops_queens; break;
    case 9: ray = tables.ray_plus9[from]; movers = p.bishops_queens; break;
    default: ray = tables.ray_minus9[from]; movers = p.bishops_queens; break;
  }
  const Bitboard blockers = ray & occupied;
  if (!blockers) return 0;
  const int s = d > 0 ? FirstSquare(blockers) : LastSquare(blockers);
  return tables.square_bit[s] & movers;
}

}  // namespace

int ExchangeScore(const SearchState& st, int from, int to, int side) {
  const Position& p = st.pos;
  Bitboard attackers = AttackersOfSquare(p, to) & tables.square_clear[from];
  attackers |= XrayBehind(p, to, from);

  int gain[40];
  gain[0] = piece_values[std::abs(p.board[to])];
  int value = piece_values[std::abs(p.board[from])];
  int n = 1;
  int mover = side ^ 1;
  while (attackers && n < 40) {
    const Bitboard own = attackers & (mover == kWhite ? p.white_occupied : p.black_occupied);
    const Bitboard by_value[5] = {
        own & (mover == kWhite ? p.w_pawn : p.b_pawn), own & (mover == kWhite ? p.w_knight : p.b_knight),
        own & (mover == kWhite ? p.w_bishop : p.b_bishop), own & (mover == kWhite ? p.w_rook : p.b_rook),
        own & (mover == kWhite ? p.w_queen : p.b_queen)};
    int square = 64;
    for (const Bitboard b : by_value) {
      if (b) {
        square = FirstSquare(b);
        break;
      }
    }
    if (square == 64) {
      const int king = mover == kWhite ? p.white_king : p.black_king;
      if (!(attackers & tables.square_bit[king])) break;
      square = king;
    }
    gain[n] = mover == side ? gain[n - 1] + value : gain[n - 1] - value;
    value = piece_values[std::abs(p.board[square])];
    attackers &= tables.square_clear[square];
    attackers |= XrayBehind(p, to, square);
    ++n;
    mover ^= 1;
  }
  // Back up: capture k was made by `side` when k is even.
  for (int k = n - 1; k >= 1; --k) {
    if (k % 2 == 1) {
      if (gain[k] < gain[k - 1]) gain[k - 1] = gain[k];
    } else {
      if (gain[k] > gain[k - 1]) gain[k - 1] = gain[k];
    }
  }
  return gain[0];
}

}  // namespace tolvak
