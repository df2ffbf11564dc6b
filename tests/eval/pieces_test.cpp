// King safety, development and the piece terms. Piece terms are checked as differences
// between two positions that differ in one feature, so that the other terms cancel.
#include <gtest/gtest.h>

#include "eval/eval.h"
#include "eval_test_util.h"

namespace tolvak {
namespace {

using evaltest::LoadAndPrepare;

// The piece loop as ScorePosition runs it: the pawn record and the effective king
// squares first.
int PieceTerms(const char* fen, int root = kWhite) {
  LoadAndPrepare(fen, root);
  search_state.eval.all_pawns = search_state.pos.w_pawn | search_state.pos.b_pawn;
  EvaluatePawns(search_state);
  EvaluateKingSafety(search_state, 1);
  return EvaluatePieces(search_state);
}

struct TermCase {
  const char* fen;
  int expected;
  const char* why;
};

struct DeltaCase {
  const char* with;
  const char* without;
  int delta;
  const char* why;
};

TEST(EvaluatePieces, FeatureDifferences) {
  const DeltaCase cases[] = {
      // Rook e1 on an open file, king g8: table 4 + open 20 + tropism 2 x (4 - 2).
      {"6k1/5ppp/8/8/8/1K6/8/Q3R3 w - -", "6k1/5ppp/8/8/8/1K6/8/Q7 w - -", 28, "open e-file"},
      // Open h-file next to the king: 20 in the ending, 40 with Black's pieces on.
      {"6k1/5pp1/8/8/8/1K6/8/Q6R w - -", "6k1/5pp1/8/8/8/1K6/8/Q7 w - -", 26, "open h-file, ending"},
      {"qnr3k1/5pp1/8/8/8/1K6/8/Q6R w - -", "qnr3k1/5pp1/8/8/8/1K6/8/Q7 w - -", 46,
       "open h-file, middle game"},
      // Seventh rank: 24 with Black's pieces on, 36 without; same table value on d6/d7.
      {"qr3rk1/pp1R4/8/8/8/8/8/4K3 w - -", "qr3rk1/pp6/3R4/8/8/8/8/4K3 w - -", 24, "rook on the seventh"},
      {"1r3rk1/pp1R4/8/8/8/8/8/4K3 w - -", "1r3rk1/pp6/3R4/8/8/8/8/4K3 w - -", 36,
       "rook on the seventh, ending"},
      // King g1 with the rook on h1: -50, and the ending table g1 -40 against e1 -20.
      {"4k3/8/8/8/8/8/8/6KR w - -", "4k3/8/8/8/8/8/8/4K2R w - -", -70, "trapped rook"},
      // Knight outpost d5 (5, doubled) that no black pawn can attack; +2 with e4 behind.
      {"4k3/8/8/3N4/8/8/8/4K3 w - -", "4k3/2p5/8/3N4/8/8/8/4K3 w - -", 10, "outpost"},
      {"4k3/8/8/3N4/4P3/8/8/4K3 w - -", "4k3/2p5/8/3N4/4P3/8/8/4K3 w - -", 12, "protected outpost"},
      {"4k3/8/8/3N4/2p5/8/8/4K3 w - -", "4k3/8/8/3N4/8/8/8/4K3 w - -", 0, "pawn behind cannot attack"},
      // Knight b1 and g2 have the same table value; g2 is a square nearer the king.
      {"6k1/8/8/8/8/8/6N1/4K3 w - -", "6k1/8/8/8/8/8/8/1N2K3 w - -", 2, "knight tropism"},
      // A lone bishop in the ending: -5 for a pawn on its colour, +30 for both wings.
      {"4k3/8/8/8/2B5/7P/8/4K3 w - -", "4k3/8/8/8/2B5/8/7P/4K3 w - -", -5, "pawn on the bishop's colour"},
      {"4k3/p7/8/8/2B5/8/7P/4K3 w - -", "4k3/8/8/8/2B5/8/7P/4K3 w - -", 30, "pawns on both wings"},
  };
  for (const DeltaCase& c : cases) {
    EXPECT_EQ(PieceTerms(c.with) - PieceTerms(c.without), c.delta) << c.with << " (" << c.why << ")";
  }
}

TEST(EvaluatePieces, HandWorkedTotals) {
  // Whole piece loops worked out by hand; the colour mirror must give the negation.
  const TermCase cases[] = {
      // Ke1 -20 (ending table); Rd1: table 4, tropism 2 x (4 - 1), behind the d5 passer
      // with d6 free +16. Black's Ke8 -20.
      {"4k3/8/8/3P4/8/8/8/3RK3 w - -", 26, "rook behind its passer"},
      // A second rook on d2 (table 4): each rook 4 + 6 + 16 - 8 for the other on the file.
      {"4k3/8/8/3P4/8/8/3R4/3RK3 w - -", 36, "two rooks behind the passer"},
      // Rd8: table 4, half-open file with Black's weak (isolated) d4 +18, tropism 0 to
      // h7, above Black's passer +16, one black weak pawn +3. Ke1 -20, Kh7 -30.
      {"3R4/7k/8/8/3p4/8/8/4K3 w - -", 51, "rook above the enemy passer"},
      // Ra7 and Rh7 on the seventh against the king on e8, a passer on a2, b7-g7 empty:
      // +56 each and +12 for seeing each other; Rh7 also open file 20, tropism 2.
      {"4k3/R6R/8/8/8/8/P7/4K3 w - -", 158, "doubled rooks on the seventh"},
      // Qa7 sees Rh7: +20, tropism (3 x 0) >> 1 - 12 + 12 = 0; Rh7 open 20, tropism 2,
      // seventh without a passer 36, sees the queen 12.
      {"4k3/Q6R/8/8/8/8/8/4K3 w - -", 90, "queen and rook on the seventh"},
      // Kg1 -40 and boxed in by f2 g2 h2 -3; Bf1: 6 squares (3) + table 18 + tropism
      // 8 - 14, alone in the ending with g2 on its colour -5. Ke8 -20.
      {"4k3/8/8/8/8/8/5PPP/5BK1 w - -", -13, "king without escape, lone bishop"},
  };
  for (const TermCase& c : cases) {
    EXPECT_EQ(PieceTerms(c.fen), c.expected) << c.fen << " (" << c.why << ")";
    const std::string mirror = evaltest::Mirror(c.fen);
    EXPECT_EQ(PieceTerms(mirror.c_str(), kBlack), -c.expected) << mirror;
  }
}

TEST(EvaluatePieces, BishopPair) {
  // Inclusion-exclusion over the two bishops (c4 and f4 do not touch each other's
  // diagonals): what is left is the pair bonus.
  struct Case {
    const char* both;
    const char* first;
    const char* second;
    const char* none;
    int bonus;
  };
  const Case cases[] = {
      {"r2qk2r/8/8/8/2B2B2/8/8/R2QK2R w - -", "r2qk2r/8/8/8/2B5/8/8/R2QK2R w - -",
       "r2qk2r/8/8/8/5B2/8/8/R2QK2R w - -", "r2qk2r/8/8/8/8/8/8/R2QK2R w - -", 25},
      {"4k3/8/8/8/2B2B2/8/8/4K3 w - -", "4k3/8/8/8/2B5/8/8/4K3 w - -",
       "4k3/8/8/8/5B2/8/8/4K3 w - -", "4k3/8/8/8/8/8/8/4K3 w - -", 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PieceTerms(c.both) - PieceTerms(c.first) - PieceTerms(c.second) + PieceTerms(c.none),
              c.bonus)
        << c.both;
  }
}

TEST(EvaluateKingSafety, MiddleGameDanger) {
  // White: king g1, no g-pawn (shelter 5), base 1, black bishop on f3 with the queen on
  // (+10): danger 16. Black: base 1 + 4 for White's missing g-pawn: 5.
  // (19 x 5) >> 2 - (22 x 16) >> 2 = 23 - 88.
  LoadAndPrepare("r2q1rk1/5ppp/8/8/8/5b2/5P1P/R2Q1RK1 w - -", kWhite);
  EvaluatePawns(search_state);
  EXPECT_EQ(EvaluateKingSafety(search_state, 1), -65);
  EXPECT_EQ(search_state.eval.white_danger, 16);
  EXPECT_EQ(search_state.eval.black_danger, 5);
}

TEST(EvaluateKingSafety, NoTermBelowMiddleGameWeight) {
  // Queens off, rook and bishop against rook: no king safety at all.
  LoadAndPrepare("r3k3/5ppp/8/8/8/8/5P1P/R1B1K3 w - -", kWhite);
  EvaluatePawns(search_state);
  EXPECT_EQ(EvaluateKingSafety(search_state, 1), 0);
  EXPECT_EQ(search_state.eval.white_danger, 0);
  EXPECT_EQ(search_state.eval.black_danger, 0);
}

TEST(EvaluateKingSafety, SpecialOpponentTerm) {
  const char* fen = "1r2k3/8/8/q7/8/8/8/6K1 w - -";
  for (int root : {kWhite, kBlack}) {
    LoadAndPrepare(fen, root);
    EvaluatePawns(search_state);
    king_safety_switch = 1;
    const int normal = EvaluateKingSafety(search_state, 1);
    king_safety_switch = 0;
    const int special = EvaluateKingSafety(search_state, 1);
    king_safety_switch = 1;
    EXPECT_EQ(special - normal, root == kWhite ? -600 : 0) << "root " << root;
  }
}

int Development(const char* fen, int root, int ply = 1) {
  LoadAndPrepare(fen, root);
  EvaluatePawns(search_state);
  return EvaluateDevelopment(search_state, ply);
}

TEST(EvaluateDevelopment, OpeningCases) {
  struct Case {
    const char* fen;
    int root;
    int expected;
    const char* why;
  };
  const Case cases[] = {
      // 1.d4 d5 2.Nc3: White -6 (c-pawn blocked), -30 / +40 undeveloped minors,
      // -20 / +20 for castling still to come.
      {"rnbqkbnr/ppp1pppp/8/3p4/3P4/2N5/PPP1PPPP/R1BQKBNR b KQkq -", kWhite, 4, "Nc3 blocks c2"},
      // As Black the same set-up does not cost White anything.
      {"rnbqkbnr/ppp1pppp/8/3p4/3P4/2N5/PPP1PPPP/R1BQKBNR b KQkq -", kBlack, 10, "program is Black"},
      // 1.e4 e5 2.Qh5: four minors at home and the queen out: -40 - 12.
      {"rnbqkbnr/pppp1ppp/8/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq -", kWhite, -12, "early queen"},
      // Blocked centre pawn (e2 with a bishop on e3) for the program's White: -12;
      // minors -30 / +40, castling -20 / +20.
      {"rnbqkbnr/pppppppp/8/8/8/4B3/PPPPPPPP/RN1QKBNR b KQkq -", kWhite, -2, "e2 blocked"},
      {"rnbqkbnr/pppppppp/8/8/8/4B3/PPPPPPPP/RN1QKBNR b KQkq -", kBlack, 10, "only the program's pawns"},
  };
  for (const Case& c : cases) EXPECT_EQ(Development(c.fen, c.root), c.expected) << c.fen << " (" << c.why << ")";
}

TEST(EvaluateDevelopment, CastledIntoAWeakShelter) {
  // White castled inside the search (castling value -4 at ply 2) with no h-pawn:
  // own wing -(68 x 5) / 10 = -34 against 0 on the other wing.
  // Minors: -20 White, +40 Black; Black may still castle: +20.
  LoadAndPrepare("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNBQ1RK1 w kq -", kWhite);
  EvaluatePawns(search_state);
  search_state.ply_state[1].castle_white = 3;
  search_state.ply_state[2] = search_state.ply_state[1];
  search_state.ply_state[2].castle_white = -4;
  EXPECT_EQ(EvaluateDevelopment(search_state, 2), 6);
  // Rights lost without castling cost the program's side 40.
  search_state.ply_state[2].castle_white = 0;
  EXPECT_EQ(EvaluateDevelopment(search_state, 2), -20 + 40 - 40 + 20);
}

TEST(EvaluateDevelopment, BlackCastlingInTheSearch) {
  // The program plays White. Black's king side lacks g- and h-pawns: defects 10, so its
  // king-side term is -(20 x 10) / 15 = -13 (w = 1 x 10 + 10, divisor 15 for the
  // opponent). White: no queen on d1 while it may castle -12, may castle -20.
  struct Case {
    const char* fen;
    int black_at_ply;
    int expected;
    const char* why;
  };
  const Case cases[] = {
      // Keeps only the king-side right: that wing is worse by 13; may castle +20; no
      // queen on d8 +12.
      {"r3k2r/pppppp2/8/8/8/8/PPPPPPPP/R3K2R w KQkq -", 1, -12 + 12 - 20 + 13 + 20, "keeps O-O"},
      // Keeps the queen-side right: the wing it keeps is the better one.
      {"r3k2r/pppppp2/8/8/8/8/PPPPPPPP/R3K2R w KQkq -", 2, -12 + 12 - 20 + 20, "keeps O-O-O"},
      // Castled with the king still on e8 (files a-e count as the queen side).
      {"r3k2r/pppppp2/8/8/8/8/PPPPPPPP/R3K2R w KQkq -", -4, -12 - 20, "castled, king on e8"},
      // Castled to g8 in front of the missing pawns.
      {"r4rk1/pppppp2/8/8/8/8/PPPPPPPP/R3K2R w KQ -", -4, -12 - 20 + 13, "castled short"},
      // Lost both rights without castling: +20 against the opponent's side.
      {"r4rk1/pppppp2/8/8/8/8/PPPPPPPP/R3K2R w KQ -", 0, -12 - 20 + 20, "rights lost"},
  };
  for (const Case& c : cases) {
    LoadAndPrepare(c.fen, kWhite);
    EvaluatePawns(search_state);
    search_state.ply_state[1].castle_black = 3;
    search_state.ply_state[2] = search_state.ply_state[1];
    search_state.ply_state[2].castle_black = static_cast<int8_t>(c.black_at_ply);
    EXPECT_EQ(EvaluateDevelopment(search_state, 2), c.expected) << c.fen << " (" << c.why << ")";
  }
}

}  // namespace
}  // namespace tolvak
