#include "shell/game_state.h"

namespace tolvak {

Move ponder_move = 0;
int previous_iteration_score = 0;
Position display_position;
bool game_over = false;
bool new_game_requested = false;
bool epd_commands_enabled = false;

bool force_mode = false;

char book_path[128] = ".";
char log_path[128] = ".";
char tb_path[128] = "./TB";
int log_number = 1;
FILE* log_file = nullptr;
FILE* game_move_file = nullptr;
bool startup_files_opened = false;

int learning_flags = kLearnBook | kLearnPosition | kLearnResult;
bool accept_draws = false;
bool flag_claim = false;

int book_width = 5;
float weight_frequency = 1.0f;
float weight_evaluation = 0.1f;
float weight_learning = 0.3f;
bool show_book_statistics = false;

FILE* book_file = nullptr;
FILE* books_file = nullptr;
FILE* book_learn_file = nullptr;
FILE* position_file = nullptr;
FILE* position_learn_file = nullptr;

}  // namespace tolvak
