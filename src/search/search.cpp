// The interior search (principal-variation alpha-beta with null move, internal
// iterative deepening and fractional extensions) and the capture-only quiescence search.
#include <cstdio>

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

constexpr int kNullReduction = 3 * PLY_UNITS;  // one ply for the move, two of reduction
constexpr int kNullMinWeight = 5;              // a bare rook: null move only at low depth
constexpr int kNullMaxDepthLowWeight = 421;
constexpr int kMateThreatScore = -32738;       // mated within 30 plies after passing
constexpr int kIidMinDepth = 2 * PLY_UNITS;
constexpr int kIidReduction = 2 * PLY_UNITS;
constexpr int kHorizonLow = 2 * PLY_UNITS;     // near-horizon reduction window of depths
constexpr int kHorizonHigh = 3 * PLY_UNITS;
constexpr int kHorizonMargin = 51;
constexpr int kQuiesceMargin = 50;
constexpr int kPassedPieceWeight = 16;

// Squares in front of a pawn on its own and the adjacent files: no enemy pawn there
// makes the pawn passed. [0] Black (toward rank 1), [1] White.
struct PassedMasks {
  Bitboard mask[2][64];
};
constexpr PassedMasks MakePassedMasks() {
  PassedMasks m{};
  for (int s = 0; s < 64; ++s) {
    for (int t = 0; t < 64; ++t) {
      const int df = File(t) - File(s);
      if (df < -1 || df > 1) continue;
      const Bitboard bit = Bitboard{1} << (63 - t);
      if (Rank(t) > Rank(s)) m.mask[1][s] |= bit;
      if (Rank(t) < Rank(s)) m.mask[0][s] |= bit;
    }
  }
  return m;
}
constexpr PassedMasks kPassed = MakePassedMasks();

inline int Halved(int amount, bool halve) { return halve ? amount >> 1 : amount; }

}  // namespace

// The evasions are generated in the ply's own part of the move list, which is free at
// this point.
bool HasLegalEvasion(SearchWorker& st, int ply, int side) {
  if (MoveListFull(st, ply)) return true;
  Move* first = st.list_end[ply - 1];
  Move* last = GenEvasions(st, ply, side, first);
  for (Move* p = first; p < last; ++p) {
    DoMove(st, ply, *p, side);
    const bool legal = !InCheck(st, side);
    UndoMove(st, ply, *p, side);
    if (legal) return true;
  }
  return false;
}

// The push of a pawn to the seventh rank, or to the sixth or beyond as a passed pawn
// with few enemy pieces left, both only when the pawn does not hang there.
bool PassedPawnPushQualifies(const SearchState& st, Move move, int side, bool at_root) {
  if (MovePiece(move) != PAWN) return false;
  const Position& pos = st.pos;
  const int to = MoveTo(move);
  bool push;
  if (side == kWhite) {
    push = Rank(to) == 6 ||
           (Rank(to) >= 5 && pos.black_pieces < kPassedPieceWeight && !(pos.b_pawn & kPassed.mask[1][to]));
  } else {
    push = Rank(to) == 1 ||
           (Rank(to) <= 2 && pos.white_pieces < kPassedPieceWeight && !(pos.w_pawn & kPassed.mask[0][to]));
  }
  if (!push) return false;
  const int exchange = ExchangeScore(st, MoveFrom(move), to, side);
  return at_root ? exchange >= 0 : exchange == piece_values[MoveCaptured(move)];
}

// No tablebase probe while an en-passant capture is or may become possible.
bool EnPassantForbidsProbe(const SearchState& st, int ply) {
  const Position& pos = st.pos;
  if (!pos.w_pawn || !pos.b_pawn) return false;
  if (st.ply_state[ply].ep_square) return true;
  const int w = FirstSquare(pos.w_pawn);
  const int b = FirstSquare(pos.b_pawn);
  const int df = File(w) - File(b);
  if (df != 1 && df != -1) return false;
  return (Rank(w) == 1 && Rank(b) >= 3) || (Rank(b) == 6 && Rank(w) <= 4);
}

