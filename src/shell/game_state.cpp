#include "shell/game_state.h"

#include "search/search.h"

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

bool xboard_mode = false;
bool ics_mode = false;
bool analyze_mode = false;
bool thinking = false;
bool pondering = false;

int program_plays_white = 0;
Move last_opponent_move = 0;
int last_search_score = 0;
int predicted_count = 0;

SearchLimits SettingsLimits(SearchKind kind) {
  SearchLimits limits;
  limits.kind = kind;
  limits.style = search_settings.search_style;
  limits.depth = search_settings.depth_limit;
  limits.root_move_filter = search_settings.root_move_filter;
  limits.solution_count =
      search_settings.solution_count < kMaxSolutionMoves ? search_settings.solution_count : kMaxSolutionMoves;
  for (int i = 0; i < limits.solution_count; ++i)
    limits.solution_moves[i] = search_settings.solution_moves[i];
  limits.avoid_moves = search_settings.avoid_moves;
  limits.early_exit = search_settings.early_exit;
  limits.analyze = analyze_mode;
  limits.interface_clock = xboard_mode || ics_mode;
  limits.program_plays_white = program_plays_white;
  limits.previous_score = last_search_score;
  limits.opponent_move = last_opponent_move;
  limits.known_mate = last_mate_score;
  return limits;
}

}  // namespace tolvak
