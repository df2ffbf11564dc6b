// The search's settings, the program's own worker and the small routines that keep
// killers, history and the principal-variation records.
#include <cstdint>

#include "eval/eval.h"
#include "search/hash.h"
#include "search/search.h"

namespace tolvak {

SearchSettings search_settings;

SearchWorker::SearchWorker() : SearchWorker(main_trans_table, main_pawn_table) {}

SearchWorker::SearchWorker(TransTable& trans, PawnTable& pawns)
    : SearchState(), table(&trans), listener(&QuietListener()), limits(&NoLimits()) {
  root_side = kWhite;
  game_phase = 0;
  eval.pawn_table = &pawns;
  ResetEvaluationSetUp(*this);
}

SearchWorker search_state;

const SearchLimits& NoLimits() {
  static const SearchLimits none;
  return none;
}

void RecordGoodMove(SearchWorker& st, int ply, int depth, int side, Move move) {
  if (MoveCaptured(move) || MovePromote(move)) return;
  // Saturates: a long endgame search adds enough to a busy entry to pass the 32-bit
  // range, and a wrapped entry would put the best quiet moves last.
  int32_t& entry = st.history[side][move & 4095];
  const int64_t sum = static_cast<int64_t>(entry) + static_cast<int64_t>(depth) * depth;
  entry = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
  if (st.first_killer[ply] != move) {
    st.second_killer[ply] = st.first_killer[ply];
    st.first_killer[ply] = move;
  }
}

void EndLine(SearchWorker& st, int ply, int source) {
  PV& parent = st.pv[ply - 1];
  parent.path[ply - 1] = st.ply_move[ply - 1];
  parent.path_length = static_cast<uint8_t>(ply - 1);
  parent.path_source = static_cast<uint8_t>(source);
  parent.path_depth = static_cast<uint8_t>(st.current_iteration);
}

void BackUpLine(SearchWorker& st, int ply) {
  const PV& line = st.pv[ply];
  PV& parent = st.pv[ply - 1];
  for (int i = ply; i <= line.path_length && i < MAX_PLIES; ++i) parent.path[i] = line.path[i];
  parent.path_source = line.path_source;
  parent.path_length = line.path_length;
  parent.path_depth = line.path_depth;
  parent.path[ply - 1] = st.ply_move[ply - 1];
}

}  // namespace tolvak
