// The board record and the per-ply game state; every field is redundant with `board`
// plus the ply-0 PlyState, and make/unmake keep them all in step.
#pragma once
#include "board/types.h"

namespace tolvak {

struct Position {
  Bitboard white_occupied;
  Bitboard black_occupied;
  Bitboard occupied_left90;
  Bitboard occupied_left45;
  Bitboard occupied_right45;
  Bitboard rooks_queens;
  Bitboard bishops_queens;
  Bitboard w_pawn;
  Bitboard w_knight;
  Bitboard w_bishop;
  Bitboard w_rook;
  Bitboard w_queen;
  Bitboard b_pawn;
  Bitboard b_knight;
  Bitboard b_bishop;
  Bitboard b_rook;
  Bitboard b_queen;
  uint64_t hash_key;
  uint32_t pawn_hash_key;
  int32_t material_evaluation;  // centipawns, White's view
  int8_t white_king;
  int8_t black_king;
  int8_t board[64];
  int8_t white_pieces;  // 2 per knight, 3 per bishop, 5 per rook, 9 per queen
  int8_t white_minors;
  int8_t white_majors;  // rooks + 2 per queen
  int8_t white_pawns;
  int8_t black_pieces;
  int8_t black_minors;
  int8_t black_majors;
  int8_t black_pawns;
  int8_t TotalPieces;  // occupied squares, kings and pawns included
};

struct PlyState {
  uint8_t ep_square;  // 0 = none (a1 can never be an en-passant square)
  int8_t castle_white;  // 1 king side, 2 queen side; -4 = castled inside this search
  int8_t castle_black;
  uint8_t reversible_plies;
};

}  // namespace tolvak
