/*
 * Computes the board's lookup tables and supplies the random numbers behind the hash keys, along
 * with table-driven and loop versions of the basic bit operations. InitializeTables rewinds the
 * shared generator state, then fills bit-scan tables, single-square sets, keys and attack sets in
 * turn; the attack builder reads the single-square sets, so those must come first. Square s is bit
 * 63 - s throughout, which puts a1 at the top bit and makes the first square the highest set bit.
 * The rotated layouts place each file or diagonal in consecutive bits, so a shift and a mask turn
 * its occupancy into a table index.
 */
#include "board/tables.h"

#include <algorithm>
#include <cstdlib>

#include "board/board.h"

namespace tolvak {

// On a cache-line boundary; inside it each table keeps its natural alignment.
alignas(64) BoardTables tables;

namespace {

// Only the set-up below uses the rotated boards' clear masks.
Bitboard square_clear_left90[65];
Bitboard square_clear_left45[65];
Bitboard square_clear_right45[65];

// Start of diagonal d (0..14) in the 45-degree layouts, and its length.
constexpr int DiagonalStart(int d) { return d <= 7 ? d * (d + 1) / 2 : 64 - (15 - d) * (16 - d) / 2; }
// Diagonals grow from one square (d = 0) to eight (d = 7) and shrink back to one (d = 14).
constexpr int DiagonalLength(int d) { return 8 - (d > 7 ? d - 7 : 7 - d); }

struct RotationMaps {
  uint8_t left90[64];
  uint8_t left45[64];
  uint8_t right45[64];
  uint8_t shift_l45[64];
  uint8_t shift_r45[64];
};

// Each map sends a square to its index in a rotated board, and each shift brings the last square
// of its diagonal down to bit 0. Example: e4 has file 4 and rank 3, so dl = 7, the diagonal starts
// at 28 and e4 maps to 32, which is bit 31. The shift is 64 - 28 - 8 = 28, leaving e4 at bit 3 of
// the index byte.
constexpr RotationMaps MakeRotationMaps() {
  RotationMaps r{};
  for (int s = 0; s < 64; ++s) {
    const int rank = s >> 3, file = s & 7;
    r.left90[s] = static_cast<uint8_t>(8 * file + (7 - rank));
    const int dl = file + rank;
    r.left45[s] = static_cast<uint8_t>(DiagonalStart(dl) + file - (dl > 7 ? dl - 7 : 0));
    r.shift_l45[s] = static_cast<uint8_t>(64 - DiagonalStart(dl) - DiagonalLength(dl));
    const int dr = (7 - file) + rank;
    r.right45[s] = static_cast<uint8_t>(DiagonalStart(dr) + rank - (dr > 7 ? dr - 7 : 0));
    r.shift_r45[s] = static_cast<uint8_t>(64 - DiagonalStart(dr) - DiagonalLength(dr));
  }
  return r;
}

constexpr RotationMaps kMaps = MakeRotationMaps();

constexpr uint32_t kRandomSeedTable[55] = {
    1410651636u, 3012776752u, 3497475623u, 2892145026u, 1571949714u, 3253082284u, 3489895018u,
    387949491u,  2597396737u, 1981903553u, 3160251843u, 129444464u,  1851443344u, 4156445905u,
    224604922u,  1455067070u, 3953493484u, 1460937157u, 2528362617u, 317430674u,  3229354360u,
    117491133u,  832845075u,  1961600170u, 1321557429u, 747750121u,  545747446u,  810476036u,
    503334515u,  4088144633u, 2824216555u, 3738252341u, 3493754131u, 3672533954u, 29494241u,
    1180928407u, 4213624418u, 33062851u,   3221315737u, 1145213552u, 2957984897u, 4078668503u,
    2262661702u, 65478801u,   2527208841u, 1960622036u, 315685891u,  1196037864u, 804614524u,
    1421733266u, 2017105031u, 3882325900u, 810735053u,  384606609u,  2393861397u};

// The words form a ring that draws overwrite in place; i and j step down together and stay 31
// apart modulo 55.
struct RandomState {
  uint32_t words[55];
  int i;
  int j;
};

RandomState MakeSeededState() {
  RandomState r{};
  for (int k = 0; k < 55; ++k) r.words[k] = kRandomSeedTable[k];
  r.i = 23;
  r.j = 54;
  return r;
}

RandomState random_state = MakeSeededState();

// One direction of the eight: file and rank deltas and the square step.
struct Direction {
  int df, dr, step;
};
constexpr Direction kDirections[8] = {{1, 0, 1},  {-1, 0, -1}, {0, 1, 8},  {0, -1, -8},
                                      {-1, 1, 7}, {1, -1, -7}, {1, 1, 9}, {-1, -1, -9}};

bool OnBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// File and rank are stepped separately because a bare square step would wrap from the h-file to
// the a-file. The starting square is left out.
Bitboard Ray(int s, const Direction& d) {
  Bitboard b = 0;
  int f = File(s) + d.df, r = Rank(s) + d.dr;
  while (OnBoard(f, r)) {
    b |= tables.square_bit[SquareOf(r, f)];
    f += d.df;
    r += d.dr;
  }
  return b;
}

// Each delta is {file, rank}. Targets off the board are dropped, so a knight on a1 keeps only b3
// and c2.
Bitboard Jumps(int s, const int (*deltas)[2], int count) {
  Bitboard b = 0;
  for (int k = 0; k < count; ++k) {
    const int f = File(s) + deltas[k][0], r = Rank(s) + deltas[k][1];
    if (OnBoard(f, r)) b |= tables.square_bit[SquareOf(r, f)];
  }
  return b;
}

// Fills one sliding table: `line` lists the line's squares in index-byte order
// (position k of n is bit n - 1 - k of the byte, except for ranks and files below).
void FillLine(Bitboard (*attacks)[256], int32_t (*mobility)[256], const int* line, const int* bit_of,
              int n) {
  for (int k = 0; k < n; ++k) {
    const int s = line[k];
    // All 256 bytes are filled even for short lines, because the lookup mask can let in bits of
    // neighbouring diagonals. On the diagonal a2-b1 the shift is 61, so a1 lands in bit 2; only
    // bits 1 and 0 are tested here, and entries differing in bit 2 are equal.
    for (int v = 0; v < 256; ++v) {
      Bitboard b = 0;
      // The square is added before the occupancy test, so the first blocker of either colour
      // belongs to the attack set and to the mobility count.
      for (int q = k + 1; q < n; ++q) {
        b |= tables.square_bit[line[q]];
        if (v & (1 << bit_of[q])) break;
      }
      for (int q = k - 1; q >= 0; --q) {
        b |= tables.square_bit[line[q]];
        if (v & (1 << bit_of[q])) break;
      }
      attacks[s][v] = b;
      mobility[s][v] = CountSquares(b);
    }
  }
}

// Indexes count from the top bit of the group, matching square order. Zero yields the group width,
// 16 or 8, as a "none" value.
void BuildBitScanTables() {
  tables.msb_index16[0] = 16;
  tables.lsb_index16[0] = 16;
  for (int v = 1; v < 65536; ++v) {
    int j = 0;
    while (!(v & (1 << (15 - j)))) ++j;
    tables.msb_index16[v] = static_cast<uint8_t>(j);
    int k = 0;
    while (!(v & (1 << k))) ++k;
    tables.lsb_index16[v] = static_cast<uint8_t>(15 - k);
  }
  tables.msb_index8[0] = 8;
  tables.lsb_index8[0] = 8;
  tables.pair_index8[0] = 0;
  for (int b = 1; b < 256; ++b) {
    int j = 0;
    while (!(b & (1 << (7 - j)))) ++j;
    tables.msb_index8[b] = static_cast<uint8_t>(j);
    int k = 0;
    while (!(b & (1 << k))) ++k;
    tables.lsb_index8[b] = static_cast<uint8_t>(7 - k);
    tables.pair_index8[b] = 0;
    // Finds the lowest pair of adjacent set bits and stores the index of its lower bit. For
    // 0b01100110 that is q = 1, giving 6. Real results run from 1 to 7, so 0 can mean no pair.
    for (int q = 0; q <= 6; ++q) {
      if ((b & (1 << q)) && (b & (1 << (q + 1)))) {
        tables.pair_index8[b] = static_cast<uint8_t>(7 - q);
        break;
      }
    }
  }
}

void BuildSquareTables() {
  for (int s = 0; s < 64; ++s) {
    tables.rotate_left90[s] = kMaps.left90[s];
    tables.rotate_left45[s] = kMaps.left45[s];
    tables.rotate_right45[s] = kMaps.right45[s];
    tables.shift_left45[s] = kMaps.shift_l45[s];
    tables.shift_right45[s] = kMaps.shift_r45[s];
  }
  for (int s = 0; s < 64; ++s) {
    tables.square_bit[s] = Bitboard{1} << (63 - s);
    tables.square_bit_left90[s] = Bitboard{1} << (63 - tables.rotate_left90[s]);
    tables.square_bit_left45[s] = Bitboard{1} << (63 - tables.rotate_left45[s]);
    tables.square_bit_right45[s] = Bitboard{1} << (63 - tables.rotate_right45[s]);
  }
  // With entry 64 empty, a "no square" index can be used in an OR or XOR without changing the
  // board.
  tables.square_bit[64] = tables.square_bit_left90[64] = tables.square_bit_left45[64] =
      tables.square_bit_right45[64] = 0;
  for (int s = 0; s < 64; ++s) {
    tables.square_clear[s] = ~tables.square_bit[s];
    square_clear_left90[s] = ~tables.square_bit_left90[s];
    square_clear_left45[s] = ~tables.square_bit_left45[s];
    square_clear_right45[s] = ~tables.square_bit_right45[s];
  }
  tables.square_clear[64] = square_clear_left90[64] = square_clear_left45[64] = square_clear_right45[64] = 0;
}

// The order of draws is part of the result: adding, removing or swapping one changes the keys that
// follow.
void BuildHashKeys() {
  for (int s = 0; s < 64; ++s) {
    // The king comes last here although its code is 3, so looping over ascending codes would deal
    // out different keys.
    for (int piece : {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING}) {
      tables.hash_piece_keys[kWhite][piece][s] = NextRandom64();
      tables.hash_piece_keys[kBlack][piece][s] = NextRandom64();
    }
  }
  for (int i = 0; i < 2; ++i) {
    tables.hash_castle_keys[kWhite][i] = NextRandom64();
    tables.hash_castle_keys[kBlack][i] = NextRandom64();
  }
  // Square 0 stands for no en-passant square, and a zero key leaves the signature unchanged.
  tables.hash_ep_keys[0] = 0;
  for (int s = 1; s <= 64; ++s) tables.hash_ep_keys[s] = NextRandom64();
  tables.book_side_random[0] = NextRandom64();
  tables.book_side_random[1] = NextRandom64();
  for (int k = 0; k < 4; ++k) NextRandom64();  // unused; keeps the sequence of later draws
  for (int s = 0; s < 64; ++s) {
    tables.pawn_square_keys[kWhite][s] = NextRandom32();
    tables.pawn_square_keys[kBlack][s] = NextRandom32();
  }
}

void BuildAttackTables() {
  static const int kKnight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  static const int kKing[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  static const int kWhitePawn[2][2] = {{-1, 1}, {1, 1}};
  static const int kBlackPawn[2][2] = {{-1, -1}, {1, -1}};
  for (int s = 0; s < 64; ++s) {
    tables.knight_targets[s] = Jumps(s, kKnight, 8);
    tables.king_targets[s] = Jumps(s, kKing, 8);
    tables.white_pawn_attacks[s] = Jumps(s, kWhitePawn, 2);
    tables.black_pawn_attacks[s] = Jumps(s, kBlackPawn, 2);
    // Cleared first because the loop below ORs into them. The distance is the larger of the file
    // and rank gaps, so both zones include the king's own square.
    tables.king_zone1[s] = tables.king_zone2[s] = 0;
    for (int t = 0; t < 64; ++t) {
      const int dist = std::max(std::abs(File(s) - File(t)), std::abs(Rank(s) - Rank(t)));
      if (dist <= 1) tables.king_zone1[s] |= tables.square_bit[t];
      if (dist <= 2) tables.king_zone2[s] |= tables.square_bit[t];
    }
    tables.ray_plus1[s] = Ray(s, kDirections[0]);
    tables.ray_minus1[s] = Ray(s, kDirections[1]);
    tables.ray_plus8[s] = Ray(s, kDirections[2]);
    tables.ray_minus8[s] = Ray(s, kDirections[3]);
    tables.ray_plus7[s] = Ray(s, kDirections[4]);
    tables.ray_minus7[s] = Ray(s, kDirections[5]);
    tables.ray_plus9[s] = Ray(s, kDirections[6]);
    tables.ray_minus9[s] = Ray(s, kDirections[7]);
    tables.rook_lines[s] =
        tables.ray_plus1[s] | tables.ray_minus1[s] | tables.ray_plus8[s] | tables.ray_minus8[s];
    tables.bishop_lines[s] =
        tables.ray_plus7[s] | tables.ray_minus7[s] | tables.ray_plus9[s] | tables.ray_minus9[s];
    tables.queen_lines[s] = tables.rook_lines[s] | tables.bishop_lines[s];
  }

  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      // These defaults must be set before the rays are walked, which overwrite only aligned pairs.
      // Adjacent squares then get an empty set, distinct from the full set that marks unaligned or
      // equal squares.
      tables.line_step[a][b] = 0;
      tables.squares_between[a][b] = ~Bitboard{0};
    }
    for (const Direction& d : kDirections) {
      Bitboard before = 0;
      int f = File(a) + d.df, r = Rank(a) + d.dr;
      while (OnBoard(f, r)) {
        const int b = SquareOf(r, f);
        tables.line_step[a][b] = static_cast<int8_t>(d.step);
        // Stored before b joins `before`, so neither end is included: a1 to d4 gives step 9 and
        // the set b2, c3.
        tables.squares_between[a][b] = before;
        before |= tables.square_bit[b];
        f += d.df;
        r += d.dr;
      }
    }
  }

