// Phased move selection: the table move before any generation, then captures that do
// not lose material, the killers, the best quiet moves by history, and the rest.
#include <cstdio>

#include "board/board.h"
#include "board/output.h"
#include "search/search.h"
#include "search/time_control.h"
#include "search/text_formats.h"

namespace tolvak {

namespace {

// Good captures have keys of zero or more, so this key puts the emptied table-move slot behind
// them and the counted good captures stay at the front of the list.
constexpr int kTableMoveKey = -999999;
constexpr int kMaxHistoryMoves = 4;  // phases 8 and 9 together

// A killer is handed out when it is not the table move already tried and it can be
// played here (killers come from sibling nodes, not from this position's generator).
inline bool TakeKiller(SearchWorker& st, int ply, int side, Move killer) {
  if (!killer || killer == st.table_move[ply] || !MoveIsPseudoLegal(st, ply, side, killer)) return false;
  st.ply_move[ply] = killer;
  return true;
}

// The move's exchange value when the mover is worth less than the victim (a sure gain),
// else its static exchange score.
inline int32_t CaptureKey(const SearchState& st, Move m, int side, bool* good) {
  // If the mover is worth 100 and the victim 300, the key is 200 and no exchange is computed.
  // Otherwise the exchange score decides, and zero, an even trade, still counts as good.
  const int mover = piece_values[MovePiece(m)];
  const int victim = piece_values[MoveCaptured(m)];
  if (mover < victim) {
    *good = true;
    return victim - mover;
  }
  const int score = ExchangeScore(st, MoveFrom(m), MoveTo(m), side);
  *good = score >= 0;
  return score;
}

// The quiet move with the largest positive history value; its slot is cleared.
inline Move TakeBestHistory(SearchWorker& st, int ply, int side) {
  // The scan covers the whole list of this ply, where zero marks a move already handed out or
  // filtered.
  Move* first = st.list_end[ply - 1];
  Move* last = st.list_end[ply];
  const int32_t* table = st.history[side];
  Move* best = nullptr;
  int32_t best_value = 0;
  for (Move* p = first; p < last; ++p) {
    if (*p == 0) continue;
    // The low 12 bits of the move are the same index RecordGoodMove uses to add depth squared.
    const int32_t v = table[*p & 4095];
    // Starting from zero with a strict comparison leaves moves without history to PHASE_REST, and
    // the earlier of two equal moves wins.
    if (v > best_value) {
      best_value = v;
      best = p;
    }
  }
  if (!best) return 0;
  const Move m = *best;
  *best = 0;
  return m;
}

// ns.next keeps its place between calls, so it must point into this ply's list before the first
// one. Once it reaches the end, further calls keep returning PHASE_NONE.
inline int HandOutRest(SearchWorker& st, int ply) {
  NextStatus& ns = st.next_status[ply];
  Move* last = st.list_end[ply];
  while (ns.next < last) {
    Move* p = ns.next++;
    if (*p) {
      st.ply_move[ply] = *p;
      *p = 0;
      return PHASE_REST;
    }
  }
  return PHASE_NONE;
}

}  // namespace

// Keys and moves sorted together, descending; only strictly smaller keys are swapped so
// that equal keys keep generation order.
void SortMovesByKey(Move* moves, int32_t* keys, int count) {
  // Passes repeat until one makes no swap, so a list already in order costs a single pass.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < count; ++i) {
      if (keys[i] < keys[i + 1]) {
        const int32_t k = keys[i];
        keys[i] = keys[i + 1];
        keys[i + 1] = k;
        const Move m = moves[i];
        moves[i] = moves[i + 1];
        moves[i + 1] = m;
        swapped = true;
      }
    }
  }
}

// Held to the root flags' range: callers index root_move_searched with it, and the
// list bounds are only meaningful once the root list has been prepared.
int RootMoveCount(const SearchState& st) {
  const int count = static_cast<int>(st.list_end[1] - st.list_end[0]);
  return count < 0 ? 0 : count > ROOT_LIST_SIZE ? ROOT_LIST_SIZE : count;
}

