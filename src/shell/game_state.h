// The shell's game state and run-mode flags, shared by start-up, the commands, the
// main loop and the search's input polling. One instance each.
#pragma once
#include <cstdio>

#include "board/position.h"
#include "board/search_state.h"

namespace tolvak {

constexpr const char* kVersion = "15.20";

extern int program_plays_white;
extern Move ponder_move;
extern Move last_opponent_move;
extern int last_search_score;
extern int previous_iteration_score;
extern Position display_position;
extern bool game_over;
extern bool new_game_requested;
extern int predicted_count;
extern bool epd_commands_enabled;

extern bool force_mode;

// Files and paths (128-character buffers; the log directory may hold at most 54).
extern char book_path[128];
extern char log_path[128];
extern char tb_path[128];
extern int log_number;
extern FILE* log_file;
extern FILE* game_move_file;

}  // namespace tolvak
