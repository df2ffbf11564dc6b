// The evaluation driver: material, drawn and unwinnable material, mating without
// pawns, the lazy exit and the final scaling. Terms are summed from White's view.
#include <cstring>

#include "board/board.h"
#include "board/search_state.h"
#include "eval/eval.h"
#include "eval/eval_internal.h"
#include "eval/eval_tables.h"

namespace tolvak {

using namespace evaltab;

namespace {

// Bishop and knight against king, bishop on dark squares: the defending king's square.
constexpr Table64 kCornerDarkListing = {{
    -20, -15, -10, -5, 5,  10,  15,  20,   //
    -15, -15, -10, -5, 5,  10,  15,  15,   //
    -10, -10, -10, -5, 5,  10,  10,  10,   //
    -5,  -5,  -5,  -5, 5,  5,   5,   5,    //
    5,   5,   5,   5,  -5, -5,  -5,  -5,   //
    10,  10,  10,  5,  -5, -10, -10, -10,  //
    15,  15,  10,  5,  -5, -10, -15, -15,  //
    20,  15,  10,  5,  -5, -10, -15, -20,  //
}};
constexpr Table64 kMateEdgeListing = {{
    28, 26, 24, 22, 22, 24, 26, 28,  //
    26, 16, 14, 12, 12, 14, 16, 26,  //
    24, 14, 4,  2,  2,  4,  14, 24,  //
    22, 12, 2,  0,  0,  2,  12, 22,  //
    22, 12, 2,  0,  0,  2,  12, 22,  //
    24, 14, 4,  2,  2,  4,  14, 24,  //
    26, 16, 14, 12, 12, 14, 16, 26,  //
    28, 26, 24, 22, 22, 24, 26, 28,  //
}};
constexpr Table64 kCornerDark = FromRank8First(kCornerDarkListing);
constexpr Table64 MirrorFiles(const Table64& t) {
  Table64 m{};
  for (int s = 0; s < 64; ++s) m.v[s] = t.v[s ^ 7];
  return m;
}
constexpr Table64 kCornerLight = MirrorFiles(kCornerDark);
constexpr Table64 kMateEdge = FromRank8First(kMateEdgeListing);

constexpr int kMinorImbalance = 100;
constexpr int kTradeDown = 6;
constexpr int kTrappedBishop = 150;
constexpr int kKingsClose = 15;

constexpr Bitboard kRookFiles = kMasks.file[0] | kMasks.file[7];

int CornerValue(Bitboard bishop, int defending_king) {
  const Table64& t = IsDark(HighestSquare(bishop)) ? kCornerDark : kCornerLight;
  return t.v[defending_king];
}

// A bishop on a7/h7 (or a2/h2) that the pawn on b6/g6 shuts in, or that b7-b6 would
// shut in without losing material.
int TrappedBishops(const SearchState& st) {
  const Position& pos = st.pos;
  int t = 0;
  auto shut_in = [&](Bitboard pawns, int blocker, int pawn, int side) {
    if (pawns & Sq(blocker)) return true;
    return (pawns & Sq(pawn)) && pos.board[blocker] == EMPTY &&
           ExchangeScore(st, pawn, blocker, side) >= 0;
  };
  if ((pos.w_bishop & Sq(A7)) && shut_in(pos.b_pawn, B6, B7, kBlack)) t -= kTrappedBishop;
  if ((pos.w_bishop & Sq(H7)) && shut_in(pos.b_pawn, G6, G7, kBlack)) t -= kTrappedBishop;
  if ((pos.b_bishop & Sq(A2)) && shut_in(pos.w_pawn, B3, B2, kWhite)) t += kTrappedBishop;
  if ((pos.b_bishop & Sq(H2)) && shut_in(pos.w_pawn, G3, G2, kWhite)) t += kTrappedBishop;
  return t;
}

}  // namespace

int MaterialDrawCheck(const Position& pos) {
  // Rook pawns against the bare king: the king in front of them holds, unless a bishop
  // covers the queening corner.
  auto rook_pawns_held = [](Bitboard pawns, int pieces, Bitboard bishops, int defender,
                            bool white_pawns, int& result) {
    if (!pawns || (pawns & ~kRookFiles)) return false;
    const Bitboard a_file = pawns & kMasks.file[0];
    const Bitboard h_file = pawns & kMasks.file[7];
    result = 0;
    if (pieces == 3 && bishops) {
      // a dark bishop covers h8 and a1, a light one a8 and h1
      const bool dark = IsDark(HighestSquare(bishops));
      const Bitboard covered = white_pawns == dark ? h_file : a_file;
      if (covered) return true;
    } else if (pieces != 0) {
      return true;
    } else if (a_file && h_file) {
      return true;
    }
    const int p = white_pawns ? HighestSquare(pawns) : LowestSquare(pawns);
    const bool in_front = white_pawns ? Rank(defender) >= Rank(p) : Rank(defender) <= Rank(p);
    if (in_front && FileDistance(defender, p) <= 1) result = 1;
    return true;
  };
  int result = 0;
  if (pos.black_pieces == 0 && !pos.b_pawn &&
      rook_pawns_held(pos.w_pawn, pos.white_pieces, pos.w_bishop, pos.black_king, true, result)) {
    return result;
  }
  if (pos.white_pieces == 0 && !pos.w_pawn &&
      rook_pawns_held(pos.b_pawn, pos.black_pieces, pos.b_bishop, pos.white_king, false, result)) {
    return result;
  }
  if (!pos.w_pawn && !pos.b_pawn) return 1;
  if (!pos.w_pawn && pos.white_pieces < 4) return -1;
  if (!pos.b_pawn && pos.black_pieces < 4) return -2;
  return 0;
}

int EvaluateNoPawns(const Position& pos) {
  if (pos.black_pieces == 0 && pos.white_pieces == 5 && pos.w_bishop) {
    return CornerValue(pos.w_bishop, pos.black_king);
  }
  if (pos.white_pieces == 0 && pos.black_pieces == 5 && pos.b_bishop) {
    return -CornerValue(pos.b_bishop, pos.white_king);
  }
  const int k = 3 - Distance(pos.white_king, pos.black_king);
  if (pos.material_evaluation >= 300) return kKingsClose * k + kMateEdge.v[pos.black_king];
  if (pos.material_evaluation <= -300) return -(kKingsClose * k + kMateEdge.v[pos.white_king]);
  return 0;
}

int ScorePosition(SearchState& st, int ply, int side, int alpha, int beta) {
  const Position& pos = st.pos;
  EvalScratch& sc = st.eval;
  PawnHashEntry& rec = sc.pawn_record;

  // 1. Drawn material ends it here; "cannot win" is applied at the end.
  int cannot_win = 0;
  if (pos.white_pieces <= 4 && pos.black_pieces <= 4) {
    cannot_win = MaterialDrawCheck(pos);
    if (cannot_win == 1) return (side == st.root_side ? st.eval.draw_value : -st.eval.draw_value);
  }

  // 2-3. Material and the minor-piece imbalance.
  const int material = pos.material_evaluation;
  int s = material;
  if (pos.white_minors != pos.black_minors) {
    const int lead = pos.white_minors - pos.black_minors;
    if (pos.white_majors == pos.black_majors || Abs(lead) >= 2) {
      s += lead > 0 ? kMinorImbalance : -kMinorImbalance;
    }
  }

  // 4-5. Pawn structure from the current record, the pawn table or a fresh evaluation.
  sc.all_pawns = pos.w_pawn | pos.b_pawn;
  if (sc.all_pawns) {
    ++st.pawn_probes;
    if (rec.key == PawnRecordKey(st)) {
      ++st.pawn_hits;
      s += rec.score;
    } else {
      s += EvaluatePawns(st);
    }
  } else {
    s += EvaluateNoPawns(pos);
    // Key 0 too: a record left with the old key would be taken for that structure's.
    std::memset(&rec, 0, sizeof rec);
  }

  // 6. Passed pawns, outside passers, races when a side has no pieces left.
  if (rec.white_passed_files | rec.black_passed_files) s += EvaluatePassedPawns(st);
  s += OutsidePasserAdjustment(st);
  if ((pos.white_pieces == 0 && rec.white_passed_files) ||
      (pos.black_pieces == 0 && rec.black_passed_files)) {
    s += EvaluatePawnRaces(st, side);
  }

  // 7. The side ahead trades pieces; the program's own side only when two pawns up.
  if (material >= 100 && pos.black_pieces < 20 && (st.root_side == kBlack || material >= 200)) {
    s += kTradeDown * (20 - pos.black_pieces);
  }
  if (material <= -100 && pos.white_pieces < 20 && (st.root_side == kWhite || material <= -200)) {
    s -= kTradeDown * (20 - pos.white_pieces);
  }

  // 8-10. Trapped bishops, development, king safety.
  s += TrappedBishops(st);
  if (st.eval.opening_phase) s += EvaluateDevelopment(st, ply);
  s += EvaluateKingSafety(st, ply);

  // 11. Lazy exit: the piece terms have never moved a score by more than the margin.
  const int lazy_score = s;
  if (cannot_win == 0) {
    const int v = side == kWhite ? s : -s;
    if (v - st.eval.lazy_margin >= beta) return beta;
    if (v + st.eval.lazy_margin <= alpha) return alpha;
  }
  ++st.eval_count;

  // 12-13. Piece terms, and the margin grows to cover what they added.
  s += EvaluatePieces(st);
  const int moved = Abs(s - lazy_score);
  if (moved > st.eval.lazy_margin) st.eval.lazy_margin = moved;

  // 14. Opposite-coloured bishops draw: halve everything, or the positional part.
  if (pos.white_pieces <= 8 && pos.black_pieces <= 8 && Count(pos.w_bishop) == 1 &&
      Count(pos.b_bishop) == 1 &&
      IsDark(HighestSquare(pos.w_bishop)) != IsDark(HighestSquare(pos.b_bishop))) {
    if (pos.white_pieces == 3 && pos.black_pieces == 3) {
      s >>= 1;
    } else {
      s = material + ((s - material) >> 1);
    }
  }

  // 15. The side that cannot win gets no better than a draw.
  if ((cannot_win == -1 && s > 0) || (cannot_win == -2 && s < 0)) {
    return (side == st.root_side ? st.eval.draw_value : -st.eval.draw_value);
  }
  return side == kWhite ? s : -s;
}

}  // namespace tolvak