// Hands out one move per call in ply_move[ply] and returns the phase it came from. The phase for
// the next call is stored before returning, and a phase with nothing to offer falls through to the
// next. The ply must be at least 1, because its list begins where the list of ply - 1 ends.
int SelectMove(SearchWorker& st, int ply, int side) {
  NextStatus& ns = st.next_status[ply];
  switch (ns.phase) {
    case PHASE_TABLE_MOVE:
      // Advancing first means captures are generated only if the caller comes back after the table
      // move.
      ns.phase = PHASE_GEN_CAPTURES;
      if (st.table_move[ply]) {
        st.ply_move[ply] = st.table_move[ply];
        if (MoveIsPseudoLegal(st, ply, side, st.table_move[ply])) return PHASE_TABLE_MOVE;
        st.listener->BadTableMove(st, ply);
      }
      [[fallthrough]];
    case PHASE_GEN_CAPTURES: {
      ns.phase = PHASE_GOOD_CAPTURES;
      Move* first = st.list_end[ply - 1];
      st.list_end[ply] = GenCaptures(st, ply, side, first);
      ns.remaining = 0;
      const int count = static_cast<int>(st.list_end[ply] - first);
      const Move table = st.table_move[ply];
      for (int i = 0; i < count; ++i) {
        if (table && first[i] == table) {
          st.sort_keys[i] = kTableMoveKey;
          first[i] = 0;
          // Once found among the captures, the table move needs no further filtering. A quiet one
          // stays set, so that the killer phases and the quiet filter can still skip it.
          st.table_move[ply] = 0;
          continue;
        }
        bool good = false;
        st.sort_keys[i] = CaptureKey(st, first[i], side, &good);
        // Counts the good captures, which the sort then brings to the front: keys 200, -50 and 0
        // give a count of 2 and the order 200, 0, -50.
        if (good) ++ns.remaining;
      }
      if (count > 1) SortMovesByKey(first, st.sort_keys, count);
      ns.next = first;
    }
      [[fallthrough]];
    case PHASE_GOOD_CAPTURES:
      if (ns.remaining > 0) {
        Move* p = ns.next++;
        st.ply_move[ply] = *p;
        *p = 0;
        // Losing captures stay in the list and wait for PHASE_REST.
        if (--ns.remaining == 0) ns.phase = PHASE_KILLER_A;
        return PHASE_GOOD_CAPTURES;
      }
      ns.phase = PHASE_KILLER_A;
      [[fallthrough]];
    case PHASE_KILLER_A:
      ns.phase = PHASE_KILLER_B;
      if (TakeKiller(st, ply, side, st.first_killer[ply])) return PHASE_KILLER_A;
      [[fallthrough]];
    case PHASE_KILLER_B:
      ns.phase = PHASE_GEN_QUIET;
      if (TakeKiller(st, ply, side, st.second_killer[ply])) return PHASE_KILLER_B;
      [[fallthrough]];
    case PHASE_GEN_QUIET:
      // Quiet moves are appended behind the captures, so the list start is unchanged and the
      // losing captures remain in it.
      st.list_end[ply] = GenNonCaptures(st, ply, side, st.list_end[ply]);
      ns.phase = PHASE_HISTORY_FIRST;
      [[fallthrough]];
    case PHASE_HISTORY_FIRST: {
      // From here the field counts history moves handed out. This phase gives the first, and
      // PHASE_HISTORY_MORE raises the count to 2, 3 and 4, where it switches to PHASE_REST.
      ns.remaining = 1;
      ns.phase = PHASE_HISTORY_MORE;
      const Move table = st.table_move[ply];
      const Move k1 = st.first_killer[ply];
      const Move k2 = st.second_killer[ply];
      // The generator produces the table move and killers again; emptying their slots here, before
      // any quiet move is chosen from the list, prevents a second search of them.
      for (Move* p = st.list_end[ply - 1]; p < st.list_end[ply]; ++p)
        if (*p && (*p == table || *p == k1 || *p == k2)) *p = 0;
      const Move m = TakeBestHistory(st, ply, side);
      if (m) {
        st.ply_move[ply] = m;
        return PHASE_HISTORY_FIRST;
      }
      ns.phase = PHASE_REST;
      // Restarting at the list start picks up the losing captures first, then the remaining quiet
      // moves; slots already used are zero and get skipped.
      ns.next = st.list_end[ply - 1];
      return HandOutRest(st, ply);
    }
    case PHASE_HISTORY_MORE: {
      const Move m = TakeBestHistory(st, ply, side);
      if (m) {
        st.ply_move[ply] = m;
        if (++ns.remaining >= kMaxHistoryMoves) {
          ns.phase = PHASE_REST;
          ns.next = st.list_end[ply - 1];
        }
        return PHASE_HISTORY_MORE;
      }
      ns.phase = PHASE_REST;
      ns.next = st.list_end[ply - 1];
    }
      [[fallthrough]];
    case PHASE_REST:
      return HandOutRest(st, ply);
    default:
      st.listener->BadSelectionPhase(st, ply, ns.phase, false);
      return PHASE_NONE;
  }
}

