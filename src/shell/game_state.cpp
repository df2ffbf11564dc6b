#include "shell/game_state.h"

namespace tolvak {

int program_plays_white = 0;
Move ponder_move = 0;
Move last_opponent_move = 0;
int last_search_score = 0;
int previous_iteration_score = 0;
Position display_position;
bool game_over = false;
bool new_game_requested = false;
int predicted_count = 0;
bool epd_commands_enabled = false;

bool force_mode = false;

char book_path[128] = ".";
char log_path[128] = ".";
char tb_path[128] = "./TB";
int log_number = 1;
FILE* log_file = nullptr;
FILE* game_move_file = nullptr;

}  // namespace tolvak
