// Bit operations and the precomputed tables: fixed values, and the slider tables
// against attack sets walked square by square.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "board_test_util.h"

namespace tolvak {
namespace {

// Every test here runs on this fixture, so the tables exist before its body reads them. The
// leading :: is needed because a plain testing inside this namespace finds the project's own
// testing namespace first.
class Tables : public ::testing::Test {
 protected:
  void SetUp() override { testing::InitOnce(); }
};

// ORs the table's bit for each square, so a square listed twice does no harm. It reads the tables
// itself, so call it only after they are built.
Bitboard Squares(std::initializer_list<int> squares) {
  Bitboard b = 0;
  for (int s : squares) b |= tables.square_bit[s];
  return b;
}

TEST_F(Tables, BitScansAgreeWithTheTableForms) {
  EXPECT_EQ(FirstSquare(tables.square_bit[A1]), 0);
  EXPECT_EQ(FirstSquare(tables.square_bit[H8]), 63);
  EXPECT_EQ(LastSquare(Squares({A1, H8})), 63);
  EXPECT_EQ(FirstSquare(Squares({A1, H8})), 0);
  // An empty set has no square to report, and both forms must answer 64, one past the last square.
  EXPECT_EQ(FirstSquare(0), 64);
  EXPECT_EQ(LastSquare(0), 64);
  EXPECT_EQ(FirstSquareByTable(0), 64);
  EXPECT_EQ(LastSquareByTable(0), 64);
  // The fixed seed repeats the same sets on every run, so a failure can be reproduced.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    Bitboard b = rng();
    b &= (i % 3 == 0) ? rng() : ~Bitboard{0};  // sparse sets too
    // Leaves only one 16-bit group filled, so lookups must step over empty groups. As 5 and 4
    // share no factor, i = 0, 5, 10, 15 select shifts 0, 16, 32, 48.
    if (i % 5 == 0) b &= Bitboard{0xFFFF} << (16 * (i % 4));
    ASSERT_EQ(FirstSquare(b), FirstSquareByTable(b)) << b;
    ASSERT_EQ(LastSquare(b), LastSquareByTable(b)) << b;
    ASSERT_EQ(CountSquares(b), CountSquaresByLoop(b)) << b;
  }
  for (int s = 0; s < 64; ++s) {
    ASSERT_EQ(FirstSquareByTable(tables.square_bit[s]), s);
    ASSERT_EQ(LastSquareByTable(tables.square_bit[s]), s);
  }
}

TEST_F(Tables, BitOrderAndRangeMasks) {
  EXPECT_EQ(tables.square_bit[A1], Bitboard{1} << 63);
  EXPECT_EQ(tables.square_bit[H8], Bitboard{1});
  // Index 64 is the "no square" answer of the scans. Its bit is empty, and its clear mask is zero
  // rather than all ones, so ANDing with that mask empties a set.
  EXPECT_EQ(tables.square_bit[64], 0u);
  EXPECT_EQ(tables.square_clear[64], 0u);
  const Bitboard first_rank = Squares({A1, B1, C1, D1, E1, F1, G1, H1});
  // Arguments up to 64 select squares 0 to n-1, so 8 gives a1 to h1. Above 64 the mask runs from
  // square n-64 to h8: 120 starts at 56, which is a8. The ends 0 and 128 must give the empty set,
  // and they are checked because C++ does not define a 64-bit shift by 64.
  EXPECT_EQ(SquareRangeMask(8), first_rank);
  EXPECT_EQ(SquareRangeMask(120), Squares({A8, B8, C8, D8, E8, F8, G8, H8}));
  EXPECT_EQ(SquareRangeMask(127), tables.square_bit[H8]);
  EXPECT_EQ(SquareRangeMask(64), ~Bitboard{0});
  EXPECT_EQ(SquareRangeMask(0), 0u);
  EXPECT_EQ(SquareRangeMask(128), 0u);
  EXPECT_EQ(SquareRangeMask(1), tables.square_bit[A1]);
  EXPECT_EQ(SquareRangeMask(65), ~tables.square_bit[A1]);
  EXPECT_EQ((~Bitboard{0}) >> 56, 0xFFu);                    // the first rank, file a in bit 7
  EXPECT_EQ(tables.square_bit[A1] >> 56, 0x80u);
}

TEST_F(Tables, ByteTables) {
  // Indexes count from the top bit, as squares do, so 0x8000 is index 0 and 1 is index 15. An
  // empty value gives the width, 16 here and 8 in the byte tables.
  EXPECT_EQ(tables.msb_index16[0], 16);
  EXPECT_EQ(tables.lsb_index16[0], 16);
  EXPECT_EQ(tables.msb_index16[0x8000], 0);
  EXPECT_EQ(tables.msb_index16[1], 15);
  EXPECT_EQ(tables.lsb_index16[1], 15);
  EXPECT_EQ(tables.lsb_index16[0x8000], 0);
  EXPECT_EQ(tables.lsb_index16[0x8001], 15);
  EXPECT_EQ(tables.msb_index8[0], 8);
  EXPECT_EQ(tables.lsb_index8[0], 8);
  EXPECT_EQ(tables.msb_index8[0x24], 2);   // files c and f: lowest file c
  EXPECT_EQ(tables.lsb_index8[0x24], 5);   // highest file f
  // The result is the right-hand file of the leftmost adjacent pair: 0x34 has files 2, 3 and 5,
  // giving 3. Zero can therefore mean "no pair", since file a is never the right-hand one.
  EXPECT_EQ(tables.pair_index8[0x34], 3);  // files c, d, f: the pair c-d
  EXPECT_EQ(tables.pair_index8[0x81], 0);  // files a and h only
  EXPECT_EQ(tables.pair_index8[0], 0);
  EXPECT_EQ(tables.pair_index8[0x03], 7);  // files g and h
}

TEST_F(Tables, RotationMapsAndShifts) {
  // The left map numbers the diagonals from the a1 corner: a1 is 0, a2 and b1 are 1 and 2, then
  // a3, b2, c1 are 3 to 5. The right map does the same from h1, where g1 and h2 are 1 and 2.
  const int left45_start[16] = {0, 2, 5, 9, 14, 20, 27, 35, 1, 4, 8, 13, 19, 26, 34, 42};
  const int right45_start[16] = {28, 21, 15, 10, 6, 3, 1, 0, 36, 29, 22, 16, 11, 7, 4, 2};
  for (int s = 0; s < 16; ++s) {
    EXPECT_EQ(tables.rotate_left45[s], left45_start[s]) << s;
    EXPECT_EQ(tables.rotate_right45[s], right45_start[s]) << s;
  }
  // These corner values fit 8 * file + 7 - rank, with both counted from 0: b1 gives 8 + 7 = 15 and
  // h8 gives 56 + 0.
  EXPECT_EQ(tables.rotate_left90[A1], 7);
  EXPECT_EQ(tables.rotate_left90[B1], 15);
  EXPECT_EQ(tables.rotate_left90[H1], 63);
  EXPECT_EQ(tables.rotate_left90[A8], 0);
  EXPECT_EQ(tables.rotate_left90[H8], 56);
  EXPECT_EQ(tables.rotate_left45[A8], 28);
  EXPECT_EQ(tables.rotate_left45[H8], 63);
  // Each shift is 63 minus the rotated index of the last square on the diagonal that starts or
  // ends at that first-rank file. For file b, the left map gives 63 - 2 = 61; on the right, b1 to
  // h7 ends at 21 + 6 = 27, giving 36.
  const int sl[8] = {63, 61, 58, 54, 49, 43, 36, 28}, sr[8] = {28, 36, 43, 49, 54, 58, 61, 63};
  for (int f = 0; f < 8; ++f) {
    EXPECT_EQ(tables.shift_left45[f], sl[f]);
    EXPECT_EQ(tables.shift_right45[f], sr[f]);
  }
  // Each map is a permutation.
  for (const uint8_t* map : {tables.rotate_left90, tables.rotate_left45, tables.rotate_right45}) {
    // Sixty-four squares can fill all 64 bits only if no two of them share a target.
    Bitboard seen = 0;
    for (int s = 0; s < 64; ++s) seen |= Bitboard{1} << map[s];
    EXPECT_EQ(seen, ~Bitboard{0});
  }
}

TEST_F(Tables, PieceTargetsAndZones) {
  EXPECT_EQ(tables.knight_targets[A1], Squares({B3, C2}));
  EXPECT_EQ(tables.knight_targets[E4], Squares({D2, F2, C3, G3, C5, G5, D6, F6}));
  EXPECT_EQ(tables.white_pawn_attacks[E4], Squares({D5, F5}));
  EXPECT_EQ(tables.black_pawn_attacks[E4], Squares({D3, F3}));
  EXPECT_EQ(tables.white_pawn_attacks[E8], 0u);
  EXPECT_EQ(tables.black_pawn_attacks[E1], 0u);
  EXPECT_EQ(tables.white_pawn_attacks[A2], tables.square_bit[B3]);
  // The zones include the king's own square and are cut off at the board edge: 3 by 3 is 9 on d4
  // but 4 on a1. king_targets leaves the own square out, hence 3.
  EXPECT_EQ(CountSquares(tables.king_zone1[D4]), 9);
  EXPECT_EQ(CountSquares(tables.king_zone2[D4]), 25);
  EXPECT_EQ(CountSquares(tables.king_zone1[A1]), 4);
  EXPECT_EQ(CountSquares(tables.king_targets[A1]), 3);
}

TEST_F(Tables, LinesBetweenAndSteps) {
  EXPECT_EQ(tables.squares_between[A1][H8], Squares({B2, C3, D4, E5, F6, G7}));
  // Squares on no common line give all ones, while neighbours on a line give zero. A test for
  // "nothing in between" thus cannot mistake an unaligned pair for an open line while any man is
  // on the board.
  EXPECT_EQ(tables.squares_between[A1][B3], ~Bitboard{0});
  EXPECT_EQ(tables.squares_between[A1][B1], 0u);
  EXPECT_EQ(tables.squares_between[A1][A1], ~Bitboard{0});
  // The step is the square-index difference along the line, signed by direction: h1 to a8 is 49 in
  // seven steps of 7. Zero means no line, or the same square twice.
  EXPECT_EQ(tables.line_step[A1][H8], 9);
  EXPECT_EQ(tables.line_step[H8][A1], -9);
  EXPECT_EQ(tables.line_step[H1][A8], 7);
  EXPECT_EQ(tables.line_step[A1][B3], 0);
  EXPECT_EQ(tables.line_step[E4][E4], 0);
  EXPECT_EQ(tables.line_step[H1][A1], -1);
  EXPECT_EQ(tables.ray_plus8[E4], Squares({E5, E6, E7, E8}));
  EXPECT_EQ(tables.ray_minus9[C3], Squares({B2, A1}));
  EXPECT_EQ(tables.ray_plus7[C3], Squares({B4, A5}));
  EXPECT_EQ(tables.rook_lines[A1] & tables.bishop_lines[A1], 0u);
  EXPECT_EQ(CountSquares(tables.queen_lines[D4]), 27);
}

// Slider attacks walked square by square on a given occupancy.
Bitboard Walked(int s, Bitboard occupied, const int (*dirs)[2], int n) {
  Bitboard b = 0;
  for (int k = 0; k < n; ++k) {
    int f = File(s) + dirs[k][0], r = Rank(s) + dirs[k][1];
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      // The square is added before the occupancy test, so the first man met counts as attacked
      // whatever its colour.
      b |= tables.square_bit[SquareOf(r, f)];
      if (occupied & tables.square_bit[SquareOf(r, f)]) break;
      f += dirs[k][0];
      r += dirs[k][1];
    }
  }
  return b;
}

