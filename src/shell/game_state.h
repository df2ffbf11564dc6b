// The shell's game state and run-mode flags, shared by start-up, the commands, the
// main loop and the search's input polling. One instance each.
#pragma once
#include <cstdint>
#include <cstdio>

#include "board/position.h"
#include "board/search_state.h"
#include "search/limits.h"

namespace tolvak {

constexpr const char* kVersion = "15.20";

extern Move ponder_move;
extern int previous_iteration_score;
extern Position display_position;
extern bool game_over;
extern bool new_game_requested;
extern bool epd_commands_enabled;

extern bool force_mode;

// Files and paths (128-character buffers; the log directory may hold at most 54).
extern char book_path[128];
extern char log_path[128];
extern char tb_path[128];
extern int log_number;
extern FILE* log_file;
extern FILE* game_move_file;
// Set once start-up has opened the log: the path commands are refused from then on.
extern bool startup_files_opened;

// --- Settings the commands set and other parts read ---
// Learning switches: 1 book learning, 2 position learning, 4 result learning.
constexpr int kLearnBook = 1;
constexpr int kLearnPosition = 2;
constexpr int kLearnResult = 4;
extern int learning_flags;
extern bool accept_draws;        // accept the opponent's draw offers
extern bool flag_claim;          // claim a win when the opponent's clock runs out
extern int ponder_enabled;       // "ponder on|off", "hard", "easy" (defined with pondering)

// Book ordering and selection settings (the book code reads them).
extern int book_width;
extern float weight_frequency;
extern float weight_evaluation;
extern float weight_learning;
extern bool show_book_statistics;

// Files opened at start-up for the book and learning code; nullptr = not open.
extern FILE* book_file;
extern FILE* books_file;
extern FILE* book_learn_file;
extern FILE* position_file;
extern FILE* position_learn_file;

// Run modes: the front end the program talks to and what it is doing.
extern bool xboard_mode;
extern bool ics_mode;
extern bool analyze_mode;
extern bool thinking;   // the search for the program's own move is running
extern bool pondering;  // a search on the opponent's time is running

// The game the main loop keeps; a search is told what it needs in its limits.
extern int program_plays_white;   // the side the program plays, set before its own search
extern Move last_opponent_move;
extern int last_search_score;
extern int predicted_count;       // ponder hits and book moves, for the statistics

// The limits the user's settings and the game give a search of this kind ("sd", "mn",
// the solutions of a test position, the run mode); the caller adds what is its own.
SearchLimits SettingsLimits(SearchKind kind);

}  // namespace tolvak
