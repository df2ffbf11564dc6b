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

// Learning from the game as it is played; the book and learning code installs these
// (nothing happens while they are null).
struct GameLearningHooks {
  // After each search of the program's: its side, the previous and the last iteration score.
  void (*learn_position)(int side, int previous_score, int last_score) = nullptr;
  // After each move played out of the book: the side, the search score, the line's depth.
  void (*learn_book)(int side, int score, int depth) = nullptr;
  // The program has been mated: its side.
  void (*learn_result)(int side) = nullptr;
};
// What the game loop and the front-end commands keep from move to move besides the game
// record. One instance.
struct GameLoopState {
  GameLearningHooks learning;
  // Wall-clock time (hundredths) at which the predicted move arrived during pondering.
  int ponder_hit_time = 0;
  // auto232: the printer stream (nullptr when off or unopenable) and the pause before
  // each move is written, in milliseconds.
  FILE* auto232_file = nullptr;
  int auto232_delay = 0;
  // Ratings given by "rating" (the program's first); learning reads them.
  int program_rating = 2500;
  int opponent_rating = 2500;
};
extern GameLoopState game_loop_state;

// Writes a move of `side` as " e2-e4" (Black's preceded by a tab, "/Q" for promotions).
void Auto232Output(Move m, int side);

// The draw, mate and stalemate claims use these exact texts towards the interface.
// Whether the material left can never be mated by either side (a claim the interface
// accepts): bare kings, a lone minor piece, or bishops of one square colour.
bool DeadDrawMaterial(const Position& pos);

}  // namespace tolvak
