// Square masks and small helpers of the evaluation, all built at compile time so that
// the evaluation works before (and without) the board's start-up tables.
#pragma once
#include <cstdint>

#include "board/types.h"

namespace tolvak::evaltab {

// Square s is bit 63 - s (a1 is the most significant bit).
constexpr Bitboard Sq(int s) { return uint64_t{1} << (63 - s); }
// Lowest- and highest-numbered square of a non-empty set.
inline int LowestSquare(Bitboard b) { return __builtin_clzll(b); }
inline int HighestSquare(Bitboard b) { return 63 - __builtin_ctzll(b); }
inline int Count(Bitboard b) { return __builtin_popcountll(b); }

constexpr int Abs(int x) { return x < 0 ? -x : x; }
constexpr int Max(int a, int b) { return a > b ? a : b; }
constexpr int Min(int a, int b) { return a < b ? a : b; }
constexpr int Distance(int a, int b) {
  return Max(Abs(Rank(a) - Rank(b)), Abs(File(a) - File(b)));
}
constexpr int FileDistance(int a, int b) { return Abs(File(a) - File(b)); }
constexpr bool IsDark(int s) { return ((Rank(s) + File(s)) & 1) == 0; }  // a1 is dark

// Index [colour] below is 1 White, 0 Black, as everywhere; "ahead" is towards the
// opponent's side for the owner of the pawn.
struct Masks {
  Bitboard file[8];
  Bitboard rank[8];
  Bitboard adjacent_files[8];
  Bitboard beside[64];              // left and right on the same rank
  Bitboard pawn_attacks[2][64];     // squares a pawn of that colour on s attacks
  Bitboard passed_area[2][64];      // ahead on s's file and both adjacent files
  Bitboard file_ahead[2][64];
  Bitboard file_behind[2][64];
  Bitboard supporters[2][64];       // beside s and diagonally behind it
  Bitboard adjacent_behind[2][64];  // adjacent files, ranks behind s
  Bitboard adjacent_ahead[2][64];   // adjacent files, ranks ahead of s
  Bitboard catch_zone[2][64];       // files within two, from s's rank to the promotion rank
  Bitboard ranks_from[2][8];        // ranks r and ahead of it
  Bitboard ranks_between[8][8];     // ranks strictly between the two
  Bitboard dark_squares;
};

constexpr Masks BuildMasks() {
  Masks m{};
  for (int s = 0; s < 64; ++s) {
    m.file[File(s)] |= Sq(s);
    m.rank[Rank(s)] |= Sq(s);
    if (IsDark(s)) m.dark_squares |= Sq(s);
  }
  for (int f = 0; f < 8; ++f) {
    if (f > 0) m.adjacent_files[f] |= m.file[f - 1];
    if (f < 7) m.adjacent_files[f] |= m.file[f + 1];
  }
  for (int r = 0; r < 8; ++r) {
    for (int t = 0; t < 8; ++t) {
      if (t >= r) m.ranks_from[1][r] |= m.rank[t];
      if (t <= r) m.ranks_from[0][r] |= m.rank[t];
    }
    for (int q = 0; q < 8; ++q) {
      for (int t = Min(r, q) + 1; t < Max(r, q); ++t) m.ranks_between[r][q] |= m.rank[t];
    }
  }
  for (int s = 0; s < 64; ++s) {
    const int r = Rank(s);
    const int f = File(s);
    if (f > 0) m.beside[s] |= Sq(s - 1);
    if (f < 7) m.beside[s] |= Sq(s + 1);
    for (int c = 0; c < 2; ++c) {
      const int dir = c == 1 ? 1 : -1;  // rank step towards the opponent
      const int ar = r + dir;
      if (ar >= 0 && ar < 8) {
        if (f > 0) m.pawn_attacks[c][s] |= Sq(SquareOf(ar, f - 1));
        if (f < 7) m.pawn_attacks[c][s] |= Sq(SquareOf(ar, f + 1));
      }
      const int br = r - dir;
      m.supporters[c][s] = m.beside[s];
      if (br >= 0 && br < 8) {
        if (f > 0) m.supporters[c][s] |= Sq(SquareOf(br, f - 1));
        if (f < 7) m.supporters[c][s] |= Sq(SquareOf(br, f + 1));
      }
      for (int t = 0; t < 64; ++t) {
        const bool ahead = c == 1 ? Rank(t) > r : Rank(t) < r;
        const bool behind = c == 1 ? Rank(t) < r : Rank(t) > r;
        const int df = Abs(File(t) - f);
        if (ahead && df <= 1) m.passed_area[c][s] |= Sq(t);
        if (ahead && df == 0) m.file_ahead[c][s] |= Sq(t);
        if (behind && df == 0) m.file_behind[c][s] |= Sq(t);
        if (behind && df == 1) m.adjacent_behind[c][s] |= Sq(t);
        if (ahead && df == 1) m.adjacent_ahead[c][s] |= Sq(t);
        if (df <= 2 && (Rank(t) == r || ahead)) m.catch_zone[c][s] |= Sq(t);
      }
    }
  }
  return m;
}

inline constexpr Masks kMasks = BuildMasks();

// Tables below are written as they read on the board, rank 8 first; Flip turns such a
// listing into the a1 = 0 order.
struct Table64 {
  int32_t v[64];
};
constexpr Table64 FromRank8First(const Table64& listing) {
  Table64 t{};
  for (int s = 0; s < 64; ++s) t.v[s] = listing.v[s ^ 56];
  return t;
}

}  // namespace tolvak::evaltab
