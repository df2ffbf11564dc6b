// Pieces of a node that the classic and the strong interior searches share: the input and
// clock poll, the repetition and tablebase ends, the null move's own make, and the
// quiescence search's stand pat. Inline, so that each search compiles them in place.
#pragma once
#include <cstdio>

#include "board/board.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "search/draw.h"
#include "search/search.h"
#include "search/time_control.h"

namespace tolvak {

constexpr int kFiftyMovePlies = 100;

inline bool MoveListFull(const SearchState& st, int ply) {
  return st.list_end[ply - 1] > st.move_list + (MOVE_LIST_SIZE - kMaxGeneratedMoves);
}

// Only asked for a node in check at the fifty-move limit (search.cpp).
bool HasLegalEvasion(SearchWorker& st, int ply, int side);

// Counts the node and polls input and the clock every check_interval nodes; true when
// the search is to end (input ended it, or the time is up).
inline bool NodeEndsSearch(SearchWorker& st, int ply) {
  ++st.node_count;
  if (--st.nodes_until_check > 0) return false;
  st.nodes_until_check = st.check_interval;
  if (st.listener->InputWaiting()) {
    st.listener->HandleInput(st, ply);
    // A command may have changed the clock and with it what a draw is worth.
    TakeClock(st);
    RefreshDrawValue(st);
  }
  if (st.search_aborted) return true;  // the input ended the search ("new", "force", a stop)
  st.time_up += TimeIsUp(st, 0);
  if (st.time_up) {
    st.search_aborted = true;
    return true;
  }
  // Another thread completed this iteration: it is broken off and theirs is taken.
  if (st.completed_elsewhere &&
      st.completed_elsewhere->load(std::memory_order_relaxed) >= st.current_iteration) {
    st.iteration_superseded = st.search_aborted = true;
    return true;
  }
  return false;
}

// Repetition, fifty moves, bare minors: true with the node's value when one ends it.
inline bool RepetitionEndsNode(SearchWorker& st, int ply, int side, int alpha, int beta, int* value) {
  if (!IsRepetitionInSearch(st, ply, side)) return false;
  // A mate delivered by the move that completes the fifty moves still wins.
  if (st.ply_state[ply].reversible_plies >= kFiftyMovePlies && st.ply_in_check[ply] &&
      !HasLegalEvasion(st, ply, side)) {
    const int mated = -(MATE_SCORE - ply);
    if (mated >= alpha && mated < beta) EndLine(st, ply, 0);
    *value = mated;
    return true;
  }
  *value = DrawScore(st, side == st.root_side);
  if (*value < beta) EndLine(st, ply, 0);
  if (search_settings.trace_depth >= ply) st.listener->TraceRepetition(st, ply);
  return true;
}

// The tablebases' verdict when they know the position: true with its value.
inline bool TablebaseEndsNode(SearchWorker& st, int ply, int side, int beta, int* value) {
  const Position& pos = st.pos;
  if (!st.tb_limit || !st.tablebases || pos.TotalPieces > st.tb_limit ||
      !(pos.TotalPieces < 5 || (pos.w_rook && pos.b_rook)) || EnPassantForbidsProbe(st, ply))
    return false;
  ++st.tb_probes;
  int v = 0;
  if (!st.listener->ProbeTablebase(st, ply, side, &v)) return false;
  ++st.tb_hits;
  if (v > kMateThreshold) v -= ply - 1;
  else if (v < -kMateThreshold) v += ply - 1;
  if (v == 0) v = DrawScore(st, side == st.root_side);
  if (v < beta) EndLine(st, ply, 2);
  *value = v;
  return true;
}

// The null move's ply state and key (no en-passant square after a pass); returns the key
// to restore afterwards.
inline uint64_t MakeNullMove(SearchWorker& st, int ply) {
  st.ply_state[ply + 1] = st.ply_state[ply];
  ++st.ply_state[ply + 1].reversible_plies;
  const uint64_t saved_key = st.pos.hash_key;
  if (st.ply_state[ply].ep_square) {
    st.pos.hash_key ^= tables.hash_ep_keys[st.ply_state[ply].ep_square];
    st.ply_state[ply + 1].ep_square = 0;
  }
  return saved_key;
}

// A quiescence node counted, its move list begun empty, and its stand pat: true with the
// value when that ends the node (at beta, or a move list too full to go on); otherwise
// *alpha is raised to the stand pat where it is better.
inline bool QuiesceNodeEnds(SearchWorker& st, int ply, int side, int* alpha, int beta, int* value) {
  ++st.node_count;
  --st.nodes_until_check;
  st.list_end[ply] = st.list_end[ply - 1];
  const int entry_alpha = *alpha;
  const int stand_pat = ScorePosition(st, ply, side, *alpha, beta);
  *value = stand_pat;
  if (stand_pat > *alpha) {
    if (stand_pat >= beta) return true;
    *alpha = stand_pat;
    PV& own = st.pv[ply];
    own.path_length = static_cast<uint8_t>(ply - 1);
    own.path_source = 0;
    own.path_depth = static_cast<uint8_t>(st.current_iteration);
  }
  if (MoveListFull(st, ply)) {
    if (*alpha != entry_alpha) BackUpLine(st, ply);
    *value = *alpha;
    return true;
  }
  return false;
}

}  // namespace tolvak