int Search(SearchWorker& st, int alpha, int beta, int side, int depth, int ply, int do_null) {
  Position& pos = st.pos;
  // 1. Count the node; poll input and the clock every check_interval nodes.
  if (NodeEndsSearch(st, ply)) return 0;
  // 2. Too deep for the per-ply arrays.
  if (ply > kPlyCutoff) return beta;

  // 3. Repetition, fifty moves, bare minors.
  int ended = 0;
  if (RepetitionEndsNode(st, ply, side, alpha, beta, &ended)) return ended;

  // 4. Transposition table.
  int threat = 0;
  switch (TableProbe(st, ply, depth, side, &alpha, &beta, &threat)) {
    case kProbeLower:
      return beta;
    case kProbeUpper:
      return alpha;
    case kProbeExact:
      if (alpha < beta) EndLine(st, ply, 1);
      return alpha;
    case kProbeAvoidNull:
      do_null = 0;
      break;
    default:
      break;
  }

  // 5. Endgame tablebases.
  if (TablebaseEndsNode(st, ply, side, beta, &ended)) return ended;

  // 6. Prepare the ply. A move list too full for another position (only conceivable in
  // freak positions deep in the tree) makes the node a leaf instead of an overrun.
  if (MoveListFull(st, ply)) return ScorePosition(st, ply, side, alpha, beta);
  const bool in_check = st.ply_in_check[ply] != 0;
  st.ply_in_check[ply + 1] = 0;
  st.extension_flags[ply + 1] = 0;
  st.list_end[ply] = st.list_end[ply - 1];

  // 7. Null move: if passing still fails high, the node will.
  const int weight = side == kWhite ? pos.white_pieces : pos.black_pieces;
  if (do_null && !in_check && weight > 0 && (weight > kNullMinWeight || depth < kNullMaxDepthLowWeight)) {
    st.ply_move[ply] = 0;
    st.ply_phase[ply] = 0;
    if (search_settings.trace_depth >= ply)
      st.listener->TraceNode(st, ply, depth, side, beta - 1, beta, "Search", 0);
    const uint64_t saved_key = MakeNullMove(st, ply);
    const int d = depth - kNullReduction;
    int value;
    if (d >= PLY_UNITS) value = -Search(st, -beta, 1 - beta, Flip(side), d, ply + 1, 0);
    else value = -quiesce(st, -beta, 1 - beta, Flip(side), ply + 1);
    pos.hash_key = saved_key;
    if (st.search_aborted) return 0;
    if (value >= beta) {
      TableStoreFailHigh(st, ply, depth, side, value, threat);
      return value;
    }
    if (value < kMateThreatScore) threat = 1;
  }

  // 8-9. Internal iterative deepening on the principal variation without a table move.
  st.next_status[ply].phase = PHASE_TABLE_MOVE;
  const bool on_pv = (ply & 1) ? (alpha == st.root_low && beta == st.root_high)
                               : (alpha == -st.root_high && beta == -st.root_low);
  if (st.table_move[ply] == 0 && depth > kIidMinDepth && on_pv) {
    st.ply_move[ply] = 0;
    const int d = depth - kIidReduction;
    int value = d >= PLY_UNITS ? Search(st, alpha, beta, side, d, ply, 1) : quiesce(st, alpha, beta, side, ply);
    if (st.search_aborted) return 0;
    if (value <= alpha) {
      if (d >= PLY_UNITS) Search(st, -MATE_SCORE, beta, side, d, ply, 1);
      else quiesce(st, -MATE_SCORE, beta, side, ply);
      if (st.search_aborted) return 0;
    } else if (value >= beta) {
      st.table_move[ply] = st.ply_move[ply];
    } else if (st.pv[ply - 1].path_length >= ply) {
      st.table_move[ply] = st.pv[ply - 1].path[ply];
    }
    st.list_end[ply] = st.list_end[ply - 1];
    st.next_status[ply].phase = PHASE_TABLE_MOVE;
    st.ply_in_check[ply + 1] = 0;
    st.extension_flags[ply + 1] = 0;
  }

  // 10. The move loop.
  const int entry_alpha = alpha;
  const bool halve = ply > 2 * st.current_iteration;
  int searched = 0;
  for (;;) {
    const int phase = in_check ? SelectEvasion(st, ply, side) : SelectMove(st, ply, side);
    st.ply_phase[ply] = static_cast<uint8_t>(phase);
    if (phase == PHASE_NONE) break;
    const Move move = st.ply_move[ply];
    st.extension_flags[ply] &= kExtCheck;
    if (search_settings.trace_depth >= ply)
      st.listener->TraceNode(st, ply, depth, side, alpha, beta, "Search", phase);

    // 10.2 Extensions known before the move is made.
    int e = -PLY_UNITS;
    if (threat) e += Halved(search_settings.threat_extension, halve);
    const Move previous = st.ply_move[ply - 1];
    if (MoveCaptured(move) && MoveCaptured(previous) && MoveTo(previous) == MoveTo(move) &&
        (piece_values[MoveCaptured(move)] == piece_values[MoveCaptured(previous)] || MovePromote(previous)) &&
        !(st.extension_flags[ply - 1] & kExtRecapture)) {
      st.extension_flags[ply] |= kExtRecapture;
      ++st.recapture_ext_count;
      e += Halved(search_settings.recapture_extension, halve);
    }
    if (PassedPawnPushQualifies(st, move, side, false)) {
      st.extension_flags[ply] |= kExtPawnPush;
      ++st.pawn_push_ext_count;
      e += Halved(search_settings.pawn_push_extension, halve);
    }

    // 10.3 Make it; pseudo-legal moves that leave the king attacked are skipped. A table
    // move in check did not come from the evasion generator, so it is tested too.
    DoMove(st, ply, move, side);
    if ((!in_check || phase == PHASE_TABLE_MOVE) && InCheck(st, side)) {
      ++st.node_count;
      UndoMove(st, ply, move, side);
      continue;
    }

    // 10.4 Check extension.
    if (InCheck(st, Flip(side))) {
      st.ply_in_check[ply + 1] = 1;
      st.extension_flags[ply + 1] = kExtCheck;
      ++st.check_ext_count;
      e += search_settings.check_extension;
    } else {
      st.ply_in_check[ply + 1] = 0;
      st.extension_flags[ply + 1] = 0;
    }

    // 10.5 Near the horizon, a quiet move that cannot reach alpha goes straight to quiesce.
    if (depth >= kHorizonLow && depth < kHorizonHigh && !in_check && e == -PLY_UNITS) {
      const int v = ScorePosition(st, ply + 1, Flip(side), -beta - kHorizonMargin, kHorizonMargin - alpha);
      if (kQuiesceMargin - v < alpha) e = -2 * PLY_UNITS;
    }

    // 10.6 The only reply.
    if (searched == 0 && st.list_end[ply] - st.list_end[ply - 1] == 1) {
      st.extension_flags[ply] |= kExtOneReply;
      ++st.one_reply_ext_count;
      e += search_settings.one_reply_extension;
    }

    // 10.7-10.8 Principal-variation search of the child.
    const int n = depth + (e < 0 ? e : 0);
    int value;
    if (searched == 0) {
      value = n >= PLY_UNITS ? -Search(st, -beta, -alpha, Flip(side), n, ply + 1, 1)
                             : -quiesce(st, -beta, -alpha, Flip(side), ply + 1);
    } else {
      value = n >= PLY_UNITS ? -Search(st, -alpha - 1, -alpha, Flip(side), n, ply + 1, 1)
                             : -quiesce(st, -alpha - 1, -alpha, Flip(side), ply + 1);
      if (!st.search_aborted && value > alpha && value < beta) {
        value = n >= PLY_UNITS ? -Search(st, -beta, -alpha, Flip(side), n, ply + 1, 1)
                               : -quiesce(st, -beta, -alpha, Flip(side), ply + 1);
      }
    }
    if (st.search_aborted) {
      UndoMove(st, ply, move, side);
      return 0;
    }

    // 10.9 Cut-off or a new best.
    if (value > alpha) {
      if (value >= beta) {
        RecordGoodMove(st, ply, depth, side, move);
        UndoMove(st, ply, move, side);
        TableStoreFailHigh(st, ply, depth, side, value, threat);
        ++st.fail_highs;
        if (searched == 0) ++st.first_move_fail_highs;
        return value;
      }
      alpha = value;
    }
    ++searched;
    UndoMove(st, ply, move, side);
  }

  // 11. Mate, stalemate, or the node's result.
  if (searched == 0) {
    const int value = in_check ? -(MATE_SCORE - ply) : DrawScore(st, side == st.root_side);
    if (value < alpha || value >= beta) return value;
    EndLine(st, ply, 0);
    if (search_settings.trace_depth >= ply) st.listener->TraceNoMoves(st, ply);
    return value;
  }
  if (alpha > entry_alpha) {
    BackUpLine(st, ply);
    RecordGoodMove(st, ply, depth, side, st.pv[ply].path[ply]);
  }
  TableStoreBest(st, ply, depth, side, alpha, entry_alpha, threat);
  return alpha;
}

