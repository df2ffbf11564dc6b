// Squares, sides, piece codes, Bitboards and the Move word.
#pragma once
#include <cstdint>

namespace tolvak {

// Square s (a1 = 0 ... h8 = 63, s = 8 * rank + file) is bit 63 - s: a1 is the most
// significant bit. Every table and rotated occupancy depends on this order.
using Bitboard = uint64_t;

// bits 0-5 from, 6-11 to, 12-14 piece, 15-17 captured, 18-20 promote; 0 = no move.
using Move = uint32_t;

constexpr int kBlack = 0;
constexpr int kWhite = 1;
constexpr int Flip(int side) { return side ^ 1; }

// Piece codes: sliders are exactly the codes with value 4 set; (code & 5) == 5 moves
// diagonally, (code & 6) == 6 orthogonally. White positive, Black negative on the board.
constexpr int EMPTY = 0;
constexpr int PAWN = 1;
constexpr int KNIGHT = 2;
constexpr int KING = 3;
constexpr int BISHOP = 5;
constexpr int ROOK = 6;
constexpr int QUEEN = 7;

constexpr int kNoSquare = 64;

enum Square : int {
  A1, B1, C1, D1, E1, F1, G1, H1,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A8, B8, C8, D8, E8, F8, G8, H8
};

constexpr int Rank(int square) { return square >> 3; }
constexpr int File(int square) { return square & 7; }
constexpr int SquareOf(int rank, int file) { return 8 * rank + file; }

constexpr int MoveFrom(Move m) { return static_cast<int>(m & 63); }
constexpr int MoveTo(Move m) { return static_cast<int>((m >> 6) & 63); }
constexpr int MovePiece(Move m) { return static_cast<int>((m >> 12) & 7); }
constexpr int MoveCaptured(Move m) { return static_cast<int>((m >> 15) & 7); }
constexpr int MovePromote(Move m) { return static_cast<int>((m >> 18) & 7); }
constexpr Move MakeMove(int from, int to, int piece, int captured = 0, int promote = 0) {
  return static_cast<Move>(from) | (static_cast<Move>(to) << 6) | (static_cast<Move>(piece) << 12) |
         (static_cast<Move>(captured) << 15) | (static_cast<Move>(promote) << 18);
}
// The low 21 bits identify a move completely (the transposition table keeps only these).
constexpr Move kMoveMask = 0x1FFFFF;

}  // namespace tolvak