TEST_F(Tables, SliderLookupsMatchWalkedAttacks) {
  static const int kRook[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  static const int kBishop[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
  std::mt19937_64 rng(11);
  Position p{};
  for (int i = 0; i < 3000; ++i) {
    Bitboard occupied = rng() & rng();
    p.white_occupied = occupied;
    p.black_occupied = 0;
    // The loop below only ORs bits in, so the rotated sets must start empty for each occupancy.
    p.occupied_left90 = p.occupied_left45 = p.occupied_right45 = 0;
    for (int s = 0; s < 64; ++s) {
      if (!(occupied & tables.square_bit[s])) continue;
      p.occupied_left90 |= tables.square_bit_left90[s];
      p.occupied_left45 |= tables.square_bit_left45[s];
      p.occupied_right45 |= tables.square_bit_right45[s];
    }
    for (int s = 0; s < 64; ++s) {
      ASSERT_EQ(RookAttacks(p, s), Walked(s, occupied, kRook, 4)) << s;
      ASSERT_EQ(BishopAttacks(p, s), Walked(s, occupied, kBishop, 4)) << s;
      // The shift brings the slider's rank into the low byte with file a in bit 7; for rank 4 it
      // is 56 - 24 = 32.
      ASSERT_EQ(tables.rank_mobility[s][((occupied) >> (56 - 8 * Rank(s))) & 255],
                CountSquares(RankAttacks(p, s)));
    }
  }
  // A rook on d4 with men on b4 and g4.
  const int v = 0x80 >> 1 | 0x80 >> 3 | 0x80 >> 6;
  // The index is 0x52 and includes the rook's own bit. Both blockers are attacked, but d4 is not.
  EXPECT_EQ(tables.rank_attacks[D4][v], Squares({B4, C4, E4, F4, G4}));
}

TEST_F(Tables, HashKeysInTheirDrawingOrder) {
  EXPECT_EQ(tables.hash_piece_keys[kWhite][PAWN][A1], 0x4890D6A4039B11BFull);
  // Building the tables again draws the same keys (book files depend on them).
  InitializeTables();
  EXPECT_EQ(tables.hash_piece_keys[kWhite][PAWN][A1], 0x4890D6A4039B11BFull);
  // XORing in a zero key changes nothing, so entry 0 leaves a hash as it is. It stays out of the
  // set below.
  EXPECT_EQ(tables.hash_ep_keys[0], 0u);
  std::set<uint64_t> keys;
  for (int side = 0; side < 2; ++side)
    for (int piece : {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING})
      for (int s = 0; s < 64; ++s) keys.insert(tables.hash_piece_keys[side][piece][s]);
  for (int s = 1; s <= 64; ++s) keys.insert(tables.hash_ep_keys[s]);
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 2; ++i) keys.insert(tables.hash_castle_keys[side][i]);
  // A set drops duplicates, so the full total of 768 + 64 + 4 = 836 shows that no two keys are
  // equal.
  EXPECT_EQ(keys.size(), 12u * 64 + 64 + 4);
}

}  // namespace
}  // namespace tolvak
