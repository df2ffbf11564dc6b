// Inline forms of the attack queries for the board code's own hot loops (the
// generators, make/unmake legality tests and perft); the exported routines in
// attacks.cpp call the same code.
#pragma once
#include "board/position.h"
#include "board/tables.h"

namespace tolvak {

inline Bitboard Occupied(const Position& p) { return p.white_occupied | p.black_occupied; }

// Whether a man of `side` attacks s: cheap pawn and knight tests first.
inline bool AttackedBy(const Position& p, int s, int side) {
  if (side == kWhite) {
    if (tables.black_pawn_attacks[s] & p.w_pawn) return true;
    if (tables.knight_targets[s] & p.w_knight) return true;
    if (BishopAttacks(p, s) & p.bishops_queens & p.white_occupied) return true;
    if (RookAttacks(p, s) & p.rooks_queens & p.white_occupied) return true;
    return (tables.king_targets[s] & tables.square_bit[p.white_king]) != 0;
  }
  if (tables.white_pawn_attacks[s] & p.b_pawn) return true;
  if (tables.knight_targets[s] & p.b_knight) return true;
  if (BishopAttacks(p, s) & p.bishops_queens & p.black_occupied) return true;
  if (RookAttacks(p, s) & p.rooks_queens & p.black_occupied) return true;
  return (tables.king_targets[s] & tables.square_bit[p.black_king]) != 0;
}

inline int KingSquare(const Position& p, int side) { return side == kWhite ? p.white_king : p.black_king; }

// Whether side's king is attacked by the other side.
inline bool KingAttacked(const Position& p, int side) {
  return AttackedBy(p, KingSquare(p, side), side ^ 1);
}

inline Bitboard AttackersOfSquare(const Position& p, int s) {
  return (RookAttacks(p, s) & p.rooks_queens) | (BishopAttacks(p, s) & p.bishops_queens) |
         (tables.king_targets[s] & (tables.square_bit[p.white_king] | tables.square_bit[p.black_king])) |
         (tables.knight_targets[s] & (p.w_knight | p.b_knight)) | (tables.white_pawn_attacks[s] & p.b_pawn) |
         (tables.black_pawn_attacks[s] & p.w_pawn);
}

}  // namespace tolvak
