// The driver: drawn and unwinnable material, mating without pawns, the lazy exit and
// the scaling of opposite-coloured bishops.
#include <gtest/gtest.h>

#include "eval/eval.h"
#include "eval_test_util.h"
#include "search/draw.h"

namespace tolvak {
namespace {

using evaltest::Load;
using evaltest::LoadAndPrepare;

struct DrawCheckCase {
  const char* fen;
  int expected;
  const char* why;
};

TEST(MaterialDrawCheck, KnownMaterial) {
  const DrawCheckCase cases[] = {
      {"8/8/8/4k3/8/8/8/4KN2 w - -", 1, "king and knight"},
      {"8/8/8/4k3/8/8/8/4KB2 w - -", 1, "king and bishop"},
      {"8/8/4n3/4k3/8/8/8/4KB2 w - -", 1, "minor against minor"},
      {"8/8/8/4k3/8/8/8/3NKN2 w - -", 1, "two knights"},
      {"7k/8/7P/8/8/8/8/4KB2 w - -", 1, "light bishop, h-pawn, king on h8"},
      {"6k1/8/7P/8/8/8/8/4KB2 w - -", 1, "light bishop, h-pawn, king on g8"},
      {"7k/8/7P/8/8/8/8/2B1K3 w - -", 0, "dark bishop covers h8"},
      {"5k2/8/7P/8/8/8/8/4KB2 w - -", 0, "king two files away"},
      {"8/8/7P/8/7k/8/8/4KB2 w - -", 0, "king behind the pawn"},
      {"k7/8/P7/8/8/8/8/4K3 w - -", 1, "a-pawn, king in the corner"},
      {"k7/8/P6P/8/8/8/8/4K3 w - -", 0, "pawns on both rook files"},
      {"4k3/8/8/8/8/p7/8/K7 b - -", 1, "black a-pawn, white king in the corner"},
      {"5b2/4k3/8/8/8/p7/8/K7 b - -", 0, "dark black bishop covers a1"},
      {"2b1k3/8/8/8/8/p7/8/K7 b - -", 1, "light black bishop does not cover a1"},
      {"4k3/4p3/8/8/8/8/8/4KB2 w - -", -1, "bishop alone cannot win"},
      {"4kb2/8/8/8/8/8/4P3/4K3 w - -", -2, "black bishop alone cannot win"},
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", -2, "bare black king cannot win"},
      // A rook pawn against king and pawn is not the bare-king case.
      {"k7/4p3/P7/8/8/8/8/4K3 w - -", 0, "defender still has a pawn"},
  };
  for (const DrawCheckCase& c : cases) {
    Load(c.fen);
    EXPECT_EQ(MaterialDrawCheck(search_state.pos), c.expected) << c.fen << " (" << c.why << ")";
  }
}

struct NoPawnCase {
  const char* fen;
  int expected;
};

TEST(EvaluateNoPawns, CornersAndEdges) {
  const NoPawnCase cases[] = {
      // Dark-squared bishop on e3: a1 and h8 are the mating corners.
      {"8/8/8/8/3K4/3NB3/8/k7 w - -", 20},
      {"7k/8/8/8/3K4/3NB3/8/8 w - -", 20},
      {"k7/8/8/8/3K4/3NB3/8/8 w - -", -20},
      {"8/8/8/8/3K4/3NB3/8/7k w - -", -20},
      {"8/8/4k3/8/3K4/3NB3/8/8 w - -", 5},
      // Light-squared bishop on e2: a8 and h1.
      {"k7/8/8/8/3K4/3N4/4B3/8 w - -", 20},
      {"8/8/8/8/3K4/3N4/4B3/7k w - -", 20},
      {"8/8/8/8/3K4/3N4/4B3/k7 w - -", -20},
      // Black has bishop and knight: the white king's square, negated.
      {"1nb1k3/8/8/8/8/8/8/K7 w - -", 20},
      {"1nb1k3/8/8/8/8/8/8/7K w - -", -20},
      // Rook against king: kings close and the bare king on the edge.
      {"4k3/8/8/8/8/8/8/4K2R w - -", -38},
      {"4k3/8/4K3/8/8/8/8/7R w - -", 37},
      {"4k2r/8/8/8/8/8/8/4K3 b - -", 38},
      // Less than a minor piece ahead: nothing.
      {"4k3/8/8/8/8/8/8/4KR1n w - -", 0},
  };
  for (const NoPawnCase& c : cases) {
    Load(c.fen);
    EXPECT_EQ(EvaluateNoPawns(search_state.pos), c.expected) << c.fen;
  }
}

TEST(ScorePosition, DrawnMaterialIsTheDrawScoreWhateverTheWindow) {
  const char* drawn[] = {
      "8/8/8/4k3/8/8/8/4KN2 w - -", "8/8/8/4k3/8/8/8/4KB2 w - -",
      "8/8/4n3/4k3/8/8/8/4KB2 w - -", "8/8/8/4k3/8/8/8/3NKN2 w - -",
      "7k/8/7P/8/8/8/8/4KB2 w - -", "6k1/8/7P/8/8/8/8/4KB2 w - -",
  };
  const int windows[][2] = {{-32769, 32769}, {-5, 5}, {1000, 1001}, {-1001, -1000}};
  for (const char* fen : drawn) {
    for (int root : {kWhite, kBlack}) {
      LoadAndPrepare(fen, root);
      for (int side : {kWhite, kBlack}) {
        for (const auto& w : windows) {
          const uint32_t evals = search_state.eval_count;
          EXPECT_EQ(ScorePosition(search_state, 1, side, w[0], w[1]), DrawValue(search_state, side == root))
              << fen << " side " << side << " root " << root << " window " << w[0];
          EXPECT_EQ(search_state.eval_count, evals);
        }
      }
    }
  }
}

TEST(ScorePosition, DarkBishopWithHPawnIsEvaluatedNormally) {
  LoadAndPrepare("7k/8/7P/8/8/8/8/2B1K3 w - -", kWhite);
  const int v = ScorePosition(search_state, 1, kWhite, -99999, 99999);
  EXPECT_GT(v, 300);  // a bishop and a pawn up, nowhere near a draw score
}

TEST(ScorePosition, UnwinnableSideGetsAtMostTheDrawScore) {
  // Bishop against one pawn: White is ahead but cannot win.
  LoadAndPrepare("4k3/4p3/8/8/8/8/8/4KB2 w - -", kWhite);
  EXPECT_EQ(ScorePosition(search_state, 1, kWhite, -99999, 99999), DrawValue(search_state, true));
  EXPECT_EQ(ScorePosition(search_state, 1, kBlack, -99999, 99999), DrawValue(search_state, false));
  // Against four pawns White is behind: the score stays.
  LoadAndPrepare("4k3/pppp4/8/8/8/8/8/4KB2 w - -", kWhite);
  const int v = ScorePosition(search_state, 1, kWhite, -99999, 99999);
  EXPECT_LT(v, 0);
  EXPECT_NE(v, DrawValue(search_state, true));
}

TEST(ScorePosition, LazyExitReturnsTheBoundWithoutCounting) {
  const char* fen = "4k3/pppppppp/8/8/8/8/PPPPPPPP/3QK3 w - -";  // a queen up
  LoadAndPrepare(fen, kWhite);
  uint32_t evals = search_state.eval_count;
  EXPECT_EQ(ScorePosition(search_state, 1, kWhite, -50, 50), 50);
  EXPECT_EQ(ScorePosition(search_state, 1, kBlack, -50, 50), -50);
  EXPECT_EQ(search_state.eval_count, evals);
  // Inside the window the evaluation is counted once.
  const int full = ScorePosition(search_state, 1, kWhite, -32769, 32769);
  EXPECT_GT(full, 800);
  EXPECT_EQ(search_state.eval_count, evals + 1);
  // Far below the window from Black's side: alpha exactly.
  evals = search_state.eval_count;
  EXPECT_EQ(ScorePosition(search_state, 1, kBlack, 2000, 2001), 2000);
  EXPECT_EQ(search_state.eval_count, evals);
}

// Sum of the terms before the scaling, added up here independently of the driver.
int UnscaledScore() {
  SearchWorker& st = search_state;
  const Position& pos = st.pos;
  st.eval.all_pawns = pos.w_pawn | pos.b_pawn;
  int s = pos.material_evaluation;
  s += EvaluatePawns(st);
  if (st.eval.pawn_record.white_passed_files | st.eval.pawn_record.black_passed_files) {
    s += EvaluatePassedPawns(st);
  }
  s += OutsidePasserAdjustment(st);
  const int m = pos.material_evaluation;
  if (m >= 100 && pos.black_pieces < 20 && (search_state.root_side == kBlack || m >= 200)) s += 6 * (20 - pos.black_pieces);
  if (m <= -100 && pos.white_pieces < 20 && (search_state.root_side == kWhite || m <= -200)) s -= 6 * (20 - pos.white_pieces);
  s += EvaluateKingSafety(st, 1);
  s += EvaluatePieces(st);
  return s;
}

TEST(ScorePosition, OppositeBishopsHalveTheScore) {
  // Only the bishops and pawns: everything is halved.
  LoadAndPrepare("4k3/5b2/3p4/8/4P3/2B5/3P4/4K3 w - -", kWhite);
  const int unscaled = UnscaledScore();
  std::memset(&search_state.eval.pawn_record, 0, sizeof search_state.eval.pawn_record);
  EXPECT_EQ(ScorePosition(search_state, 1, kWhite, -99999, 99999), unscaled >> 1);
  // With a knight each, only the part above material is halved.
  LoadAndPrepare("4k3/5b2/3p2n1/8/4P3/2B2N2/3P4/4K3 w - -", kWhite);
  const int with_knights = UnscaledScore();
  const int m = search_state.pos.material_evaluation;
  std::memset(&search_state.eval.pawn_record, 0, sizeof search_state.eval.pawn_record);
  EXPECT_EQ(ScorePosition(search_state, 1, kWhite, -99999, 99999), m + ((with_knights - m) >> 1));
  // Bishops on squares of one colour: no scaling.
  LoadAndPrepare("4k3/4b3/3p4/8/4P3/2B5/3P4/4K3 w - -", kWhite);
  const int same = UnscaledScore();
  std::memset(&search_state.eval.pawn_record, 0, sizeof search_state.eval.pawn_record);
  EXPECT_EQ(ScorePosition(search_state, 1, kWhite, -99999, 99999), same);
}

struct TrapCase {
  const char* fen;
  int trap;  // expected trapped-bishop term
};

TEST(ScorePosition, TrappedBishops) {
  // The bishop itself hits b6 (g6), so the pawn step is safe only when defended.
  const TrapCase cases[] = {
      {"4k3/Bpp5/8/8/8/8/8/R3K3 w - -", -150},   // b7-b6 with c7 behind it
      {"4k3/B7/1p6/8/8/8/8/R3K3 w - -", -150},   // already shut in
      {"4k3/Bp6/8/8/8/8/8/R3K3 w - -", 0},       // b6 would hang to the bishop
      {"4k3/Bpp5/8/P7/8/8/8/R3K3 w - -", 0},     // the a5 pawn wins b6 as well
      {"4k3/5ppB/8/8/8/8/8/R3K3 w - -", -150},   // h7 and g7-g6 with f7
      {"4k3/6pB/8/8/8/8/8/R3K3 w - -", 0},
      {"r3k3/8/8/8/8/8/bPP5/4K3 b - -", 150},    // Black's bishop on a2
      {"r3k3/8/8/8/8/6P1/7b/4K3 b - -", 150},    // on h2 behind g3
  };
  for (const TrapCase& c : cases) {
    LoadAndPrepare(c.fen, kWhite);
    const int unscaled = UnscaledScore();
    std::memset(&search_state.eval.pawn_record, 0, sizeof search_state.eval.pawn_record);
    EXPECT_EQ(ScorePosition(search_state, 1, kWhite, -99999, 99999), unscaled + c.trap) << c.fen;
  }
}

}  // namespace
}  // namespace tolvak

