// The precomputed tables of the board code. Built once by InitializeTables and
// read-only afterwards; every attack query is a shift, a mask and one load.
#pragma once
#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace tolvak {

// Every table in one record: one definition, built by InitializeTables, read-only
// afterwards. A member indexes exactly as a global array would.
struct BoardTables {
  // Bit-scan helpers on 16- and 8-bit groups (the evaluation reads the 8-bit ones).
  uint8_t msb_index16[65536];
  uint8_t lsb_index16[65536];
  uint8_t msb_index8[256];
  uint8_t lsb_index8[256];
  uint8_t pair_index8[256];

  // Single squares; entry 64 (no square) is the empty set in each.
  Bitboard square_bit[65];
  Bitboard square_clear[65];
  Bitboard square_bit_left90[65];
  Bitboard square_bit_left45[65];
  Bitboard square_bit_right45[65];

  // Rotation maps (square -> rotated index) and the shifts that bring a diagonal
  // of a rotated occupancy into the low byte.
  uint8_t rotate_left90[64];
  uint8_t rotate_left45[64];
  uint8_t rotate_right45[64];
  uint8_t shift_left45[64];
  uint8_t shift_right45[64];

  Bitboard knight_targets[64];
  Bitboard king_targets[64];
  Bitboard white_pawn_attacks[64];
  Bitboard black_pawn_attacks[64];
  Bitboard king_zone1[64];
  Bitboard king_zone2[64];

  // Sliding attacks by the occupancy byte of the line, with their square counts.
  Bitboard rank_attacks[64][256];
  Bitboard file_attacks[64][256];
  Bitboard diag_left45_attacks[64][256];
  Bitboard diag_right45_attacks[64][256];
  int32_t rank_mobility[64][256];
  int32_t file_mobility[64][256];
  int32_t diag_left45_mobility[64][256];
  int32_t diag_right45_mobility[64][256];

  // Empty-board lines and rays (the square itself never included).
  Bitboard bishop_lines[64];
  Bitboard rook_lines[64];
  Bitboard queen_lines[64];
  Bitboard ray_plus1[64];
  Bitboard ray_minus1[64];
  Bitboard ray_plus7[64];
  Bitboard ray_minus7[64];
  Bitboard ray_plus8[64];
  Bitboard ray_minus8[64];
  Bitboard ray_plus9[64];
  Bitboard ray_minus9[64];

  int8_t line_step[64][64];          // 0 when not on one line (or equal)
  Bitboard squares_between[64][64];  // all 64 squares when not on one line

  // Signatures. hash_piece_keys is indexed [colour][piece code][square]; the unused
  // codes 0 and 4 hold 0.
  uint64_t hash_piece_keys[2][8][64];
  uint64_t hash_castle_keys[2][2];  // [side][0 king side, 1 queen side]: right absent
  uint64_t hash_ep_keys[65];        // entry 0 is 0
  uint64_t book_side_random[2];
  uint32_t pawn_square_keys[2][64];
};
extern BoardTables tables;

// --- line lookups on the current occupancy ---
inline Bitboard RankAttacks(const Position& p, int s) {
  return tables.rank_attacks[s][((p.white_occupied | p.black_occupied) >> (56 - 8 * Rank(s))) & 255];
}
inline Bitboard FileAttacks(const Position& p, int s) {
  return tables.file_attacks[s][(p.occupied_left90 >> (56 - 8 * File(s))) & 255];
}
inline Bitboard DiagLeft45Attacks(const Position& p, int s) {
  return tables.diag_left45_attacks[s][(p.occupied_left45 >> tables.shift_left45[s]) & 255];
}
inline Bitboard DiagRight45Attacks(const Position& p, int s) {
  return tables.diag_right45_attacks[s][(p.occupied_right45 >> tables.shift_right45[s]) & 255];
}
inline Bitboard BishopAttacks(const Position& p, int s) {
  return DiagLeft45Attacks(p, s) | DiagRight45Attacks(p, s);
}
inline Bitboard RookAttacks(const Position& p, int s) { return RankAttacks(p, s) | FileAttacks(p, s); }
inline Bitboard QueenAttacks(const Position& p, int s) { return BishopAttacks(p, s) | RookAttacks(p, s); }

}  // namespace tolvak
