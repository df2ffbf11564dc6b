#include "board/perft.h"

#include "board/attack_inline.h"
#include "board/board.h"
#include "board/output.h"

namespace tolvak {

int perft_trace_depth = 0;

namespace {

// Whether the shared move list has room for one more ply's moves.
inline bool ListHasRoom(const SearchState& st, int ply) {
  return st.list_end[ply] + kMaxGeneratedMoves <= st.move_list + MOVE_LIST_SIZE;
}

// The list part of a ply ends where its moves end; the next ply starts there.
Move* GenerateAll(SearchState& st, int ply, int side) {
  Move* start = st.list_end[ply];
  Move* end = GenCaptures(st, ply, side, start);
  end = GenNonCaptures(st, ply, side, end);
  st.list_end[ply + 1] = end;
  return start;
}

// Whether the king of `side` is attacked after the move m was made. Out of
// check, a move of a man other than the king (en passant aside) can only expose
// the king along the line through its origin, so only that line is looked at;
// the result is the same as the full attack test.
inline bool LeftInCheck(const Position& p, Move m, int side, bool was_in_check) {
  const int from = MoveFrom(m);
  if (was_in_check || MovePiece(m) == KING || (MovePiece(m) == PAWN && MoveCaptured(m) == PAWN)) {
    return KingAttacked(p, side);
  }
  const int king = KingSquare(p, side);
  const int d = line_step[king][from];
  if (d == 0) return false;
  const Bitboard enemy = side == kWhite ? p.black_occupied : p.white_occupied;
  if (d == 1 || d == -1 || d == 8 || d == -8) return (RookAttacks(p, king) & p.rooks_queens & enemy) != 0;
  return (BishopAttacks(p, king) & p.bishops_queens & enemy) != 0;
}

}  // namespace

uint64_t CountTree(SearchState& st, int ply, int depth, int side) {
  if (depth <= 0 || ply > MAX_PLIES - 1 || !ListHasRoom(st, ply)) return 0;
  Move* it = GenerateAll(st, ply, side);
  Move* end = st.list_end[ply + 1];
  const bool in_check = KingAttacked(st.pos, side);
  uint64_t count = 0;
  for (; it < end; ++it) {
    const Move m = *it;
    DoMove(st, ply, m, side);
    if (!LeftInCheck(st.pos, m, side, in_check)) {
      if (perft_trace_depth >= ply) {
        // The SAN routine works on the scratch plies, which the tree never reaches.
        UndoMove(st, ply, m, side);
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
  if (ply > MAX_PLIES - 1 || !ListHasRoom(st, ply)) return 0;
  Move* it = GenerateAll(st, ply, side);
  Move* end = st.list_end[ply + 1];
  const bool in_check = KingAttacked(st.pos, side);
  uint64_t count = 0;
  for (; it < end; ++it) {
    const Move m = *it;
    DoMove(st, ply, m, side);
    if (!LeftInCheck(st.pos, m, side, in_check)) count += depth == 1 ? 1 : CountLeaves(st, ply + 1, depth - 1, side ^ 1);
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
