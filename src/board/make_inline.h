// Make and unmake: every field of the Position is updated incrementally; the
// signatures are restored from the per-ply save slots on the way back. Inline
// templates on the side to move, for hot loops that know the side at compile time
// (the tree counter); DoMove/UndoMove dispatch to them.
#pragma once
#include <cstdlib>

#include "board/position.h"
#include "board/search_state.h"
#include "board/tables.h"

namespace tolvak {

// The diagnostics of a move that captures a king (never reached from a legal position).
void ReportCapturedKing(int ply, Move m);

namespace make_detail {

constexpr int kPieceWeight[8] = {0, 0, 2, 0, 0, 3, 5, 9};

template <int side>
inline Bitboard& PieceSet(Position& p, int piece) {
  switch (piece) {
    case PAWN:
      return side == kWhite ? p.w_pawn : p.b_pawn;
    case KNIGHT:
      return side == kWhite ? p.w_knight : p.b_knight;
    case BISHOP:
      return side == kWhite ? p.w_bishop : p.b_bishop;
    case ROOK:
      return side == kWhite ? p.w_rook : p.b_rook;
    default:
      return side == kWhite ? p.w_queen : p.b_queen;
  }
}

template <int side>
inline Bitboard& OwnOccupied(Position& p) {
  return side == kWhite ? p.white_occupied : p.black_occupied;
}

inline void ToggleRotated(Position& p, int s) {
  p.occupied_left90 ^= tables.square_bit_left90[s];
  p.occupied_left45 ^= tables.square_bit_left45[s];
  p.occupied_right45 ^= tables.square_bit_right45[s];
}

inline void ToggleSliderSets(Position& p, int piece, Bitboard bits) {
  if ((piece & 5) == 5) p.bishops_queens ^= bits;
  if ((piece & 6) == 6) p.rooks_queens ^= bits;
}

// Adds (sign +1) or removes (-1) a non-king man of `side` to the counters and material.
template <int side>
inline void CountMan(Position& p, int piece, int sign) {
  p.material_evaluation += (side == kWhite ? sign : -sign) * piece_values[piece];
  if (piece == PAWN) {
    (side == kWhite ? p.white_pawns : p.black_pawns) += static_cast<int8_t>(sign);
    return;
  }
  (side == kWhite ? p.white_pieces : p.black_pieces) += static_cast<int8_t>(sign * kPieceWeight[piece]);
  if (piece == KNIGHT || piece == BISHOP) {
    (side == kWhite ? p.white_minors : p.black_minors) += static_cast<int8_t>(sign);
  } else {
    (side == kWhite ? p.white_majors : p.black_majors) += static_cast<int8_t>(sign * (piece == QUEEN ? 2 : 1));
  }
}

inline void ToggleKey(Position& p, int side, int piece, int s) {
  p.hash_key ^= tables.hash_piece_keys[side][piece][s];
  if (piece == PAWN) p.pawn_hash_key ^= tables.pawn_square_keys[side][s];
}

inline void ClearCastleRight(Position& p, PlyState& ps, int who, int right_bit) {
  int8_t& castle = who == kWhite ? ps.castle_white : ps.castle_black;
  if (castle > 0 && (castle & right_bit)) {
    castle = static_cast<int8_t>(castle & ~right_bit);
    p.hash_key ^= tables.hash_castle_keys[who][right_bit == 1 ? 0 : 1];
  }
}

// A rook of `who` leaving (or captured on) its corner takes that side's right with it.
inline void RookCornerRights(Position& p, PlyState& ps, int who, int square) {
  const int a_corner = who == kWhite ? A1 : A8;
  if (square == a_corner + 7) {
    ClearCastleRight(p, ps, who, 1);
  } else if (square == a_corner) {
    ClearCastleRight(p, ps, who, 2);
  }
}

// The castling rook's move; on the way back the signature comes from the save slot.
template <int side, bool update_key = true>
inline void MoveRook(Position& p, int from, int to) {
  constexpr int kSign = side == kWhite ? 1 : -1;
  const Bitboard bits = tables.square_bit[from] | tables.square_bit[to];
  PieceSet<side>(p, ROOK) ^= bits;
  OwnOccupied<side>(p) ^= bits;
  p.rooks_queens ^= bits;
  ToggleRotated(p, from);
  ToggleRotated(p, to);
  if (update_key)
    p.hash_key ^= tables.hash_piece_keys[side][ROOK][from] ^ tables.hash_piece_keys[side][ROOK][to];
  p.board[from] = 0;
  p.board[to] = static_cast<int8_t>(kSign * ROOK);
}

}  // namespace make_detail

template <int side>
inline void DoMoveT(SearchState& st, int ply, Move m) {
  using namespace make_detail;
  constexpr int kSign = side == kWhite ? 1 : -1;
  constexpr int kEnemy = side ^ 1;
  constexpr int kPush = side == kWhite ? 8 : -8;
  Position& p = st.pos;
  PlyState& next = st.ply_state[ply + 1];
  next = st.ply_state[ply];
  st.save_hash_key[ply] = p.hash_key;
  st.save_pawn_hash_key[ply] = p.pawn_hash_key;
  if (next.ep_square) {
    p.hash_key ^= tables.hash_ep_keys[next.ep_square];
    next.ep_square = 0;
  }
  // The 8-bit counter stops at 255: wrapping to 0 would pass for a pawn move or a
  // capture and wipe the repetition history.
  if (next.reversible_plies < 255) ++next.reversible_plies;

  const int from = MoveFrom(m), to = MoveTo(m), piece = MovePiece(m);
  int captured = MoveCaptured(m);
  const int promote = MovePromote(m);

  // Rotated occupancies: `to` stays set when a man is captured there.
  ToggleRotated(p, from);
  if (!p.board[to]) ToggleRotated(p, to);
  const int victim = std::abs(p.board[to]);
  p.board[from] = 0;
  const Bitboard move_bits = tables.square_bit[from] | tables.square_bit[to];

  if (captured) {
    if (piece == PAWN && victim == 0) {
      // En passant: the pawn taken stands behind `to`.
      const int behind = to - kPush;
      PieceSet<kEnemy>(p, PAWN) ^= tables.square_bit[behind];
      OwnOccupied<kEnemy>(p) ^= tables.square_bit[behind];
      ToggleRotated(p, behind);
      ToggleKey(p, kEnemy, PAWN, behind);
      p.board[behind] = 0;
      CountMan<kEnemy>(p, PAWN, -1);
      --p.TotalPieces;
      next.reversible_plies = 0;
    } else if (victim == KING) {
      ReportCapturedKing(ply, m);
      OwnOccupied<side>(p) ^= move_bits;
      p.board[to] = static_cast<int8_t>(kSign * piece);
      return;
    } else {
      captured = victim;
      PieceSet<kEnemy>(p, captured) ^= tables.square_bit[to];
      OwnOccupied<kEnemy>(p) ^= tables.square_bit[to];
      ToggleSliderSets(p, captured, tables.square_bit[to]);
      ToggleKey(p, kEnemy, captured, to);
      CountMan<kEnemy>(p, captured, -1);
      --p.TotalPieces;
      next.reversible_plies = 0;
      if (captured == ROOK) RookCornerRights(p, next, kEnemy, to);
    }
  }

  OwnOccupied<side>(p) ^= move_bits;
  switch (piece) {
    case PAWN:
      next.reversible_plies = 0;
      if (promote) {
        PieceSet<side>(p, PAWN) ^= tables.square_bit[from];
        p.hash_key ^= tables.hash_piece_keys[side][PAWN][from];
        p.pawn_hash_key ^= tables.pawn_square_keys[side][from];
        CountMan<side>(p, PAWN, -1);
        PieceSet<side>(p, promote) ^= tables.square_bit[to];
        ToggleSliderSets(p, promote, tables.square_bit[to]);
        p.hash_key ^= tables.hash_piece_keys[side][promote][to];
        CountMan<side>(p, promote, +1);
        p.board[to] = static_cast<int8_t>(kSign * promote);
      } else {
        PieceSet<side>(p, PAWN) ^= move_bits;
        ToggleKey(p, side, PAWN, from);
        ToggleKey(p, side, PAWN, to);
        p.board[to] = static_cast<int8_t>(kSign * PAWN);
        if (to - from == 2 * kPush) {
          const Bitboard beside =
              (File(to) > 0 ? tables.square_bit[to - 1] : 0) | (File(to) < 7 ? tables.square_bit[to + 1] : 0);
          if (beside & PieceSet<kEnemy>(p, PAWN)) {
            next.ep_square = static_cast<uint8_t>(from + kPush);
            p.hash_key ^= tables.hash_ep_keys[from + kPush];
          }
        }
      }
      break;
    case KNIGHT:
    case BISHOP:
    case QUEEN:
      PieceSet<side>(p, piece) ^= move_bits;
      ToggleSliderSets(p, piece, move_bits);
      p.hash_key ^= tables.hash_piece_keys[side][piece][from] ^ tables.hash_piece_keys[side][piece][to];
      p.board[to] = static_cast<int8_t>(kSign * piece);
      break;
    case ROOK:
      PieceSet<side>(p, ROOK) ^= move_bits;
      p.rooks_queens ^= move_bits;
      p.hash_key ^= tables.hash_piece_keys[side][ROOK][from] ^ tables.hash_piece_keys[side][ROOK][to];
      p.board[to] = static_cast<int8_t>(kSign * ROOK);
      RookCornerRights(p, next, side, from);
      break;
    default: {  // king
      p.hash_key ^= tables.hash_piece_keys[side][KING][from] ^ tables.hash_piece_keys[side][KING][to];
      p.board[to] = static_cast<int8_t>(kSign * KING);
      (side == kWhite ? p.white_king : p.black_king) = static_cast<int8_t>(to);
      int8_t& castle = side == kWhite ? next.castle_white : next.castle_black;
      const int old_castle = side == kWhite ? st.ply_state[ply].castle_white : st.ply_state[ply].castle_black;
      if (old_castle > 0) {
        if (old_castle & 2) p.hash_key ^= tables.hash_castle_keys[side][1];
        if (old_castle & 1) p.hash_key ^= tables.hash_castle_keys[side][0];
        castle = static_cast<int8_t>(std::abs(to - from) == 2 ? -4 : 0);
      }
      if (to - from == 2) {
        MoveRook<side>(p, to + 1, to - 1);
      } else if (from - to == 2) {
        MoveRook<side>(p, to - 2, to + 1);
      }
      break;
    }
  }
}

template <int side>
inline void UndoMoveT(SearchState& st, int ply, Move m) {
  using namespace make_detail;
  constexpr int kSign = side == kWhite ? 1 : -1;
  constexpr int kEnemy = side ^ 1;
  constexpr int kPush = side == kWhite ? 8 : -8;
  Position& p = st.pos;
  p.hash_key = st.save_hash_key[ply];
  p.pawn_hash_key = st.save_pawn_hash_key[ply];

  const int from = MoveFrom(m), to = MoveTo(m), piece = MovePiece(m);
  const int captured = MoveCaptured(m), promote = MovePromote(m);
  const Bitboard move_bits = tables.square_bit[from] | tables.square_bit[to];

  const int enemy_king = kEnemy == kWhite ? p.white_king : p.black_king;
  if (captured && enemy_king == to) {
    // Only the captured-king path of DoMove leaves the enemy king's field on `to`.
    ReportCapturedKing(ply, m);
    OwnOccupied<side>(p) ^= move_bits;
    ToggleRotated(p, from);
    p.board[from] = static_cast<int8_t>(kSign * piece);
    p.board[to] = static_cast<int8_t>(-kSign * KING);
    return;
  }

  OwnOccupied<side>(p) ^= move_bits;
  ToggleRotated(p, from);
  p.board[from] = static_cast<int8_t>(kSign * piece);
  switch (piece) {
    case PAWN:
      if (promote) {
        PieceSet<side>(p, PAWN) ^= tables.square_bit[from];
        CountMan<side>(p, PAWN, +1);
        PieceSet<side>(p, promote) ^= tables.square_bit[to];
        ToggleSliderSets(p, promote, tables.square_bit[to]);
        CountMan<side>(p, promote, -1);
      } else {
        PieceSet<side>(p, PAWN) ^= move_bits;
      }
      break;
    case KNIGHT:
    case BISHOP:
    case QUEEN:
      PieceSet<side>(p, piece) ^= move_bits;
      ToggleSliderSets(p, piece, move_bits);
      break;
    case ROOK:
      PieceSet<side>(p, ROOK) ^= move_bits;
      p.rooks_queens ^= move_bits;
      break;
    default: {
      (side == kWhite ? p.white_king : p.black_king) = static_cast<int8_t>(from);
      if (to - from == 2) {
        MoveRook<side, false>(p, to - 1, to + 1);
      } else if (from - to == 2) {
        MoveRook<side, false>(p, to + 1, to - 2);
      }
      break;
    }
  }

  if (!captured) {
    ToggleRotated(p, to);
    p.board[to] = 0;
    return;
  }
  if (piece == PAWN && st.ply_state[ply].ep_square != 0 && to == st.ply_state[ply].ep_square) {
    const int behind = to - kPush;
    ToggleRotated(p, to);
    p.board[to] = 0;
    PieceSet<kEnemy>(p, PAWN) ^= tables.square_bit[behind];
    OwnOccupied<kEnemy>(p) ^= tables.square_bit[behind];
    ToggleRotated(p, behind);
    p.board[behind] = static_cast<int8_t>(-kSign * PAWN);
    CountMan<kEnemy>(p, PAWN, +1);
    ++p.TotalPieces;
    return;
  }
  PieceSet<kEnemy>(p, captured) ^= tables.square_bit[to];
  OwnOccupied<kEnemy>(p) ^= tables.square_bit[to];
  ToggleSliderSets(p, captured, tables.square_bit[to]);
  p.board[to] = static_cast<int8_t>(-kSign * captured);
  CountMan<kEnemy>(p, captured, +1);
  ++p.TotalPieces;
}

}  // namespace tolvak
