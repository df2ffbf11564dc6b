// Conversions between the engine's board and the kit's position: the only places
// where the kit and the engine meet (tablebase probes, epd commands).
#pragma once
#include <cstdint>

#include "board/position.h"

namespace tolvak {

// Copies the engine's position (board, the ply's castling rights, en-passant square
// and fifty-move counter) into the kit; side uses the engine's numbering (1 White).
void KitSetFromEngine(const Position& pos, const PlyState& ply, int side, int move_number);

// The kit's position in the engine's terms; the caller rebuilds the Bitboards.
struct EngineSetup {
  int8_t board[64];
  int side;  // engine numbering: 1 White, 0 Black
  int castle_white, castle_black;  // 1 king side, 2 queen side
  int ep_square;                   // 0 none
  int reversible_plies;
  int move_number;
};
void KitToEngine(EngineSetup* out);

}  // namespace tolvak