namespace tolvak {
namespace {

TEST(ScorePosition, LazyMarginGrowsToWhatThePieceTermsAdd) {
  // Two rooks on the seventh, a queen and a bishop pair against a bare king: the piece
  // loop adds far more than the starting margin of 100.
  const char* fen = "6k1/1R3R2/8/8/8/2BB4/8/3QK3 w - -";
  LoadAndPrepare(fen, kWhite);
  search_state.eval.all_pawns = 0;
  EvaluateKingSafety(search_state, 1);
  const int pieces = EvaluatePieces(search_state);
  ASSERT_GT(pieces, 100);
  search_state.eval.lazy_margin = 100;
  std::memset(&search_state.eval.pawn_record, 0, sizeof search_state.eval.pawn_record);
  const int full = ScorePosition(search_state, 1, kWhite, -99999, 99999);
  EXPECT_EQ(search_state.eval.lazy_margin, pieces);
  // The exit now uses the grown margin: the score before the piece terms minus the
  // margin is the highest beta that is returned as it is.
  const int lazy = full - pieces;
  const int margin = search_state.eval.lazy_margin;
  EXPECT_EQ(ScorePosition(search_state, 1, kWhite, lazy - margin - 10, lazy - margin), lazy - margin);
  EXPECT_EQ(ScorePosition(search_state, 1, kWhite, lazy - margin - 10, lazy - margin + 1), full);
  // A new set-up starts again at 100; a smaller move of the score never shrinks it.
  LoadAndPrepare("4k3/8/8/8/8/8/8/3QK3 w - -", kWhite);
  EXPECT_EQ(search_state.eval.lazy_margin, 100);
  search_state.eval.lazy_margin = margin;
  ScorePosition(search_state, 1, kWhite, -99999, 99999);
  EXPECT_EQ(search_state.eval.lazy_margin, margin);
  search_state.eval.lazy_margin = 100;
}

}  // namespace
}  // namespace tolvak