int quiesce(SearchWorker& st, int alpha, int beta, int side, int ply) {
  if (ply > kPlyCutoff) return beta;
  // Stand pat.
  const int entry_alpha = alpha;
  int stand_pat = 0;
  if (QuiesceNodeEnds(st, ply, side, &alpha, beta, &stand_pat)) return stand_pat;
  Move* first = st.list_end[ply - 1];
  Move* last = GenCaptures(st, ply, side, first);
  st.list_end[ply] = last;
  const int material = side == kWhite ? st.pos.material_evaluation : -st.pos.material_evaluation;
  const int delta = alpha - material - kQuiesceMargin;

  // Filter and key the captures, survivors compacted at the front.
  int count = 0;
  for (Move* p = first; p < last; ++p) {
    const Move m = *p;
    const int captured = piece_values[MoveCaptured(m)];
    if (captured + piece_values[MovePromote(m)] < delta) continue;
    if (MoveCaptured(m) == KING) return beta;
    const int mover = piece_values[MovePiece(m)];
    int key;
    if (mover < captured) {
      key = captured;
    } else if (mover > captured || delta > 0) {
      key = ExchangeScore(st, MoveFrom(m), MoveTo(m), side);
      if (key < 0) continue;
    } else {
      key = captured;
    }
    first[count] = m;
    st.sort_keys[count] = key;
    ++count;
  }
  if (count > 1) {
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (int i = 0; i + 1 < count; ++i) {
        if (st.sort_keys[i] < st.sort_keys[i + 1]) {
          const int k = st.sort_keys[i];
          st.sort_keys[i] = st.sort_keys[i + 1];
          st.sort_keys[i + 1] = k;
          const Move t = first[i];
          first[i] = first[i + 1];
          first[i + 1] = t;
          swapped = true;
        }
      }
    }
  }
  st.list_end[ply] = first + count;

  for (int i = 0; i < count; ++i) {
    const Move m = first[i];
    st.ply_move[ply] = m;
    if (search_settings.trace_depth >= ply)
      st.listener->TraceNode(st, ply, 0, side, alpha, beta, "quiesce", PHASE_GOOD_CAPTURES);
    DoMove(st, ply, m, side);
    const int value = -quiesce(st, -beta, -alpha, Flip(side), ply + 1);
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