  int line[8], bits[8];
  for (int rank = 0; rank < 8; ++rank) {
    for (int k = 0; k < 8; ++k) {
      line[k] = SquareOf(rank, k);
      bits[k] = 7 - k;  // bit 7 = file a
    }
    FillLine(tables.rank_attacks, tables.rank_mobility, line, bits, 8);
  }
  for (int file = 0; file < 8; ++file) {
    for (int k = 0; k < 8; ++k) {
      line[k] = SquareOf(k, file);
      bits[k] = k;  // bit j = rank j
    }
    FillLine(tables.file_attacks, tables.file_mobility, line, bits, 8);
  }
  for (int d = 0; d < 15; ++d) {
    // Constant file + rank, by increasing file.
    int n = 0;
    for (int file = 0; file < 8; ++file) {
      const int rank = d - file;
      if (rank >= 0 && rank < 8) line[n++] = SquareOf(rank, file);
    }
    // The line order must match the order within the rotated layout; the first square then takes
    // the highest of the n bits.
    for (int k = 0; k < n; ++k) bits[k] = n - 1 - k;
    FillLine(tables.diag_left45_attacks, tables.diag_left45_mobility, line, bits, n);
    // Constant (7 - file) + rank, by increasing rank.
    n = 0;
    for (int rank = 0; rank < 8; ++rank) {
      const int file = 7 - (d - rank);
      if (file >= 0 && file < 8) line[n++] = SquareOf(rank, file);
    }
    for (int k = 0; k < n; ++k) bits[k] = n - 1 - k;
    FillLine(tables.diag_right45_attacks, tables.diag_right45_mobility, line, bits, n);
  }
}

}  // namespace

