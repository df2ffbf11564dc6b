// Move-tree counting for the "perft" command and the move-generator tests.
#pragma once
#include <cstdint>

#include "board/search_state.h"

namespace tolvak {

// Plies up to which CountTree prints each legal move's SAN (two blanks per ply
// above the first); 0 prints nothing. The shell's trace setting writes it.
extern int perft_trace_depth;

// Counts the legal moves of every ply of the tree below the position at `ply`
// (the cumulative count: depth 2 from the start gives 420). The moves are
// generated into the shared move list from the part that starts at list_end[ply];
// the caller sets list_end[ply] (normally to move_list for the first ply). A
// tree deeper than the ply arrays or the shared list allow is cut there. Every
// move above the last ply is made and unmade; the last ply's moves are counted by
// the legal generator without being made, except where they are traced.
uint64_t CountTree(SearchState& st, int ply, int depth, int side);

// The positions reached after exactly `depth` plies (depth 0 gives 1); the last
// ply is counted the same way.
uint64_t CountLeaves(SearchState& st, int ply, int depth, int side);

// The "perft" entry: copies the ply-0 state to ply 1 and counts from there for
// the side to move.
uint64_t PerftFromGamePosition(SearchState& st, int depth, int side);

}  // namespace tolvak
