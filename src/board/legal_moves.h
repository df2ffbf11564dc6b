// Strictly legal moves, found without making any: pins, checks and en passant are
// worked out on the board as it stands. The tree counter uses the count form at
// its last ply; the list form is the same code writing moves instead of counting.
#pragma once
#include "board/search_state.h"

namespace tolvak {

// The number of legal moves of `side` at `ply` (ply_state[ply] gives en passant
// and castling rights); under- and queen promotions count one each.
int CountLegalMoves(const SearchState& st, int ply, int side);

// Writes the same moves at `list` (room for kMaxGeneratedMoves) in the encoding of
// the pseudo-legal generators and returns one past the last. The order is the
// generator's own: callers that show moves sort or use the pseudo-legal order.
Move* GenLegalMoves(const SearchState& st, int ply, int side, Move* list);

}  // namespace tolvak
