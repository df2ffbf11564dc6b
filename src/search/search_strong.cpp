// The strong profile's interior search and quiescence: the same board, evaluation, table
// and worker as the classic search, with the pruning and reductions that let it reach
// deeper in the same time (late move reductions, reverse futility, futility and
// late-move pruning, a depth-dependent null move with verification, exchange pruning,
// history and counter-move ordering). Kept apart from search.cpp so that the classic
// search stays as it is, node for node and in speed.
#include <cmath>

#include "board/board.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/node_common.h"
#include "search/search.h"
#include "search/time_control.h"

namespace tolvak {

namespace {

constexpr int kNoEval = -kInfinity;
constexpr int kHistoryLimit = 16384;
constexpr int kTableMoveKey = 1 << 30;
constexpr int kGoodCaptureKey = 1 << 28;
constexpr int kKillerKey = 1 << 27;
constexpr int kCounterKey = kKillerKey - 2;
constexpr int kBadCaptureKey = -(1 << 28);
constexpr int kMateThreatScore = -32738;
constexpr int kQuiesceDeltaMargin = 200;

bool Enabled(int feature) { return (strong_features & feature) != 0; }

// Late-move reductions in plies by depth and move number, from the usual product of logarithms.
struct ReductionTable {
  int8_t r[64][64];
  ReductionTable() {
    for (int d = 0; d < 64; ++d)
      for (int m = 0; m < 64; ++m)
        r[d][m] = d && m ? static_cast<int8_t>(0.75 + std::log(d) * std::log(m) / 2.25) : 0;
  }
};
const ReductionTable kReductions;

inline bool IsQuiet(Move m) { return !MoveCaptured(m) && !MovePromote(m); }
inline int Plies(int depth) { return depth / PLY_UNITS; }

// History with gravity: entries stay within +-kHistoryLimit however long the search.
inline void AgeEntry(int16_t& entry, int bonus) {
  const int v = entry + bonus - entry * (bonus < 0 ? -bonus : bonus) / kHistoryLimit;
  entry = static_cast<int16_t>(v);
}

inline int HistoryBonus(int plies) { return plies >= 12 ? 1600 : plies * plies * 8 + 16; }

// The key of a move for the picker: table move, captures that do not lose material by
// victim and then attacker, killers, the counter move, quiet moves by history, losing
// captures last.
int32_t MoveKey(SearchWorker& st, int ply, int side, Move m, Move counter) {
  if (m == st.table_move[ply]) return kTableMoveKey;
  const int victim = piece_values[MoveCaptured(m)];
  if (MoveCaptured(m) || MovePromote(m) == QUEEN) {
    const int mover = piece_values[MovePiece(m)];
    const int order = victim * 8 + piece_values[MovePromote(m)] * 8 - MovePiece(m);
    if (mover <= victim || ExchangeScore(st, MoveFrom(m), MoveTo(m), side) >= 0) return kGoodCaptureKey + order;
    return kBadCaptureKey + order;
  }
  if (MovePromote(m)) return kBadCaptureKey - 1000;  // under-promotions after everything
  if (m == st.first_killer[ply]) return kKillerKey;
  if (m == st.second_killer[ply]) return kKillerKey - 1;
  if (m == counter) return kCounterKey;
  return st.strong_history[side][m & 4095];
}

// The best remaining move of [next, last) swapped to next.
inline Move PickNext(SearchWorker& st, Move* next, Move* last) {
  int32_t* keys = st.strong_keys;
  const auto at = [&](Move* p) -> int32_t& { return keys[p - st.move_list]; };
  Move* best = next;
  for (Move* p = next + 1; p < last; ++p)
    if (at(p) > at(best)) best = p;
  if (best != next) {
    const Move m = *best;
    *best = *next;
    *next = m;
    const int32_t k = at(best);
    at(best) = at(next);
    at(next) = k;
  }
  return *next;
}

// Cut-off by a quiet move: it becomes a killer and the counter of the previous move, it
// gains history and the quiet moves searched before it lose some.
void RewardQuiet(SearchWorker& st, int ply, int side, int plies, Move move, const Move* tried, int tried_count) {
  if (st.first_killer[ply] != move) {
    st.second_killer[ply] = st.first_killer[ply];
    st.first_killer[ply] = move;
  }
  const Move previous = st.ply_move[ply - 1];
  if (previous) st.counter_moves[side][previous & 4095] = move;
  const int bonus = HistoryBonus(plies);
  AgeEntry(st.strong_history[side][move & 4095], bonus);
  for (int i = 0; i < tried_count; ++i)
    if (tried[i] != move) AgeEntry(st.strong_history[side][tried[i] & 4095], -bonus);
}

inline int Child(SearchWorker& st, int alpha, int beta, int side, int depth, int ply, int do_null) {
  return depth >= PLY_UNITS ? StrongSearch(st, alpha, beta, side, depth, ply, do_null)
                            : StrongQuiesce(st, alpha, beta, side, ply);
}

}  // namespace

int strong_features = kStrongAll;

void AgeStrongHistory(SearchWorker& st) {
  for (auto& side : st.strong_history)
    for (int16_t& entry : side) entry = static_cast<int16_t>(entry / 2);
}

int StrongSearch(SearchWorker& st, int alpha, int beta, int side, int depth, int ply, int do_null) {
  Position& pos = st.pos;
  // 1. Count the node; poll input and the clock.
  if (NodeEndsSearch(st, ply)) return 0;
  if (ply > kPlyCutoff) return beta;
  const bool pv_node = beta - alpha > 1;

  // 2. Repetition, fifty moves, bare minors.
  int ended = 0;
  if (RepetitionEndsNode(st, ply, side, alpha, beta, &ended)) return ended;

  // 3. Transposition table: bounds cut only off the principal variation, whose line the
  // search wants whole.
  int threat = 0;
  {
    int a = alpha, b = beta;
    const int probe = TableProbe(st, ply, depth, side, &a, &b, &threat);
    if (!pv_node) {
      if (probe == kProbeLower) return b;
      if (probe == kProbeUpper) return a;
      if (probe == kProbeExact) {
        if (a < beta) EndLine(st, ply, 1);
        return a;
      }
    }
    if (probe == kProbeAvoidNull) do_null = 0;
  }

  // 4. Endgame tablebases.
  if (TablebaseEndsNode(st, ply, side, beta, &ended)) return ended;

  // 5. Prepare the ply.
  if (MoveListFull(st, ply)) return ScorePosition(st, ply, side, alpha, beta);
  const bool in_check = st.ply_in_check[ply] != 0;
  st.ply_in_check[ply + 1] = 0;
  st.extension_flags[ply + 1] = 0;
  st.list_end[ply] = st.list_end[ply - 1];
  int plies = Plies(depth);

  // 6. Static evaluation and whether it rose since this side's last move.
  const int eval = in_check ? kNoEval : ScorePosition(st, ply, side, -kInfinity, kInfinity);
  st.static_eval[ply] = eval;
  const bool improving = !in_check && ply >= 3 && st.static_eval[ply - 2] != kNoEval && eval > st.static_eval[ply - 2];
  const bool no_mate_bounds = alpha > -kMateThreshold && beta < kMateThreshold;

  if (!pv_node && !in_check && no_mate_bounds) {
    // 6.1 Reverse futility: far enough above beta that a quiet move will not bring it back.
    if (Enabled(kStrongReverseFutility) && plies <= 7 && eval - (80 * plies - (improving ? 40 : 0)) >= beta)
      return eval;

    // 6.2 Razoring: far below alpha at the horizon, ask the captures.
    if (Enabled(kStrongRazoring) && plies <= 2 && eval + 250 * plies < alpha) {
      const int v = StrongQuiesce(st, alpha - 1, alpha, side, ply);
      if (st.search_aborted) return 0;
      if (v < alpha) return v;
    }

    // 6.3 Null move with a reduction growing with depth and the margin above beta; a
    // deep one is verified by a reduced search without it (zugzwang).
    const int weight = side == kWhite ? pos.white_pieces : pos.black_pieces;
    if (do_null && weight > 2 && eval >= beta && plies >= 2) {
      st.ply_move[ply] = 0;
      st.ply_phase[ply] = 0;
      const uint64_t saved_key = MakeNullMove(st, ply);
      const int extra = (eval - beta) / 200;
      const int r = Enabled(kStrongNullDepth) ? 3 + plies / 4 + (extra < 3 ? extra : 3) : 3;
      st.static_eval[ply + 1] = kNoEval;
      int value = -Child(st, -beta, 1 - beta, Flip(side), depth - r * PLY_UNITS, ply + 1, 0);
      pos.hash_key = saved_key;
      if (st.search_aborted) return 0;
      if (value >= beta) {
        if (value > kMateThreshold) value = beta;
        if (plies < 10 || !Enabled(kStrongNullVerify)) {
          TableStoreFailHigh(st, ply, depth, side, value, threat);
          return value;
        }
        const int v = StrongSearch(st, beta - 1, beta, side, depth - r * PLY_UNITS, ply, 0);
        if (st.search_aborted) return 0;
        if (v >= beta) return v;
        st.list_end[ply] = st.list_end[ply - 1];
        st.ply_in_check[ply + 1] = 0;
        st.extension_flags[ply + 1] = 0;
      } else if (value < kMateThreatScore) {
        threat = 1;
      }
    }
  }

  // 7. Without a table move the ordering is poor: search a ply less.
  if (Enabled(kStrongIir) && st.table_move[ply] == 0 && plies >= 4) {
    depth -= PLY_UNITS;
    plies -= 1;
  }

  // 8. Every move at once, keyed for the picker.
  Move* first = st.list_end[ply - 1];
  Move* last = in_check ? GenEvasions(st, ply, side, first)
                        : GenNonCaptures(st, ply, side, GenCaptures(st, ply, side, first));
  st.list_end[ply] = last;
  const Move previous = st.ply_move[ply - 1];
  const Move counter = previous && Enabled(kStrongCounter) ? st.counter_moves[side][previous & 4095] : 0;
  for (Move* p = first; p < last; ++p) st.strong_keys[p - st.move_list] = MoveKey(st, ply, side, *p, counter);

  // 9. The move loop.
  const int entry_alpha = alpha;
  int best = -kInfinity;
  int searched = 0;
  int quiets_tried = 0;  // searched or pruned, for late-move pruning
  int quiet_count = 0;   // the searched ones kept in quiets[], whose history a cut-off lowers
  Move quiets[64];
  const int late_move_limit = (3 + plies * plies) / (improving ? 1 : 2);
  for (Move* next = first; next < last; ++next) {
    const Move move = PickNext(st, next, last);
    const int32_t key = st.strong_keys[next - st.move_list];
    const bool quiet = IsQuiet(move);
    st.ply_move[ply] = move;
    st.ply_phase[ply] = PHASE_REST;
    st.extension_flags[ply] &= kExtCheck;

    // 9.1 Losing captures and quiet moves are pruned near the horizon once a move has
    // kept the node from being mated, and not while a mate is in the window (a shorter
    // mate is found by its quiet moves).
    const bool prunable = !pv_node && !in_check && no_mate_bounds && best > -kMateThreshold && searched > 0;
    const bool late_quiet = prunable && quiet && key < kCounterKey && plies <= 8;
    int exchange = 0;
    if (prunable && Enabled(kStrongSeePruning) && plies <= 6 && (quiet || key < kGoodCaptureKey))
      exchange = ExchangeScore(st, MoveFrom(move), MoveTo(move), side);

    // 9.2 Make it; moves that leave the king attacked are skipped, and so are the pruned
    // ones unless they give check (the quiet mates of the endings are checks).
    DoMove(st, ply, move, side);
    if (InCheck(st, side)) {
      UndoMove(st, ply, move, side);
      continue;
    }
    const bool gives_check = InCheck(st, Flip(side)) != 0;
    if (!gives_check &&
        ((late_quiet && Enabled(kStrongLateMovePruning) && quiets_tried >= late_move_limit) ||
         (late_quiet && Enabled(kStrongFutility) && plies <= 6 && eval + 100 + 90 * plies <= alpha) ||
         exchange < (quiet ? -60 : -110) * plies)) {
      UndoMove(st, ply, move, side);
      if (quiet) ++quiets_tried;
      continue;
    }
    st.ply_in_check[ply + 1] = gives_check ? 1 : 0;
    st.extension_flags[ply + 1] = gives_check ? kExtCheck : 0;
    st.static_eval[ply + 1] = kNoEval;

    // 9.3 A check that does not lose material extends, within twice the iteration's depth.
    int new_depth = depth - PLY_UNITS;
    if (gives_check && Enabled(kStrongCheckExtension) && ply < 2 * st.current_iteration &&
        HangingValue(st, MoveTo(move), Flip(side)) <= 0) {
      ++st.check_ext_count;
      new_depth += PLY_UNITS;
    }

    // 9.4 Late quiet moves are searched shallower first, except while a shorter mate is
    // sought (the quiet moves of a mating net are late in the list).
    int value;
    if (searched == 0) {
      value = -Child(st, -beta, -alpha, Flip(side), new_depth, ply + 1, 1);
    } else {
      int r = 0;
      if (Enabled(kStrongLmr) && plies >= 3 && searched >= 2 && quiet && !in_check && no_mate_bounds) {
        r = kReductions.r[plies < 63 ? plies : 63][searched < 63 ? searched : 63];
        if (pv_node) --r;
        if (!improving) ++r;
        if (gives_check || key >= kCounterKey) --r;
        else r -= key / 4096;
        if (r < 0) r = 0;
        if (r > plies - 2) r = plies - 2 > 0 ? plies - 2 : 0;
      }
      value = -Child(st, -alpha - 1, -alpha, Flip(side), new_depth - r * PLY_UNITS, ply + 1, 1);
      if (!st.search_aborted && r > 0 && value > alpha)
        value = -Child(st, -alpha - 1, -alpha, Flip(side), new_depth, ply + 1, 1);
      if (!st.search_aborted && value > alpha && value < beta)
        value = -Child(st, -beta, -alpha, Flip(side), new_depth, ply + 1, 1);
    }
    UndoMove(st, ply, move, side);
    if (st.search_aborted) return 0;
    ++searched;
    if (value > best) best = value;

    // 9.5 Cut-off or a new best.
    if (value > alpha) {
      if (value >= beta) {
        if (quiet) RewardQuiet(st, ply, side, plies, move, quiets, quiet_count);
        TableStoreFailHigh(st, ply, depth, side, value, threat);
        ++st.fail_highs;
        if (searched == 1) ++st.first_move_fail_highs;
        return value;
      }
      alpha = value;
    }
    if (quiet) {
      ++quiets_tried;
      if (quiet_count < 64) quiets[quiet_count++] = move;
    }
  }

  // 10. Mate, stalemate, or the node's result.
  if (searched == 0) {
    const int value = in_check ? -(MATE_SCORE - ply) : DrawScore(st, side == st.root_side);
    if (value < alpha || value >= beta) return value;
    EndLine(st, ply, 0);
    return value;
  }
  if (alpha > entry_alpha) {
    BackUpLine(st, ply);
    const Move best_move = st.pv[ply].path[ply];
    if (IsQuiet(best_move)) RewardQuiet(st, ply, side, plies, best_move, quiets, quiet_count);
  }
  TableStoreBest(st, ply, depth, side, alpha, entry_alpha, threat);
  return alpha;
}

int StrongQuiesce(SearchWorker& st, int alpha, int beta, int side, int ply) {
  if (ply > kPlyCutoff) return beta;
  // Stand pat.
  const int entry_alpha = alpha;
  int stand_pat = 0;
  if (QuiesceNodeEnds(st, ply, side, &alpha, beta, &stand_pat)) return stand_pat;
  Move* first = st.list_end[ply - 1];

  // Captures that can reach alpha and do not lose material, by victim then attacker.
  Move* last = GenCaptures(st, ply, side, first);
  int count = 0;
  for (Move* p = first; p < last; ++p) {
    const Move m = *p;
    if (MoveCaptured(m) == KING) return beta;
    const int victim = piece_values[MoveCaptured(m)];
    const int gain = victim + piece_values[MovePromote(m)];
    if (stand_pat + gain + kQuiesceDeltaMargin <= alpha) continue;
    if (piece_values[MovePiece(m)] > victim && ExchangeScore(st, MoveFrom(m), MoveTo(m), side) < 0) continue;
    const int32_t key = gain * 8 - MovePiece(m);
    int i = count++;
    for (; i > 0 && st.sort_keys[i - 1] < key; --i) {
      st.sort_keys[i] = st.sort_keys[i - 1];
      first[i] = first[i - 1];
    }
    st.sort_keys[i] = key;
    first[i] = m;
  }
  st.list_end[ply] = first + count;

  for (int i = 0; i < count; ++i) {
    const Move m = first[i];
    st.ply_move[ply] = m;
    DoMove(st, ply, m, side);
    const int value = -StrongQuiesce(st, -beta, -alpha, Flip(side), ply + 1);
    UndoMove(st, ply, m, side);
    if (value > alpha) {
      if (value >= beta) return value;
      alpha = value;
    }
  }
  if (alpha == entry_alpha) return alpha;
  BackUpLine(st, ply);
  return alpha;
}

}  // namespace tolvak
