#include "board/perft.h"

#include "board/attack_inline.h"
#include "board/board.h"
#include "board/legal_moves.h"
#include "board/make_inline.h"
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

// The men of `side` that may uncover an attack on their king by leaving their
// square: the first man on each line from the king along which an enemy slider of
// that line's kind stands. Any other man's move leaves every line to the king as
// it was, so the tree needs the line test only for these (few, usually none).
inline Bitboard PinCandidates(const Position& p, int side) {
  const int king = KingSquare(p, side);
  const Bitboard own = side == kWhite ? p.white_occupied : p.black_occupied;
  const Bitboard enemy = side == kWhite ? p.black_occupied : p.white_occupied;
  Bitboard candidates = 0;
  if (tables.rook_lines[king] & p.rooks_queens & enemy) candidates |= RookAttacks(p, king) & own;
  if (tables.bishop_lines[king] & p.bishops_queens & enemy) candidates |= BishopAttacks(p, king) & own;
  return candidates;
}

// Whether the king of `side` is attacked after the move m was made. Out of
// check, a move of a man other than the king (en passant aside) can only expose
// the king along the line through its origin, and only when that man is one of
// the pin candidates; the result is the same as the full attack test.
inline bool LeftInCheck(const Position& p, Move m, int side, bool was_in_check, Bitboard pin_candidates) {
  const int from = MoveFrom(m);
  if (was_in_check || MovePiece(m) == KING || (MovePiece(m) == PAWN && MoveCaptured(m) == PAWN)) {
    return KingAttacked(p, side);
  }
  if (!(pin_candidates & tables.square_bit[from])) return false;
  const int king = KingSquare(p, side);
  const int d = tables.line_step[king][from];
  if (d == 0) return false;
  const Bitboard enemy = side == kWhite ? p.black_occupied : p.white_occupied;
  if (d == 1 || d == -1 || d == 8 || d == -8) return (RookAttacks(p, king) & p.rooks_queens & enemy) != 0;
  return (BishopAttacks(p, king) & p.bishops_queens & enemy) != 0;
}

template <int side>
uint64_t CountTreeT(SearchState& st, int ply, int depth) {
  if (depth <= 0 || ply > MAX_PLIES - 1 || !ListHasRoom(st, ply)) return 0;
  // The last ply adds only its number of legal moves: counted, not made (unless
  // they are to be listed).
  if (depth == 1 && perft_trace_depth < ply) return CountLegalMoves(st, ply, side);
  Move* it = GenerateAll(st, ply, side);
  Move* end = st.list_end[ply + 1];
  const bool in_check = KingAttacked(st.pos, side);
  const Bitboard pin_candidates = in_check ? 0 : PinCandidates(st.pos, side);
  uint64_t count = 0;
  for (; it < end; ++it) {
    const Move m = *it;
    DoMoveT<side>(st, ply, m);
    if (!LeftInCheck(st.pos, m, side, in_check, pin_candidates)) {
      if (perft_trace_depth >= ply) {
        // The SAN routine works on the scratch plies, which the tree never reaches.
        UndoMoveT<side>(st, ply, m);
        const char* san = MoveToSan(st, m, ply, side);
        for (int i = 1; i < ply; ++i) ConsolePrint("  ");
        ConsolePrint("%s\n", san);
        DoMoveT<side>(st, ply, m);
      }
      ++count;
      if (depth > 1) count += CountTreeT<side ^ 1>(st, ply + 1, depth - 1);
    }
    UndoMoveT<side>(st, ply, m);
  }
  return count;
}

template <int side>
uint64_t CountLeavesT(SearchState& st, int ply, int depth) {
  if (depth <= 0) return 1;
  if (ply > MAX_PLIES - 1 || !ListHasRoom(st, ply)) return 0;
  if (depth == 1) return CountLegalMoves(st, ply, side);
  Move* it = GenerateAll(st, ply, side);
  Move* end = st.list_end[ply + 1];
  const bool in_check = KingAttacked(st.pos, side);
  const Bitboard pin_candidates = in_check ? 0 : PinCandidates(st.pos, side);
  uint64_t count = 0;
  for (; it < end; ++it) {
    const Move m = *it;
    DoMoveT<side>(st, ply, m);
    if (!LeftInCheck(st.pos, m, side, in_check, pin_candidates)) {
      count += CountLeavesT<side ^ 1>(st, ply + 1, depth - 1);
    }
    UndoMoveT<side>(st, ply, m);
  }
  return count;
}

}  // namespace

uint64_t CountTree(SearchState& st, int ply, int depth, int side) {
  return side == kWhite ? CountTreeT<kWhite>(st, ply, depth) : CountTreeT<kBlack>(st, ply, depth);
}

uint64_t CountLeaves(SearchState& st, int ply, int depth, int side) {
  return side == kWhite ? CountLeavesT<kWhite>(st, ply, depth) : CountLeavesT<kBlack>(st, ply, depth);
}

uint64_t PerftFromGamePosition(SearchState& st, int depth, int side) {
  st.ply_state[1] = st.ply_state[0];
  st.list_end[1] = st.move_list;
  return CountTree(st, 1, depth, side);
}

}  // namespace tolvak
