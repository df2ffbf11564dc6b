// The host encodings and the sizing and clock rules, as tables of cases.
#include <gtest/gtest.h>

#include "engine_lib/encoding.h"

namespace tolvak::englib {
namespace {

TEST(HostEncoding, SquaresSwapFileAndRank) {
  struct Case {
    int engine;
    int host;
  };
  // Engine a1 = 0, b1 = 1, ..., h8 = 63; host a1 = 0, a2 = 1, ..., b1 = 8, ..., h8 = 63.
  const Case cases[] = {{A1, 0}, {A2, 1}, {A8, 7}, {B1, 8}, {H1, 56}, {E4, 35}, {D5, 28}, {G7, 54}, {H8, 63}};
  // For E4 the engine counts rank 3 * 8 + file 4 = 28 and the host file 4 * 8 + rank 3 = 35; the
  // same exchange leads back, so one function serves both directions.
  for (const Case& c : cases) {
    EXPECT_EQ(SwapSquare(c.engine), c.host) << c.engine;
    EXPECT_EQ(SwapSquare(c.host), c.engine) << c.host;
  }
  for (int s = 0; s < 64; ++s) EXPECT_EQ(SwapSquare(SwapSquare(s)), s);
}

TEST(HostEncoding, PieceCodesReadTheLowFourBits) {
  // Indexed by the low nibble: 1 to 6 are the positive men, 9 to 14 the same men negated, and 0,
  // 7, 8 and 15 mean no man. Code 25 has low nibble 9 and reads as -KING.
  const int expected[16] = {0, KING, QUEEN, KNIGHT, BISHOP, ROOK, PAWN, 0, 0, -KING, -QUEEN, -KNIGHT, -BISHOP, -ROOK, -PAWN, 0};
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(EnginePieceFromHost(static_cast<uint8_t>(code)), expected[code & 15]) << code;
  for (int code = 1; code < 15; ++code) {
    // Codes 7 and 8 read as 0 and cannot be recovered from it; the loop ends before 15 for the
    // same reason.
    if (code == 7 || code == 8) continue;
    EXPECT_EQ(HostPieceFromEngine(expected[code]), code);
  }
  EXPECT_EQ(HostPieceFromEngine(0), 0);
  // 4 is no man in the engine's numbering, so it maps to the empty code.
  EXPECT_EQ(HostPieceFromEngine(4), 0);
}

TEST(HostEncoding, MovesCarrySquaresAndPromotionOnly) {
  struct Case {
    Move move;
    HostMove host;
  };
  // Captures are dropped, as in D5 to C6, and castling is just the king's step, 32 to 48.
  const Case cases[] = {
      {MakeMove(E2, E4, PAWN), {33, 35, 0, 0}},
      {MakeMove(G1, F3, KNIGHT), {48, 42, 0, 0}},
      {MakeMove(E7, E8, PAWN, 0, QUEEN), {38, 39, 0, 2}},
      {MakeMove(A7, B8, PAWN, ROOK, ROOK), {6, 15, 0, 5}},
      {MakeMove(H2, H1, PAWN, 0, BISHOP), {57, 56, 0, 4}},
      {MakeMove(B2, B1, PAWN, 0, KNIGHT), {9, 8, 0, 3}},
      {MakeMove(E1, G1, KING), {32, 48, 0, 0}},
      {MakeMove(D5, C6, PAWN, PAWN), {28, 21, 0, 0}},
  };
  for (const Case& c : cases) {
    const HostMove h = HostMoveFromEngine(c.move);
    EXPECT_EQ(h.from, c.host.from);
    EXPECT_EQ(h.to, c.host.to);
    EXPECT_EQ(h.zero, 0);
    EXPECT_EQ(h.promote, c.host.promote);
  }
  // Only 2 to 5 name a promotion; king (1), pawn (6) and values out of range give none.
  const int promotions[][2] = {{2, QUEEN}, {3, KNIGHT}, {4, BISHOP}, {5, ROOK}, {0, 0}, {1, 0}, {6, 0}, {255, 0}};
  for (const auto& p : promotions) EXPECT_EQ(EnginePromotionFromHost(static_cast<uint8_t>(p[0])), p[1]) << p[0];
}

TEST(HostEncoding, Scores) {
  struct Case {
    int score;
    int draw;
    int value;
    int kind;
  };
  // Plain scores run to 32667 either way, and one equal to the draw score reads as 0. Beyond that
  // the distance to 32768 is halved, rounding down: 32762 gives 6 / 2 = 3, -32763 gives 5 / 2 = 2,
  // negated.
  const Case cases[] = {
      {0, 0, 0, 1},          {137, 0, 137, 1},      {-250, 0, -250, 1},   {-20, -20, 0, 1},
      {20, -20, 20, 1},      {-66, 0, -66, 1},      {32667, 0, 32667, 1}, {-32667, 0, -32667, 1},
      {32762, 0, 3, 2},      // mate in 3 moves (the mated side moves at ply 6)
      {32766, 0, 1, 2},      // mate in 1
      {-32763, 0, -2, 2},    // mated in 2
      {-32767, 0, 0, 2},     // already mated at the root
      {32668, 0, 50, 2},     {-32668, 0, -50, 2},  {32768, 0, 0, 2},     {32769, 0, 0, 2},
      {-32769, 0, 0, 2},     {100000, 0, 0, 2},
  };
  for (const Case& c : cases) {
    const HostScore h = HostScoreFromEngine(c.score, c.draw);
    EXPECT_EQ(h.value, c.value) << c.score;
    EXPECT_EQ(h.kind, c.kind) << c.score;
  }
}

TEST(HostEncoding, TableSizes) {
  struct Case {
    uint32_t kb;
    uint32_t n;
    uint32_t p;
    uint32_t reported;
  };
  // Eight entries per kilobyte with a floor of 4096, which is why 256 and 0 agree. The reported
  // size is rounded down: 950784 / 1024 = 928.
  const Case cases[] = {
      {256, 4096, 4096, 464},
      {16384, 131072, 131072, 14848},
      {0x01000100, 4096, 4096, 464},  // only the low 24 bits count
      {0, 4096, 4096, 464},
      {1024, 8192, 8192, 928},        // (786432 + 163840 + 512) / 1024
      {1048576, 8388608, 8388608, 950272},
  };
  for (const Case& c : cases) {
    const TableSizes t = SizeTables(c.kb);
    EXPECT_EQ(t.trans, c.n) << c.kb;
    EXPECT_EQ(t.pawn, c.p) << c.kb;
    EXPECT_EQ(t.kilobytes, c.reported) << c.kb;
  }
}

TEST(HostEncoding, ClockBudget) {
  struct Case {
    int seconds;
    int increment;
    int moves;
    int target;
    int limit;
  };
  // Results are in hundredths of a second: 600 s over 40 moves gives 60000 / 40 = 1500, and a
  // limit of six times that. Half the clock caps the limit, so with one move left it is 5000,
  // below the target of 10000. Move counts under 1 act as 1, and negative times as 0.
  const Case cases[] = {
      {20, 0, 32767, 57, 342},    {60, 5, 32767, 700, 3000}, {600, 0, 40, 1500, 9000},
      {25, 2, 32767, 200, 1250},  // under 30 s: the increment alone
      {10, 4, 32767, 200, 500},   // under 15 s: half the increment
      {100, 0, 1, 10000, 5000},   {100, 0, 0, 10000, 5000},  {-5, -1, 32767, 0, 0},
      {100, 0, -3, 10000, 5000},
  };
  for (const Case& c : cases) {
    const TimeBudget b = BudgetTime(c.seconds, c.increment, c.moves);
    EXPECT_EQ(b.target_time, c.target) << c.seconds << " " << c.increment << " " << c.moves;
    EXPECT_EQ(b.absolute_limit, c.limit) << c.seconds << " " << c.increment << " " << c.moves;
  }
}

}  // namespace
}  // namespace tolvak::englib