int SelectEvasion(SearchWorker& st, int ply, int side) {
  NextStatus& ns = st.next_status[ply];
  switch (ns.phase) {
    case PHASE_TABLE_MOVE:
      // All evasions are generated before the table move is returned, because PHASE_ORDER_EVASIONS
      // only sorts an existing list.
      st.list_end[ply] = GenEvasions(st, ply, side, st.list_end[ply - 1]);
      if (st.table_move[ply]) {
        ns.phase = PHASE_ORDER_EVASIONS;
        st.ply_move[ply] = st.table_move[ply];
        if (MoveIsPseudoLegal(st, ply, side, st.table_move[ply])) return PHASE_TABLE_MOVE;
        st.listener->BadTableMove(st, ply);
      }
      [[fallthrough]];
    case PHASE_ORDER_EVASIONS: {
      ns.phase = PHASE_REST;
      Move* first = st.list_end[ply - 1];
      const int count = static_cast<int>(st.list_end[ply] - first);
      const Move table = st.table_move[ply];
      for (int i = 0; i < count; ++i) {
        if (table && first[i] == table) {
          st.sort_keys[i] = kTableMoveKey;
          first[i] = 0;
          continue;
        }
        bool good = false;
        // Captures and quiet evasions share one ordering by exchange value; the good flag is
        // ignored, since all of them are handed out through PHASE_REST.
        st.sort_keys[i] = CaptureKey(st, first[i], side, &good);
      }
      if (count > 1) SortMovesByKey(first, st.sort_keys, count);
      ns.next = first;
    }
      [[fallthrough]];
    case PHASE_REST:
      return HandOutRest(st, ply);
    default:
      st.listener->BadSelectionPhase(st, ply, ns.phase, true);
      return PHASE_NONE;
  }
}

int SelectRootMove(SearchWorker& st, int side) {
  (void)side;
  st.time_up += TimeIsUp(st, 1);
  const int count = RootMoveCount(st);
  if (st.time_up || (count == 1 && st.current_iteration > 4 && !st.listener->Pondering() &&
                     !st.limits->among_book_moves &&
                     st.limits->kind != SearchKind::kAnnotate && st.limits->stop_on_single_move)) {
    // Tells an abandoned search apart from a root list that has run out, as both return
    // PHASE_NONE.
    st.search_aborted = true;
    return PHASE_NONE;
  }
  int taken = 0;
  for (int i = 0; i < count; ++i) taken += st.root_move_searched[i];
  // When the first move alone has been taken and the best score still equals root_low without a
  // fail high, the remaining moves are withheld. With flags 1, 0, 0 this can end the pass; with 1,
  // 1, 0 it cannot.
  if (taken == 1 && st.root_move_searched[0] && st.root_best_score == st.root_low && !st.root_failed_high)
    return PHASE_NONE;
  Move* root = st.list_end[0];
  for (int i = 0; i < count; ++i) {
    if (st.root_move_searched[i]) continue;
    const Move m = root[i];
    // Root moves stay in the list and are marked by flag instead of being zeroed. Marking before
    // the filter keeps a rejected move from being examined again on the next call.
    st.root_move_searched[i] = 1;
    const int filter = st.limits->root_move_filter;
    // A filter of 796 admits only move 796, -796 admits everything except it, and 0 admits all.
    const bool passes = filter == 0 || (filter > 0 && static_cast<Move>(filter) == m) ||
                        (filter < 0 && static_cast<Move>(-filter) != m);
    if (!passes) continue;
    st.ply_move[1] = m;
    st.root_move_index = i;
    st.listener->RootMoveStarted(st, i, count);
    return PHASE_ROOT;
  }
  return PHASE_NONE;
}

}  // namespace tolvak
