#include "board/perft.h"

#include "board/attack_inline.h"
#include "board/board.h"
#include "board/output.h"

namespace tolvak {

int perft_trace_depth = 0;

namespace {

// The list part of a ply ends where its moves end; the next ply starts there.
Move* GenerateAll(SearchState& st, int ply, int side) {
  Move* start = st.list_end[ply];
  Move* end = GenCaptures(st, ply, side, start);
  end = GenNonCaptures(st, ply, side, end);
  st.list_end[ply + 1] = end;
  return start;
}

}  // namespace

uint64_t CountTree(SearchState& st, int ply, int depth, int side) {
  if (depth <= 0 || ply > MAX_PLIES - 1) return 0;
  Move* it = GenerateAll(st, ply, side);
  Move* end = st.list_end[ply + 1];
  uint64_t count = 0;
  for (; it < end; ++it) {
    const Move m = *it;
    DoMove(st, ply, m, side);
    if (!KingAttacked(st.pos, side)) {
      if (perft_trace_depth >= ply) {
        // The SAN routine works on the scratch plies, which the tree never reaches.
        UndoMove(st, ply, m, side);
        st.ply_state[kScratchPly] = st.ply_state[ply];
        const char* san = MoveToSan(st, m, ply, side);
        for (int i = 1; i < ply; ++i) ConsolePrint("  ");
        ConsolePrint("%s\n", san);
        DoMove(st, ply, m, side);
      }
      ++count;
      if (depth > 1) count += CountTree(st, ply + 1, depth - 1, side ^ 1);
    }
    UndoMove(st, ply, m, side);
  }
  return count;
}

uint64_t CountLeaves(SearchState& st, int ply, int depth, int side) {
  if (depth <= 0) return 1;
  if (ply > MAX_PLIES - 1) return 0;
  Move* it = GenerateAll(st, ply, side);
  Move* end = st.list_end[ply + 1];
  uint64_t count = 0;
  for (; it < end; ++it) {
    const Move m = *it;
    DoMove(st, ply, m, side);
    if (!KingAttacked(st.pos, side)) count += depth == 1 ? 1 : CountLeaves(st, ply + 1, depth - 1, side ^ 1);
    UndoMove(st, ply, m, side);
  }
  return count;
}

uint64_t PerftFromGamePosition(SearchState& st, int depth, int side) {
  st.ply_state[1] = st.ply_state[0];
  st.list_end[1] = st.move_list;
  return CountTree(st, 1, depth, side);
}

}  // namespace tolvak
