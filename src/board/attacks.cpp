/*
 * Answers attack and legality questions about the position held in a SearchState. PieceAttacks
 * starts from the man standing on a square, and the one-line queries pass on to the inline code.
 * MoveIsPseudoLegal judges one move by rule, without generating moves or testing whether an
 * ordinary move exposes its own king. IsLegalMove is the costly test: it generates moves, then
 * makes and unmakes them on the given state.
 */
#include <cstdlib>

#include "board/attack_inline.h"
#include "board/board.h"

namespace tolvak {

// The kind of man comes from the board with its sign dropped; `side` matters for pawns alone,
// whose attacks depend on direction. An empty square gives the empty set.
Bitboard PieceAttacks(const SearchState& st, int square, int side) {
  const Position& p = st.pos;
  switch (std::abs(p.board[square])) {
    case PAWN:
      return side == kWhite ? tables.white_pawn_attacks[square] : tables.black_pawn_attacks[square];
    case KNIGHT:
      return tables.knight_targets[square];
    case KING:
      return tables.king_targets[square];
    case BISHOP:
      return BishopAttacks(p, square);
    case ROOK:
      return RookAttacks(p, square);
    case QUEEN:
      return QueenAttacks(p, square);
    default:
      return 0;
  }
}

Bitboard AttackersOf(const SearchState& st, int square) { return AttackersOfSquare(st.pos, square); }

// `side` is the attacker here, whereas in InCheck it owns the king.
int SquareAttacked(const SearchState& st, int square, int side) { return AttackedBy(st.pos, square, side) ? 1 : 0; }

int InCheck(const SearchState& st, int side) { return KingAttacked(st.pos, side) ? 1 : 0; }

int IsPinnedOnKing(const SearchState& st, int side, int square) {
  const Position& p = st.pos;
  const int king = KingSquare(p, side);
  const int d = tables.line_step[king][square];
  if (d == 0) return 0;
  const Bitboard enemy = side == kWhite ? p.black_occupied : p.white_occupied;
  Bitboard line, movers;
  switch (d) {
    case 1:
    case -1:
      line = RankAttacks(p, square);
      movers = p.rooks_queens;
      break;
    case 8:
    case -8:
      line = FileAttacks(p, square);
      movers = p.rooks_queens;
      break;
    case 7:
    case -7:
      line = DiagLeft45Attacks(p, square);
      movers = p.bishops_queens;
      break;
    default:
      line = DiagRight45Attacks(p, square);
      movers = p.bishops_queens;
      break;
  }
  // The line runs from `square` both ways to the nearest men. If it reaches the king, nothing
  // stands between, so an enemy slider also on it must be on the far side: king e1, man e2, rook
  // e8 gives 1.
  return (line & tables.square_bit[king]) && (line & movers & enemy) ? 1 : 0;
}

int MoveIsPseudoLegal(const SearchState& st, int ply, int side, Move m) {
  const Position& p = st.pos;
  if (m >> 21) return 0;  // no generated move sets the upper bits
  const int from = MoveFrom(m), to = MoveTo(m), piece = MovePiece(m);
  const int captured = MoveCaptured(m), promote = MovePromote(m);
  const int sign = side == kWhite ? 1 : -1;
  if (piece == 0 || p.board[from] != sign * piece) return 0;
  const int own_to = p.board[to] * sign;  // > 0 own man, < 0 enemy man
  if (own_to > 0) return 0;
  const PlyState& ps = st.ply_state[ply];

  if (piece == PAWN) {
    // A pawn reaching the last rank must promote, and only there; otherwise the
    // pawn would stand where the generators step off the board.
    const int last_rank = side == kWhite ? 7 : 0;
    if (Rank(to) == last_rank) {
      if (promote != KNIGHT && promote != BISHOP && promote != ROOK && promote != QUEEN) return 0;
    } else if (promote != 0) {
      return 0;
    }
    const int forward = side == kWhite ? 8 : -8;
    if (to - from == forward) return captured == 0 && p.board[to] == 0 ? 1 : 0;
    if (to - from == 2 * forward) {
      const int start_rank = side == kWhite ? 1 : 6;
      return captured == 0 && Rank(from) == start_rank && p.board[from + forward] == 0 && p.board[to] == 0 ? 1
                                                                                                            : 0;
    }
    if (captured == 0) return 0;
    const Bitboard attacks = side == kWhite ? tables.white_pawn_attacks[from] : tables.black_pawn_attacks[from];
    if (!(attacks & tables.square_bit[to])) return 0;
    if (p.board[to] == 0) {
      // Only an en-passant capture may land on an empty square.
      return captured == PAWN && ps.ep_square != 0 && to == ps.ep_square && p.board[to - forward] == -sign * PAWN
                 ? 1
                 : 0;
    }
    // The recorded victim must match the board: a black knight is -2, so for White own_to is -2
    // and `captured` must be 2.
    return captured == -own_to && captured != KING ? 1 : 0;
  }
  if (promote != 0) return 0;

  // An ordinary king step changes the square number by 1, 7, 8 or 9, so a difference of 2 means
  // castling.
  if (piece == KING && std::abs(to - from) == 2) {
    if (captured != 0) return 0;
    const int castle = side == kWhite ? ps.castle_white : ps.castle_black;
    if (castle <= 0) return 0;
    const int home = side == kWhite ? E1 : E8;
    if (from != home) return 0;
    const Bitboard enemy = side == kWhite ? p.black_occupied : p.white_occupied;
    auto attacked = [&](int s) { return (AttackersOfSquare(p, s) & enemy) != 0; };
    if (to == home - 2) {
      if (!(castle & 2)) return 0;
      // Long castling needs the b-file square empty too, but that square may be attacked because
      // the king does not cross it.
      if (p.board[home - 3] || p.board[home - 2] || p.board[home - 1]) return 0;
      return attacked(home - 2) || attacked(home - 1) || attacked(home) ? 0 : 1;
    }
    if (!(castle & 1)) return 0;
    if (p.board[home + 1] || p.board[home + 2]) return 0;
    return attacked(home) || attacked(home + 1) || attacked(home + 2) ? 0 : 1;
  }

  if (captured != (own_to < 0 ? -own_to : 0) || captured == KING) return 0;
  return (PieceAttacks(st, from, side) & tables.square_bit[to]) ? 1 : 0;
}

int IsLegalMove(SearchState& st, int ply, int side, Move m) {
  if (m == 0) return 0;
  // Generation and make/unmake are given a copy in the scratch entry instead of the caller's ply.
  st.ply_state[kScratchPly] = st.ply_state[ply];
  Move list[kMaxGeneratedMoves];
  Move* end = GenCaptures(st, kScratchPly, side, list);
  end = GenNonCaptures(st, kScratchPly, side, end);
  for (Move* it = list; it < end; ++it) {
    DoMove(st, kScratchPly, *it, side);
    const bool legal = !KingAttacked(st.pos, side);
    // The move is taken back before the comparison, so returning early still leaves the position
    // as it was.
    UndoMove(st, kScratchPly, *it, side);
    if (legal && *it == m) return 1;
  }
  return 0;
}

}  // namespace tolvak
