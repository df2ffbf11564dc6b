// The root move list (generated and ordered once per search) and the root search.
#include <cstdio>

#include "board/board.h"
#include "board/output.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "search/draw.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/time_control.h"
#include "search/text_formats.h"

namespace tolvak {

namespace {

constexpr int kLastLineBonus = 2000000;
constexpr int kIllegalKey = -4000000;
constexpr int kRemoveAtOrBelow = -3000000;
constexpr int kUnderPromotionPenalty = 50;
constexpr int kEasyMoveMargin = 200;
constexpr int kEasyMoveThreshold = 100;
constexpr int kRootWindowNarrowing = 30;

int ElapsedNow(const SearchWorker& st) { return ReadClock(clock_settings.clock_kind) - st.search_start; }

// A root move's search in the worker's profile; the profiles part here, once per root
// move, so that neither interior search tests the style.
inline int RootChild(SearchWorker& st, bool strong, int alpha, int beta, int side, int depth) {
  if (strong) return depth >= PLY_UNITS ? StrongSearch(st, alpha, beta, side, depth, 2, 1) : StrongQuiesce(st, alpha, beta, side, 2);
  return depth >= PLY_UNITS ? Search(st, alpha, beta, side, depth, 2, 1) : quiesce(st, alpha, beta, side, 2);
}

}  // namespace

int HangingValue(const SearchState& st, int square, int side) {
  const Position& pos = st.pos;
  const Bitboard attackers = AttackersOf(st, square);
  const Bitboard by_value[6] = {side == kWhite ? pos.w_pawn : pos.b_pawn,
                                side == kWhite ? pos.w_knight : pos.b_knight,
                                side == kWhite ? pos.w_bishop : pos.b_bishop,
                                side == kWhite ? pos.w_rook : pos.b_rook,
                                side == kWhite ? pos.w_queen : pos.b_queen,
                                tables.square_bit[side == kWhite ? pos.white_king : pos.black_king]};
  for (const Bitboard group : by_value) {
    const Bitboard mine = attackers & group;
    if (mine) return ExchangeScore(st, FirstSquare(mine), square, side);
  }
  return 0;
}

void PrepareRootMoves(SearchWorker& st, int side) {
  Position& pos = st.pos;
  // Also asked before a search (book and annotator): the draw value of the clock now.
  TakeClock(st);
  RefreshDrawValue(st);
  SearchListener& listener = *st.listener;
  const bool tablebases = listener.HasTablebases();
  const int other = Flip(side);

  // 1. A drawn tablebase root lets the search look for a swindle among drawing moves.
  st.root_tb_draw = false;
  int tb_value = 0;
  if (pos.TotalPieces <= 5 && tablebases && listener.ProbeTablebase(st, 1, side, &tb_value)) {
    const bool ep_blocks = pos.w_pawn && pos.b_pawn && EnPassantForbidsProbe(st, 1);
    const int material = side == kWhite ? pos.material_evaluation : -pos.material_evaluation;
    if (!ep_blocks && tb_value == 0 && material > 0) st.root_tb_draw = true;
  }

  if (st.limits->style == SearchStyle::kStrong) AgeStrongHistory(st);

  // 2. Every pseudo-legal move.
  st.easy_move = false;
  st.list_end[0] = st.move_list;
  Move* first = st.move_list;
  Move* last = GenCaptures(st, 1, side, first);
  last = GenNonCaptures(st, 1, side, last);
  int count = static_cast<int>(last - first);
  if (count > ROOT_LIST_SIZE) count = ROOT_LIST_SIZE;
  st.list_end[1] = first + count;

  // 3. A single move needs only the legality test.
  if (count == 1) {
    DoMove(st, 1, first[0], side);
    const bool illegal = InCheck(st, side) != 0;
    UndoMove(st, 1, first[0], side);
    if (illegal) st.list_end[1] = first;
    st.sort_keys[0] = 0;
    return;
  }

  // 4. One-ply score of each move, less what it leaves hanging.
  const Move remembered = st.last_line.path_length >= 1 ? st.last_line.path[1] : 0;
  for (int i = 0; i < count; ++i) {
    const Move m = first[i];
    DoMove(st, 1, m, side);
    int key;
    int probe_value = 0;
    if (InCheck(st, side) ||
        (st.root_tb_draw && tablebases && listener.ProbeTablebase(st, 2, other, &probe_value) &&
         probe_value != 0)) {
      key = kIllegalKey;
    } else {
      st.ply_move[1] = m;
      key = -ScorePosition(st, 2, other, -99999, 99999);
      const Bitboard own = side == kWhite ? pos.white_occupied : pos.black_occupied;
      for (Bitboard b = own; b;) {
        const int sq = FirstSquare(b);
        b &= ~tables.square_bit[sq];
        const int hanging = HangingValue(st, sq, other);
        if (hanging > 0) key -= hanging;
      }
      if (m == remembered) key += kLastLineBonus;
      if (MovePromote(m) && MovePromote(m) != QUEEN) key -= kUnderPromotionPenalty;
    }
    UndoMove(st, 1, m, side);
    st.sort_keys[i] = key;
  }

  // 5-7. Order, drop the illegal moves, give the remembered move its real score back.
  SortMovesByKey(first, st.sort_keys, count);
  const int generated = count;
  while (count > 0 && st.sort_keys[count - 1] <= kRemoveAtOrBelow) --count;
  st.list_end[1] = first + count;
  if (count > 0 && st.sort_keys[0] > kLastLineBonus / 2) st.sort_keys[0] -= kLastLineBonus;

  // 8. Easy move: clearly best, and either a recapture of the piece just moved or not a gain.
  // The second key is the next one in the sorted keys even when its move was dropped as
  // illegal, so a move that is the only legal one stands out by far.
  if (count >= 1 && generated >= 2 && st.sort_keys[0] - st.sort_keys[1] > kEasyMoveMargin) {
    const Move best = first[0];
    const Move opp = st.limits->opponent_move;
    const int arrived = MovePromote(opp) ? MovePromote(opp) : MovePiece(opp);
    const bool recapture = opp && MoveCaptured(best) && MoveTo(best) == MoveTo(opp) &&
                           MoveCaptured(best) == arrived;
    if (recapture || st.sort_keys[0] < kEasyMoveThreshold) st.easy_move = true;
  }

  // 9. Trace.
  if (search_settings.trace_depth > 0) st.listener->TraceRootList(st, side, first, count);
}

void ReportRootChange(SearchWorker& st, int value, int beta) {
  if (st.search_aborted) return;
  const int side = st.root_side;
  const Move move = st.ply_move[1];
  st.last_reported_score = (st.limits->analyze && st.root_side == kBlack) ? -value : value;
  st.last_change_depth = st.current_iteration;

  // The new best goes to the front; the moves before it shift down with their counts.
  Move* root = st.list_end[0];
  const int index = st.root_move_index;
  if (index > 0) {
    const uint32_t nodes = st.root_move_nodes[index];
    const uint8_t searched = st.root_move_searched[index];
    for (int i = index; i > 0; --i) {
      root[i] = root[i - 1];
      st.root_move_nodes[i] = st.root_move_nodes[i - 1];
      st.root_move_searched[i] = st.root_move_searched[i - 1];
    }
    root[0] = move;
    st.root_move_nodes[0] = nodes;
    st.root_move_searched[0] = searched;
    st.root_move_index = 0;
    st.easy_move = false;
  }

  // Output is made from the root position.
  UndoMove(st, 1, move, side);
  const int elapsed = ElapsedNow(st);
  if (value < beta) {
    st.listener->NewBestLine(st, 6, side, elapsed, value, st.pv[1]);
  } else {
    st.listener->FailHigh(st, move, side, elapsed, value);
    PV& line = st.pv[1];
    if (line.path[1] != move) {
      line.path[1] = move;
      line.path_length = 1;
      line.path_source = 0;
      line.path_depth = static_cast<uint8_t>(st.current_iteration);
    }
  }
  DoMove(st, 1, move, side);
  st.pv[0] = st.pv[1];
  st.listener->RootLineChanged(st, value, beta);
}

int MakeRootMove(SearchWorker& st, Move move, int side) {
  int e = -PLY_UNITS;
  if (PassedPawnPushQualifies(st, move, side, true)) {
    st.extension_flags[1] |= kExtPawnPush;
    ++st.pawn_push_ext_count;
    e = search_settings.pawn_push_extension - PLY_UNITS;
  }
  DoMove(st, 1, move, side);
  if (InCheck(st, Flip(side))) {
    st.ply_in_check[2] = 1;
    st.extension_flags[2] = kExtCheck;
    ++st.check_ext_count;
    e += search_settings.check_extension;
  } else {
    st.ply_in_check[2] = 0;
    st.extension_flags[2] = 0;
  }
  return e;
}

void PrepareRootPly(SearchWorker& st, int side) {
  st.ply_in_check[2] = 0;
  st.extension_flags[2] = 0;
  IsRepetitionInSearch(st, 1, side);
  st.ply_in_check[1] = InCheck(st, side) ? 1 : 0;
  st.next_status[1].phase = PHASE_ROOT;
}

int SearchRoot(SearchWorker& st, int alpha, int beta, int side, int depth) {
  int best = alpha;
  bool first = true;
  const int other = Flip(side);
  const bool strong = st.limits->style == SearchStyle::kStrong;
  st.static_eval[1] = -kInfinity;

  // 1. Root bookkeeping: the signature for the repetition test below, the check flag.
  PrepareRootPly(st, side);

  for (;;) {
    // 2-3. Next root move, or the end of the list.
    const int phase = SelectRootMove(st, side);
    st.ply_phase[1] = static_cast<uint8_t>(phase);
    if (phase == PHASE_NONE) {
      if (st.search_aborted) return 0;
      if (first) {
        const int value = st.ply_in_check[1] ? kRootMatedScore : DrawScore(st, side == st.root_side);
        if (value < alpha || value >= beta) return value;
        // Every move was filtered out: the root line ends here, nothing is made to show.
        EndLine(st, 1, 0);
        st.last_reported_score = (st.limits->analyze && st.root_side == kBlack) ? -value : value;
        st.last_change_depth = st.current_iteration;
        if (search_settings.trace_depth > 0) st.listener->TraceNoMoves(st, 1);
        return value;
      }
      if (best > alpha) {
        const PV& line = st.pv[1];
        PV& root_line = st.pv[0];
        for (int i = 1; i <= line.path_length && i < MAX_PLIES; ++i) root_line.path[i] = line.path[i];
        root_line.path_source = line.path_source;
        root_line.path_length = line.path_length;
        root_line.path_depth = line.path_depth;
        RecordGoodMove(st, 1, depth, side, line.path[1]);
      }
      TableStoreBest(st, 1, depth, side, best, alpha, 0);
      return best;
    }

    // 4-5. The move, with the passed-pawn push extension of the root.
    const Move move = st.ply_move[1];
    st.extension_flags[1] = 0;
    if (search_settings.trace_depth > 0)
      st.listener->TraceNode(st, 1, depth, side, best, beta, "SearchRoot", phase);
    // 6. Make it; a check extends.
    const int e = MakeRootMove(st, move, side);
    st.listener->RootMoveMade(st);

    // 7-8. Full window for the first move, null window and re-search for the others.
    const uint32_t nodes_before = st.node_count;
    const int n = depth + (e < 0 ? e : 0);
    int value;
    if (first) {
      value = -RootChild(st, strong, -beta, -best, other, n);
    } else {
      value = -RootChild(st, strong, -best - 1, -best, other, n);
      if (!st.search_aborted && value > best && value < beta) value = -RootChild(st, strong, -beta, -best, other, n);
    }
    if (st.search_aborted) {
      UndoMove(st, 1, move, side);
      return best;
    }

    // 9-10. Nodes of this move; a new best, or a fail high.
    st.root_move_nodes[st.root_move_index] = st.node_count - nodes_before;
    if (value > best) {
      ReportRootChange(st, value, beta);
      if (value >= beta) {
        RecordGoodMove(st, 1, depth, side, move);
        UndoMove(st, 1, move, side);
        TableStoreFailHigh(st, 1, depth, side, value, 0);
        return value;
      }
      st.root_best_score = value;
      best = value;
      beta = st.root_high = value + kRootWindowNarrowing;
    }
    UndoMove(st, 1, move, side);
    first = false;
  }
}

}  // namespace tolvak