// Adds the values drawn 24 and 55 draws ago, modulo 2^32, and overwrites the older one. The first
// draw after seeding is 1961600170 + 2393861397, which wraps to 60494271.
uint32_t NextRandom32() {
  RandomState& r = random_state;
  const uint32_t x = r.words[r.i] + r.words[r.j];
  r.words[r.j] = x;
  r.i = r.i == 0 ? 54 : r.i - 1;
  r.j = r.j == 0 ? 54 : r.j - 1;
  return x;
}

// Separate statements fix the low half as the first draw; within one expression C++ would leave
// the order of the two calls open.
uint64_t NextRandom64() {
  const uint64_t low = NextRandom32();
  const uint64_t high = NextRandom32();
  return low | (high << 32);
}

void InitializeTables() {
  // The keys must be the same on every call: book files depend on them.
  random_state = MakeSeededState();
  BuildBitScanTables();
  BuildSquareTables();
  BuildHashKeys();
  BuildAttackTables();
}

// For n from 1 to 64 the mask holds squares 0 to n - 1; from 65 to 127 it holds squares n - 64 to
// 63. So 8 gives the first rank and 72 everything but that rank. The case n = 64 is separate
// because shifting a 64-bit value by 64 is undefined.
Bitboard SquareRangeMask(int n) {
  if (n <= 0 || n >= 128) return 0;
  if (n <= 64) return n == 64 ? ~Bitboard{0} : ~(~Bitboard{0} >> n);
  return ~Bitboard{0} >> (n - 64);
}

