// UCI mode: the "uci" command switches the program to the Universal Chess Interface
// for the rest of the run (handshake, options, positions, searches, "bestmove").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"

namespace tolvak {

// What is wrong with a FEN given as its fields (placement, side, castling, en passant,
// counters), or "" when the set-up can take it. board receives the placement.
std::string FenFault(const std::vector<std::string>& fen, int8_t* board);

// The "uci" command: the handshake, then UCI lines until "quit" or the end of input.
// Never returns.
int CommandUci(Position& pos);

}  // namespace tolvak
