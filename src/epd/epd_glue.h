// The epd commands: the 26 console commands whose names begin with "epd". They work
// on the EPD kit and reach the program (its position, move parser, search and game
// move file) only through the EpdGlueHost that start-up installs, so the kit library
// still links on its own.
#pragma once
#include <cstdint>
#include <cstdio>

#include "board/types.h"

namespace tolvak {

constexpr int kEpdMaxPvMoves = 64;

// What one search of the program's position produced.
struct EpdSearchOutcome {
  int score;  // side to move's view
  int depth;  // iterations completed (0 when no search ran, e.g. a book move)
  uint32_t nodes;
  int pv_length;
  Move pv[kEpdMaxPvMoves];
};

struct EpdGlueHost {
  FILE** game_move_file = nullptr;
  FILE** log_file = nullptr;
  // Records of the game move file that belong to the current game.
  int (*game_record_count)() = nullptr;
  // The program's game position into the kit, and the kit's position into the program
  // as a new set-up (repetition list, history, killers, predictions cleared).
  void (*kit_from_program)() = nullptr;
  void (*program_from_kit)() = nullptr;
  // The program's move parser for the side to move; 0 when illegal.
  Move (*parse_move)(const char* text) = nullptr;
  // Records the text in the move's slot of the game move file, makes the move and
  // passes the turn.
  void (*play_move)(Move m, const char* record_text) = nullptr;
  // Searches the game position for the side to move as for one of its own moves.
  void (*think)(EpdSearchOutcome* out) = nullptr;
  // Start position, White to move at move 1, no predictions.
  void (*start_program_game)() = nullptr;
  // Keep and bring back the program's game (position, side, move number, record).
  void (*save_program_game)() = nullptr;
  void (*restore_program_game)() = nullptr;
  // One input line (size bytes); -1 at the end of input.
  int (*read_line)(char* line, int size) = nullptr;
};

// Called once at start-up, after the kit has started and made its current game (the
// most recently created one, which the commands then own).
void GlueStartup(const EpdGlueHost& host);
// Whether the line's first word is one of the 26 command names (exact match).
bool OfferGlueCommand(const char* line);
// Runs the line as a glue command; a failure adds the "EG fault" line.
void RunGlueCommand(const char* line);

}  // namespace tolvak