// Tries 16-bit groups from the a1 end and adds the group's first square. For e4 alone the second
// group is 8, whose table entry is 12, giving 16 + 12 = 28. An empty set returns 64.
int FirstSquareByTable(Bitboard b) {
  if (b >> 48) return tables.msb_index16[b >> 48];
  if ((b >> 32) & 0xFFFF) return 16 + tables.msb_index16[(b >> 32) & 0xFFFF];
  if ((b >> 16) & 0xFFFF) return 32 + tables.msb_index16[(b >> 16) & 0xFFFF];
  if (b & 0xFFFF) return 48 + tables.msb_index16[b & 0xFFFF];
  return 64;
}

// Mirrors FirstSquareByTable from the h8 end, also returning 64 for an empty set.
int LastSquareByTable(Bitboard b) {
  if (b & 0xFFFF) return 48 + tables.lsb_index16[b & 0xFFFF];
  if ((b >> 16) & 0xFFFF) return 32 + tables.lsb_index16[(b >> 16) & 0xFFFF];
  if ((b >> 32) & 0xFFFF) return 16 + tables.lsb_index16[(b >> 32) & 0xFFFF];
  if (b >> 48) return tables.lsb_index16[b >> 48];
  return 64;
}

int CountSquaresByLoop(Bitboard b) {
  int n = 0;
  while (b) {
    // Clears the lowest set bit, so the loop runs once per occupied square.
    b &= b - 1;
    ++n;
  }
  return n;
}

}  // namespace tolvak
