// Passed pawns with pieces and kings, the rook ending with one pawn, and pawn races.
#include <gtest/gtest.h>

#include "eval/eval.h"
#include "eval_test_util.h"

namespace tolvak {
namespace {

using evaltest::LoadAndPrepare;

struct TermCase {
  const char* fen;
  int expected;
  const char* why;
};

int PassedTerm(const char* fen) {
  LoadAndPrepare(fen, kWhite);
  EvaluatePawns(search_state);
  return EvaluatePassedPawns(search_state);
}

TEST(EvaluatePassedPawns, PiecesKingsAndBlockades) {
  const TermCase cases[] = {
      // e6: 10 per step against no pieces (5 steps) + 60 for the king on d7.
      {"8/3K4/4P3/8/8/8/8/k7 w - -", 110, "escorted passer"},
      // A knight in front: 9 per step, escort 60, blockade -64/2.
      {"8/3Kn3/4P3/8/8/8/8/k7 w - -", 73, "blockaded passer"},
      {"8/8/4P3/5K2/8/8/8/k7 w - -", 50, "king behind the pawn"},
      {"K7/8/8/8/8/4p3/3k4/8 b - -", -110, "black escorted passer"},
      // f6 + g6 connected on the sixth, 50 each for the steps.
      {"8/8/5PP1/8/8/8/8/k3K3 w - -", 700, "unstoppable pair"},
      {"7k/8/5PP1/8/8/8/8/4K3 w - -", 340, "king in the catch zone"},
      {"8/8/5PP1/8/8/8/8/b3K2k w - -", 690, "a bishop cannot stop them"},
      {"8/8/5PP1/8/8/8/8/rn2K2k w - -", 310, "rook and knight"},
      {"8/8/5PP1/8/8/8/q7/4K2k w - -", 180, "a queen holds them"},
      // Rook and pawn against rook: the defending king in front draws.
      {"8/8/8/8/8/2kp4/r7/3K3R w - -", 0, "defending king in front"},
      // Otherwise 8 per step (5 steps) and 60 for the escort.
      {"8/8/8/8/8/2kp3K/r7/7R w - -", -100, "rook ending, king away"},
  };
  for (const TermCase& c : cases) EXPECT_EQ(PassedTerm(c.fen), c.expected) << c.fen << " (" << c.why << ")";
}

int RaceTerm(const char* fen) {
  LoadAndPrepare(fen, kWhite);
  EvaluatePawns(search_state);
  return EvaluatePawnRaces(search_state, game_record.side_to_move);
}

TEST(EvaluatePawnRaces, KingAndPawnEndingsAndRunners) {
  const TermCase cases[] = {
      // King one rank in front of the pawn: won only with the opposition.
      {"8/4k3/8/4K3/4P3/8/8/8 w - -", 0, "opposition with the defender"},
      {"8/4k3/8/4K3/4P3/8/8/8 b - -", 600, "opposition with the attacker"},
      // King two ranks in front on the sixth: won with either side to move.
      {"4k3/8/4K3/8/4P3/8/8/8 w - -", 600, "king on the sixth"},
      {"4k3/8/4K3/8/4P3/8/8/8 b - -", 600, "king on the sixth, Black to move"},
      // Rook pawn: the king on the b-file must be nearer the corner than the defender.
      {"8/8/1K6/8/P7/8/8/7k w - -", 600, "a-pawn, defender far"},
      {"2k5/8/1K6/8/P7/8/8/8 w - -", 0, "a-pawn, defender near the corner"},
      {"K7/8/8/7p/8/6k1/8/8 b - -", -600, "black h-pawn, king on the g-file"},
      // One runner: 600 + 10 per move to queen.
      {"8/8/8/P7/8/8/8/4K2k b - -", 630, "white runner outside the square"},
      {"8/8/3k4/P7/8/8/8/4K3 b - -", 0, "black king inside the square"},
      // The rule of the square, worked by hand: a5 queens in 3 moves; with the pawn to
      // move the king must be within 3 steps of a8, to move itself within 4.
      {"8/8/3k4/P7/8/8/8/4K3 w - -", 0, "pawn to move, king on the edge of the square"},
      {"8/8/4k3/P7/8/8/8/4K3 w - -", 630, "pawn to move, king one step outside"},
      {"8/8/4k3/P7/8/8/8/4K3 b - -", 0, "defender to move steps into the square"},
      {"8/8/5k2/P7/8/8/8/4K3 b - -", 630, "defender to move, two steps outside"},
      // a2 queens in 5 moves with the double step.
      {"8/5k2/8/8/8/8/P7/7K w - -", 0, "double step, king within 5 of a8"},
      {"8/6k1/8/8/8/8/P7/7K w - -", 650, "double step, king 6 from a8"},
      // h4 queens in 3: the white king on d3 is 4 from h1.
      {"8/8/8/8/7p/3K4/8/k7 b - -", -630, "black runner, pawn to move"},
      {"8/8/8/8/7p/3K4/8/k7 w - -", 0, "black runner, defender to move"},
      // Both queen on the same move: White's queen checks on the eighth.
      {"7k/8/8/P7/7p/8/8/K7 w - -", 630, "new queen checks"},
      {"8/8/8/P7/7p/8/8/K5k1 w - -", 0, "new queen neither checks nor wins h1"},
      // Black to move queens a move earlier and its queen checks on the first rank.
      {"7k/8/8/P7/7p/8/8/K7 b - -", -620, "black queens first with check"},
  };
  for (const TermCase& c : cases) EXPECT_EQ(RaceTerm(c.fen), c.expected) << c.fen << " (" << c.why << ")";
}

TEST(KingHasOpposition, Table) {
  struct Case {
    bool attacker_to_move;
    int attacker, defender;
    bool expected;
  };
  const Case cases[] = {
      {false, E5, E7, true},  {true, E5, E7, false}, {true, E5, D7, true},
      {false, E5, D7, false}, {true, E4, E7, true},  {false, E4, E7, false},
      {false, E5, C5, true},  {true, E5, C5, true},  {false, E3, G5, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KingHasOpposition(c.attacker_to_move, c.attacker, c.defender), c.expected)
        << c.attacker << " " << c.defender << " " << c.attacker_to_move;
  }
}

TEST(OutsidePasserAdjustment, ScaledByTheDefendersPieces) {
  // The e-pawn is an outside passer against pawns on the queen side only.
  LoadAndPrepare("4k3/pp6/8/8/4P3/8/PP6/4K3 w - -", kWhite);
  EvaluatePawns(search_state);
  EXPECT_EQ(OutsidePasserAdjustment(search_state), 80);
  LoadAndPrepare("3rk3/pp6/8/8/4P3/8/PP6/3RK3 w - -", kWhite);
  EvaluatePawns(search_state);
  EXPECT_EQ(OutsidePasserAdjustment(search_state), 42);
  LoadAndPrepare("nrqrk3/pp6/8/8/4P3/8/PP6/2QRK3 w - -", kWhite);
  EvaluatePawns(search_state);
  EXPECT_EQ(OutsidePasserAdjustment(search_state), 12);
}

}  // namespace
}  // namespace tolvak
