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

// The game and the run modes: the front end the program talks to and what it is doing.
struct GameState {
  Move ponder_move = 0;
  int previous_iteration_score = 0;
  Position display_position;
  bool game_over = false;
  bool new_game_requested = false;
  bool epd_commands_enabled = false;
  bool force_mode = false;
  bool xboard_mode = false;
  bool ics_mode = false;
  bool analyze_mode = false;
  bool thinking = false;   // the search for the program's own move is running
  bool pondering = false;  // a search on the opponent's time is running
  // What the main loop keeps of the game; a search is told what it needs in its limits.
  int program_plays_white = 0;  // the side the program plays, set before its own search
  Move last_opponent_move = 0;
  int last_search_score = 0;
  int predicted_count = 0;  // ponder hits and book moves, for the statistics
};
extern GameState game_state;

// The program's files and their paths (128-character buffers; the log directory may hold
// at most 54); a file not open is nullptr.
struct OpenFiles {
  char book_path[128] = ".";
  char log_path[128] = ".";
  char tb_path[128] = "./TB";
  int log_number = 1;
  FILE* log_file = nullptr;
  FILE* game_move_file = nullptr;
  // Set once start-up has opened the log: the path commands are refused from then on.
  bool startup_files_opened = false;
  // Opened at start-up for the book and learning code.
  FILE* book_file = nullptr;
  FILE* books_file = nullptr;
  FILE* book_learn_file = nullptr;
  FILE* position_file = nullptr;
  FILE* position_learn_file = nullptr;
  // Set once start-up has set up the tablebase kit: the search probes through it then.
  bool tablebases_ready = false;
};
extern OpenFiles open_files;

// Learning switches: 1 book learning, 2 position learning, 4 result learning.
constexpr int kLearnBook = 1;
constexpr int kLearnPosition = 2;
constexpr int kLearnResult = 4;
// Settings the commands set and other parts read; the book code reads the book's.
struct PlaySettings {
  int learning_flags = kLearnBook | kLearnPosition | kLearnResult;
  bool accept_draws = false;  // accept the opponent's draw offers
  bool flag_claim = false;    // claim a win when the opponent's clock runs out
  int book_width = 5;
  float weight_frequency = 1.0f;
  float weight_evaluation = 0.1f;
  float weight_learning = 0.3f;
  bool show_book_statistics = false;
};
extern PlaySettings play_settings;

// The limits the user's settings and the game give a search of this kind ("sd", "mn",
// the solutions of a test position, the run mode); the caller adds what is its own.
SearchLimits SettingsLimits(SearchKind kind);

}  // namespace tolvak
