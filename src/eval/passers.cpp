// Passed pawns with the pieces and kings taken into account, outside passers, and the
// races of pawn endings. Not cached: these depend on more than the pawns.
#include "board/search_state.h"
#include "eval/eval.h"
#include "eval/eval_internal.h"
#include "eval/eval_tables.h"

namespace tolvak {

using namespace evaltab;

namespace {

constexpr int kPassedBase[8] = {0, 8, 16, 24, 48, 64, 128, 0};
constexpr int kKingEscort[8] = {0, 0, 0, 0, 12, 60, 100, 0};
constexpr int kPasserVsPieces[20] = {10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1};
constexpr int kOutsidePasser[21] = {80, 50, 50, 50, 45, 42, 40, 40, 36, 36, 32,
                                    32, 28, 28, 24, 24, 20, 20, 16, 16, 12};
constexpr int kConnectedHeld = 120;      // the defender still has pieces or blocks
constexpr int kConnectedStrong = 240;
constexpr int kConnectedUnstoppable = 600;
constexpr int kWon = 600;  // a pawn ending decided by the race
constexpr int kPerMove = 10;

constexpr uint8_t FileBit(int f) { return static_cast<uint8_t>(0x80 >> f); }

int OutsideBonus(int weight) { return kOutsidePasser[Min(Max(weight, 0), 20)]; }

// Two squares on one rank, file or diagonal with nothing between them in `occupied`.
bool SeesAlongLine(int from, int to, Bitboard occupied) {
  if (from == to) return false;
  const int dr = Rank(to) - Rank(from);
  const int df = File(to) - File(from);
  if (dr != 0 && df != 0 && Abs(dr) != Abs(df)) return false;
  const int step = (dr > 0 ? 8 : dr < 0 ? -8 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
  for (int s = from + step; s != to; s += step) {
    if (occupied & Sq(s)) return false;
  }
  return true;
}

// White's (C = 1) or Black's passers, from that side's view.
template <int C>
int PassersOfSide(const Position& pos, uint8_t files) {
  const Bitboard own = C == kWhite ? pos.w_pawn : pos.b_pawn;
  const Bitboard enemy_men = C == kWhite ? pos.black_occupied : pos.white_occupied;
  const int enemy_weight = C == kWhite ? pos.black_pieces : pos.white_pieces;
  const int king = C == kWhite ? pos.white_king : pos.black_king;
  const int enemy_king = C == kWhite ? pos.black_king : pos.white_king;
  const int up = C == kWhite ? 8 : -8;
  auto front = [&](int f) {
    const Bitboard b = own & kMasks.file[f];
    return C == kWhite ? HighestSquare(b) : LowestSquare(b);
  };
  auto advance = [](int s) { return C == kWhite ? Rank(s) : 7 - Rank(s); };
  int score = 0;
  for (int f = 0; f < 8; ++f) {
    if (!(files & FileBit(f)) || !(own & kMasks.file[f])) continue;
    const int p = front(f);
    const int a = advance(p);
    if (enemy_weight < 20) score += kPasserVsPieces[Max(enemy_weight, 0)] * a;
    if (Abs(File(king) - f) == 1 && advance(king) >= a) score += kKingEscort[a];
    if (enemy_men & Sq(p + up)) score -= kPassedBase[a] / 2;
  }
  for (int f = 0; f < 7; ++f) {
    if (!(files & FileBit(f)) || !(files & FileBit(f + 1))) continue;
    if (!(own & kMasks.file[f]) || !(own & kMasks.file[f + 1])) continue;
    const int p1 = front(f);
    const int p2 = front(f + 1);
    if (advance(p1) < 5 || advance(p2) < 5) continue;
    if (enemy_weight > 8 || (enemy_men & (Sq(p1 + up) | Sq(p2 + up)))) {
      score += kConnectedHeld;
    } else if (enemy_weight > 5) {
      score += kConnectedStrong;
    } else if ((kMasks.catch_zone[C][p1] & Sq(enemy_king)) &&
               (kMasks.catch_zone[C][p2] & Sq(enemy_king))) {
      score += kConnectedStrong;
    } else {
      score += kConnectedUnstoppable;
    }
  }
  return score;
}

// Rook against rook with one pawn: drawn when the defender's king blocks the pawn or the
// pawn's own king is not close enough to help.
bool SinglePawnRookEndingHeld(const Position& pos) {
  if (pos.white_pieces != 5 || pos.black_pieces != 5) return false;
  if (Count(pos.w_rook) != 1 || Count(pos.b_rook) != 1) return false;
  if (pos.white_pawns == 1 && pos.black_pawns == 0) {
    const int p = HighestSquare(pos.w_pawn);
    const int d = pos.black_king, k = pos.white_king;
    return (FileDistance(d, p) <= 1 && Rank(d) > Rank(p)) || FileDistance(k, p) > 1 ||
           Rank(k) < Rank(p);
  }
  if (pos.black_pawns == 1 && pos.white_pawns == 0) {
    const int p = LowestSquare(pos.b_pawn);
    const int d = pos.white_king, k = pos.black_king;
    return (FileDistance(d, p) <= 1 && Rank(d) < Rank(p)) || FileDistance(k, p) > 1 ||
           Rank(k) > Rank(p);
  }
  return false;
}

// King and pawns against the bare king: 1 when the pawns' side wins by the king's
// position in front of its most advanced pawn. C is the side with the pawns.
template <int C>
bool KingInFrontWins(const Position& pos, int side) {
  const Bitboard own = C == kWhite ? pos.w_pawn : pos.b_pawn;
  // The most advanced rank; of two pawns there the one nearer the a-file, for both
  // colours alike so that a position and its mirror agree.
  const int front_rank = Rank(C == kWhite ? HighestSquare(own) : LowestSquare(own));
  const int p = LowestSquare(own & kMasks.rank[front_rank]);
  const int K = C == kWhite ? pos.white_king : pos.black_king;
  const int k = C == kWhite ? pos.black_king : pos.white_king;
  auto rel = [](int s) { return C == kWhite ? Rank(s) : 7 - Rank(s); };
  auto to_last = [&](int s) { return 7 - rel(s); };  // ranks left to the promotion rank
  if (rel(K) <= rel(p)) return false;
  if (File(p) == 0) {
    return File(K) == 1 && Max(to_last(K), File(K)) < Max(to_last(k), File(k));
  }
  if (File(p) == 7) {
    return File(K) == 6 && Max(to_last(K), 7 - File(K)) < Max(to_last(k), 7 - File(k));
  }
  const int t = Distance(K, p);
  if (Distance(k, p) >= t && (rel(K) - rel(p) >= 2 || rel(K) == 5)) return true;
  return rel(K) - rel(p) == 1 && KingHasOpposition(side == C, K, k);
}

struct Runner {
  int moves = 8;  // 8 = none
  int queening_square = kNoSquare;
  int pawn_square = kNoSquare;
};

// The fastest pawn of side C that the enemy king (C's opponent has no pieces) cannot
// catch by the rule of the square.
template <int C>
Runner FastestRunner(const Position& pos, uint8_t files, int side) {
  const Bitboard own = C == kWhite ? pos.w_pawn : pos.b_pawn;
  const int own_king = C == kWhite ? pos.white_king : pos.black_king;
  const int enemy_king = C == kWhite ? pos.black_king : pos.white_king;
  Runner best;
  for (int f = 0; f < 8; ++f) {
    if (!(files & FileBit(f)) || !(own & kMasks.file[f])) continue;
    const Bitboard on_file = own & kMasks.file[f];
    const int p = C == kWhite ? HighestSquare(on_file) : LowestSquare(on_file);
    const int to_go = C == kWhite ? 7 - Rank(p) : Rank(p);
    const bool double_step = C == kWhite ? Rank(p) == 1 : Rank(p) == 6;
    const int queening = SquareOf(C == kWhite ? 7 : 0, f);
    const int needed = to_go - (double_step ? 1 : 0);
    // Rule of the square: with the pawn to move the king must already stand within
    // `needed` steps of the queening square; to move itself, it may be one step further.
    const int reach = needed + (side == C ? 0 : 1);
    if (Distance(enemy_king, queening) <= reach) continue;
    int moves = needed;
    if (kMasks.file_ahead[C][p] & Sq(own_king)) {
      if (f == 0 || f == 7) continue;  // the own king can never leave the corner path in time
      ++moves;
    }
    if (moves < best.moves) best = {moves, queening, p};
  }
  return best;
}

}  // namespace

bool KingHasOpposition(bool attacker_to_move, int attacker_king, int defender_king) {
  int r = Abs(Rank(attacker_king) - Rank(defender_king));
  int f = Abs(File(attacker_king) - File(defender_king));
  if (r <= 1) return true;
  if (attacker_to_move) {
    if (r < 3) {
      --f;
    } else {
      --r;
    }
  }
  return r == 2 && (f == 2 || f == 0);
}

int EvaluatePassedPawns(SearchState& st) {
  const Position& pos = st.pos;
  const PawnHashEntry& rec = st.eval.pawn_record;
  const int score = PassersOfSide<kWhite>(pos, rec.white_passed_files) -
                    PassersOfSide<kBlack>(pos, rec.black_passed_files);
  if (SinglePawnRookEndingHeld(pos)) return 0;
  return score;
}

int OutsidePasserAdjustment(const SearchState& st) {
  const uint8_t flags = st.eval.pawn_record.outside_passer_flags;
  int score = 0;
  if (flags & 1) score += OutsideBonus(st.pos.black_pieces);
  if (flags & 2) score -= OutsideBonus(st.pos.white_pieces);
  return score;
}

int EvaluatePawnRaces(SearchState& st, int side) {
  const Position& pos = st.pos;
  const PawnHashEntry& rec = st.eval.pawn_record;
  if (pos.white_pieces == 0 && pos.black_pieces == 0) {
    if (pos.w_pawn && !pos.b_pawn && KingInFrontWins<kWhite>(pos, side)) return kWon;
    if (pos.b_pawn && !pos.w_pawn && KingInFrontWins<kBlack>(pos, side)) return -kWon;
  }
  Runner black, white;
  if (pos.white_pieces == 0) black = FastestRunner<kBlack>(pos, rec.black_passed_files, side);
  if (pos.black_pieces == 0) white = FastestRunner<kWhite>(pos, rec.white_passed_files, side);
  int d = white.moves;
  int b = black.moves;
  if (d == 8 && b == 8) return 0;
  if (b == 8) return kWon + kPerMove * d;
  if (d == 8) return -(kWon + kPerMove * b);
  if (side == kBlack) --b;
  if (d < b) return kWon + kPerMove * d;
  if (b < d - 1) return -(kWon + kPerMove * b);
  // Both queen within a move of each other: does the first new queen check, or win
  // the other's promotion square?
  Bitboard occupied = pos.white_occupied | pos.black_occupied;
  occupied &= ~(Sq(white.pawn_square) | Sq(black.pawn_square));
  occupied |= Sq(white.queening_square) | Sq(black.queening_square);
  const int e = white.queening_square;
  const int q = black.queening_square;
  if (d == b) {
    const bool check = SeesAlongLine(e, pos.black_king, occupied);
    const bool wins_square = SeesAlongLine(e, q, occupied) && Distance(pos.black_king, q) > 1;
    return check || wins_square ? kWon + kPerMove * d : 0;
  }
  if (d == b + 1) {
    const bool check = SeesAlongLine(q, pos.white_king, occupied);
    const bool hits_square = SeesAlongLine(q, e, occupied);
    const bool guarded = Distance(pos.white_king, e) <= 1;
    return (check || hits_square) && !guarded ? -(kWon + kPerMove * b) : 0;
  }
  return 0;
}

}  // namespace tolvak
