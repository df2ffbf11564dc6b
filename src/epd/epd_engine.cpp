// Engine board <-> kit position. Both number squares a1 = 0 ... h8 = 63; only the
// piece codes, the side numbering and the rights encodings differ.
#include "epd/epd_engine.h"

#include "board/types.h"
#include "epd/epd_kit.h"

namespace tolvak {

namespace {

// Engine piece code (1 pawn, 2 knight, 3 king, 5 bishop, 6 rook, 7 queen) to kit type.
constexpr int kKitTypeOfEngine[8] = {-1, kKitPawn, kKitKnight, kKitKing, -1, kKitBishop, kKitRook, kKitQueen};
// Indexed by kit type, the inverse of the table above; the order must follow the kit's numbering
// of its types.
constexpr int kEngineOfKitType[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};

}  // namespace

void KitSetFromEngine(const Position& pos, const PlyState& ply, int side, int move_number) {
  int16_t board[64];
  for (int sq = 0; sq < 64; ++sq) {
    int p = pos.board[sq];
    int a = p < 0 ? -p : p;
    int type = (a >= 1 && a <= 7) ? kKitTypeOfEngine[a] : -1;
    // The negative type is tested first, so KitCode never receives -1. Example: -6 gives a = 6, a
    // rook, and the sign makes it black; 0 gives an empty square.
    board[sq] = static_cast<int16_t>(type < 0 ? kKitEmpty : KitCode(p > 0 ? kKitWhite : kKitBlack, type));
  }
  int castling = 0;
  // Only a positive value holds rights: a negative one such as -1 has both low bits set and would
  // otherwise grant both castlings.
  if (ply.castle_white > 0) {
    if (ply.castle_white & 1) castling |= kCastleWK;
    if (ply.castle_white & 2) castling |= kCastleWQ;
  }
  if (ply.castle_black > 0) {
    if (ply.castle_black & 1) castling |= kCastleBK;
    if (ply.castle_black & 2) castling |= kCastleBQ;
  }
  // The engine marks no en-passant square with 0, the kit with -1; a1 can never be one, so 0 is
  // free.
  int ep = (ply.ep_square > 0 && ply.ep_square < 64) ? ply.ep_square : -1;
  KitSetPosition(board, side == kWhite ? kKitWhite : kKitBlack, castling, ep, ply.reversible_plies, move_number);
}

void KitToEngine(EngineSetup* out) {
  for (int sq = 0; sq < 64; ++sq) {
    int c = kit.position.board[sq];
    // Codes outside 0 to 11 count as empty and must not reach the six-entry table.
    if (c < 0 || c > 11) {
      out->board[sq] = EMPTY;
      continue;
    }
    int piece = kEngineOfKitType[KitCodeType(c)];
    out->board[sq] = static_cast<int8_t>(KitCodeColour(c) == kKitWhite ? piece : -piece);
  }
  out->side = kit.position.active == kKitWhite ? kWhite : kBlack;
  // Both rights give 3, neither gives 0.
  out->castle_white =
      ((kit.position.castling & kCastleWK) ? 1 : 0) | ((kit.position.castling & kCastleWQ) ? 2 : 0);
  out->castle_black =
      ((kit.position.castling & kCastleBK) ? 1 : 0) | ((kit.position.castling & kCastleBQ) ? 2 : 0);
  out->ep_square = kit.position.ep_square > 0 ? kit.position.ep_square : 0;
  out->reversible_plies = kit.position.clock;
  out->move_number = kit.position.move_number;
}

}  // namespace tolvak
