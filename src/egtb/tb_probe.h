// The search's tablebase probe: the engine position of a ply, looked up through the
// EPD kit's copy of it. The console's search listener asks it once start-up has set up
// the kit.
#pragma once
#include "board/search_state.h"

namespace tolvak {

// 1 with *score set (side to move's view: 0 draw, 32768 - 2n mate in n moves,
// 2n - 32767 mated in n moves) when a table knows the position at `ply`; else 0 and
// *score 0. Overwrites the kit's current position.
int TablebaseProbe(SearchState& st, int ply, int side, int* score);

// The game's move number, carried into the kit with the position (it does not enter
// the lookup); start-up points it at the program's counter. Null means move 1.
extern const int* tb_probe_move_number;

}  // namespace tolvak
