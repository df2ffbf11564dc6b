// The main game loop and the small pieces of output it shares with pondering and the
// chess-server and graphical-interface commands.
#pragma once
#include <cstdio>

#include "board/search_state.h"
#include "board/types.h"

namespace tolvak {

// Waits for the opponent (pondering meanwhile), runs every command line, makes the
// opponent's move, thinks, announces and makes its own, and detects the end of a game.
// Never returns: the program ends through "end"/"quit", also at the end of input.
[[noreturn]] void PlayGameLoop();

// Wall-clock time (hundredths) at which the predicted move arrived during pondering.
extern int ponder_hit_time;

// auto232: the printer stream (nullptr when off or unopenable) and the pause before
// each move is written, in milliseconds.
extern FILE* auto232_file;
extern int auto232_delay;
// Writes a move of `side` as " e2-e4" (Black's preceded by a tab, "/Q" for promotions).
void Auto232Output(Move m, int side);

// Ratings given by "rating" (the program's first); learning reads them.
extern int program_rating;
extern int opponent_rating;

// The draw, mate and stalemate claims use these exact texts towards the interface.
// Whether the material left can never be mated by either side (a claim the interface
// accepts): bare kings, a lone minor piece, or bishops of one square colour.
bool DeadDrawMaterial(const Position& pos);

}  // namespace tolvak
