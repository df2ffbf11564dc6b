// UCI mode: the "uci" command switches the program to the Universal Chess Interface
// for the rest of the run (handshake, options, positions, searches, "bestmove").
#pragma once
#include "board/position.h"

namespace tolvak {

// The "uci" command: the handshake, then UCI lines until "quit" or the end of input.
// Never returns.
int CommandUci(Position& pos);

}  // namespace tolvak
